#include "core/game_event.h"

#include <algorithm>
#include <exception>

#include "base/log.h"

namespace fw {

using engine::Log;

void EventPublisher::AddListener(EventListener* l) {
  if (!l || std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) return;
  listeners_.push_back(l);
}

bool EventPublisher::RemoveListener(EventListener* l) {
  auto it = std::find(listeners_.begin(), listeners_.end(), l);
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

void EventPublisher::DispatchEvent(const GameEvent& e) {
  Log::Info("DispatchEvent : " + std::to_string(listeners_.size()));
  std::string names;
  for (EventListener* l : listeners_) names += l->ListenerName() + ";";
  Log::Info("DispatchEvent : " + names);

  const std::vector<EventListener*> copy = listeners_;
  for (EventListener* l : copy) {
    // Every listener of the copy hears the event, also one that an earlier listener unregistered:
    // objects are destroyed only at the end of the frame, so the copy holds no dead listener.
    try {
      l->HandleEvent(e);
    } catch (const std::exception& ex) {
      Log::Error("DispatchEvent : listener " + l->ListenerName() + " failed: " + ex.what());
    } catch (...) {
      Log::Error("DispatchEvent : listener " + l->ListenerName() + " failed");
    }
  }
}

}  // namespace fw

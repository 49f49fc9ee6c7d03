#pragma once
// The event channel: events, the listener interface and the publisher that hands each event to
// every registered listener.
#include <any>
#include <array>
#include <string>
#include <vector>

namespace fw {

enum class GameEventType : int32_t {
  SOCKET_GOT_PACKET = 0,  // args[0]: the decoded reply packet
  ERROR_MESSAGE = 1,      // args[0]: an error text
  REQUEST_FAILED = 2,     // args[0]: which request ended without a reply, and why
};

struct GameEvent {
  GameEventType type;
  std::array<std::any, 2> args;

  GameEvent(GameEventType t, std::any arg0, std::any arg1) : type(t), args{std::move(arg0), std::move(arg1)} {}
};

class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void HandleEvent(const GameEvent& e) = 0;
  // The name the publisher logs for this listener.
  virtual std::string ListenerName() const { return "EventListener"; }
};

class EventPublisher {
 public:
  virtual ~EventPublisher() = default;
  // Appends the listener unless it is already registered.
  void AddListener(EventListener* l);
  // Removes the first occurrence; true when one was removed.
  bool RemoveListener(EventListener* l);
  // Delivers the event to every listener registered when the dispatch starts, in registration
  // order. Registration changes during the dispatch take effect for the next one; a listener that
  // fails is logged and skipped.
  void DispatchEvent(const GameEvent& e);

  const std::vector<EventListener*>& mListeners() const { return listeners_; }

 private:
  std::vector<EventListener*> listeners_;
};

}  // namespace fw

#pragma once
// The widgets' events (a click, a changed value, a finished tween, ...) call their listener lists
// through NotifyListeners.
//
// The listeners run from a copy of the list taken when the event starts, so a listener may change
// the list while it runs: every listener on the list at that moment is called once, in order, even
// one that an earlier listener removed; one added meanwhile waits for the next event. An empty
// function is skipped. A listener that throws is logged ("WHAT of OWNER failed: why") and the
// others still run.
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"

namespace fw::engine {

// Logs a listener's failure; the part of NotifyListeners that needs no template.
void ReportListenerFailure(const Behaviour& owner, std::string_view what, const std::exception& failure);

template <class... Params, class... Args>
void NotifyListeners(const std::vector<std::function<void(Params...)>>& listeners, const Behaviour& owner,
                     std::string_view what, Args&&... args) {
  const auto snapshot = listeners;
  for (const auto& listener : snapshot) {
    if (!listener) continue;
    try {
      listener(args...);
    } catch (const std::exception& e) {
      ReportListenerFailure(owner, what, e);
    }
  }
}

}  // namespace fw::engine

#pragma once
// Base of the UI tweeners (position, scale, alpha): a behaviour that plays a tween of its object
// from its beginning and reports when it has finished.
#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace fw::engine {

class UITweener : public Behaviour {
 public:
  // Listeners of the finished event.
  std::vector<std::function<void()>> onFinished;

  virtual void ResetToBeginning() {}
  virtual void PlayForward() {}
};

}  // namespace fw::engine

#pragma once
// Moves a panel's object smoothly to a local position, like a spring: every frame it covers the
// part 1 - e^(-strength * dt) of the way left, shifting the panel's clip offset the other way so
// the clip region stays put while the content moves. It snaps to the target once it is within
// 0.01 units, switches itself off and calls `onFinished`.
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math_types.h"

namespace fw::engine {

class SpringPanel : public Behaviour {
 public:
  Vec3 target;
  float strength = 10;
  std::vector<std::function<void()>> onFinished;

  // Starts (or retargets) the spring on the object, adding it when missing.
  static SpringPanel& Begin(GameObject& panelObject, Vec3 position, float strength);

  void Update() override;
  // Moves by one step of dt seconds; true when the target has been reached.
  bool Step(float dt);
};

}  // namespace fw::engine

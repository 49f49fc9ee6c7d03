#pragma once
// A pilot for tests and benchmarks: it flies the run's Puff by touches, one whenever the Puff is
// below the middle of the next opening, so that a run reaches the later levels without a player.
#include "engine/behaviour.h"
#include "engine/math_types.h"

namespace fw {

class Explore_Autopilot : public engine::Behaviour {
 public:
  // Where the pilot touches the screen (world units), away from the run's buttons.
  engine::Vec2 touchAt{270, 240};
  void Update() override;
  // The height the pilot aims at: the middle of the opening of the first brick block the Puff
  // has not yet passed, else of the column queued next.
  static float TargetHeight();

 private:
  bool pressed_ = false;
};

}  // namespace fw

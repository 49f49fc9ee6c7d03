#pragma once
// The tree's background tint: every 8 seconds the picture's colour moves over 5 seconds to the
// next of six day and night colours, a full cycle in 48 seconds.
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

enum class DAY_NIGHT : int32_t { NONE = 0, STEP1 = 1, STEP2 = 2, STEP3 = 3, STEP4 = 4, STEP5 = 5, STEP6 = 6 };

class DayNight_Control : public engine::Behaviour {
 public:
  static constexpr float kStepSeconds = 8.f;
  static constexpr float kTintSeconds = 5.f;

  engine::UISprite* sprite_out = nullptr;
  DAY_NIGHT current = DAY_NIGHT::NONE;
  float deltaTime = kStepSeconds;

  FW_FIELDS(current, deltaTime)

  void Start() override;
  void FixedUpdate() override;

  // The colour a step tints to, and the step after it.
  static engine::Color StepColor(DAY_NIGHT step);
  static DAY_NIGHT NextStep(DAY_NIGHT step);
};

}  // namespace fw

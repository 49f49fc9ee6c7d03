/*
 * Moves a sprite's colour through a fixed cycle. Start selects the first step, and FixedUpdate
 * counts deltaTime down, tweens to the colour of current and then advances it. A tint is shorter
 * than a step, so one ends before the next begins.
 */
#include "tree/day_night_control.h"

#include "engine/tween.h"
#include "engine/world.h"

namespace fw {

namespace {
engine::Color Rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }
}  // namespace

engine::Color DayNight_Control::StepColor(DAY_NIGHT step) {
  switch (step) {
    case DAY_NIGHT::STEP1: return Rgb(255, 182, 182);
    case DAY_NIGHT::STEP2: return Rgb(221, 182, 182);
    case DAY_NIGHT::STEP3: return Rgb(221, 159, 182);
    case DAY_NIGHT::STEP4: return Rgb(171, 129, 142);
    case DAY_NIGHT::STEP5: return Rgb(255, 178, 207);
    case DAY_NIGHT::STEP6: return Rgb(255, 255, 255);
    case DAY_NIGHT::NONE: break;
  }
  return Rgb(255, 255, 255);
}

DAY_NIGHT DayNight_Control::NextStep(DAY_NIGHT step) {
  switch (step) {
    case DAY_NIGHT::NONE: return DAY_NIGHT::NONE;
    case DAY_NIGHT::STEP6: return DAY_NIGHT::STEP1;
    // Relies on the steps having consecutive values. NONE maps to itself above, so a stopped cycle
    // stays stopped.
    default: return static_cast<DAY_NIGHT>(static_cast<int32_t>(step) + 1);
  }
}

void DayNight_Control::Start() { current = DAY_NIGHT::STEP1; }

void DayNight_Control::FixedUpdate() {
  if (current == DAY_NIGHT::NONE) return;
  deltaTime -= engine::World::Get().fixedDeltaTime();
  if (deltaTime > 0) return;
  deltaTime = kStepSeconds;
  if (sprite_out) {
    engine::Ref<engine::UISprite> sprite = sprite_out->ref<engine::UISprite>();
    const engine::Color from = sprite_out->color;
    engine::Color to = StepColor(current);
    // Keeps the sprite's own transparency, as StepColor's colours are all opaque.
    to.a = from.a;
    gameObject().world().tweens().ColorTo(sprite_out->gameObject(), from, to, kTintSeconds,
                                          [sprite](engine::Color c) {
                                            if (sprite) sprite->color = c;
                                          });
  }
  // Advances even without a sprite, so the cycle keeps its time.
  current = NextStep(current);
}

}  // namespace fw

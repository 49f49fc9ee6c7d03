/*
 * Steers the run through queued touches: Update compares the Puff's height with TargetHeight,
 * presses when it is too low, and releases on the following update.
 */
#include "adventure/autopilot.h"

#include "adventure/scene_explore.h"
#include "engine/input.h"

namespace fw {

float Explore_Autopilot::TargetHeight() {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run || !run->myPuff || !run->obj_anchor) return 480;
  const float x = run->myPuff->gameObject().localPosition.x;
  const Cell_Brick* next = nullptr;
  for (const auto& child : run->obj_anchor->children()) {
    if (!child->activeSelf()) continue;
    const auto* brick = child->GetComponent<Cell_Brick>();
    if (!brick || !brick->isMove) continue;
    // Measures to the brick's right edge. With the Puff at 100 and a spriteless brick at 30, the
    // edge is 78, not below 60, so that brick still counts.
    const float right = child->localPosition.x + (brick->sprite ? brick->sprite->width / 2 : 48.f);
    if (right < x - 40) continue;  // already behind the Puff
    if (!next || child->localPosition.x < next->gameObject().localPosition.x) next = brick;
  }
  if (next) return next->openingMiddle;
  if (!run->stepBricks.empty()) return run->stepBricks.front().Middle();
  return run->current.Middle();
}

void Explore_Autopilot::Update() {
  engine::Input& input = engine::Input::Get();
  // Released before the other checks, so a touch ends even if the run has just paused or finished.
  if (pressed_) {
    input.QueuePointerUp(touchAt);
    pressed_ = false;
    return;
  }
  Scene_Explore* run = Scene_Explore::Get();
  if (!run || !run->myPuff || run->CountingDown() || run->isPauseGame) return;
  const OnePuffExploer& puff = *run->myPuff;
  if (puff.current_state != ACTION_TYPE::FLYING) return;
  // Falling below the aim, or about to: a touch lifts the Puff for the next frames.
  const float y = puff.gameObject().localPosition.y;
  // No touch is made while the Puff is still rising.
  if (y < TargetHeight() && puff.velocity.y <= 0) {
    input.QueuePointerDown(touchAt);
    pressed_ = true;
  }
}

}  // namespace fw

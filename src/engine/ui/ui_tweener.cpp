/*
 * Moves a factor between 0 and 1 by frame time and hands its eased value to OnUpdate, which
 * subclasses override. Play and Restart set the direction and state, and Update does the timing,
 * beginning with a first frame that fixes the start time from world time and delay. When a Once
 * tween reaches its end, Update samples the exact end value, switches the tweener off and then
 * runs the listeners.
 */
#include "engine/ui/ui_tweener.h"

#include <cmath>
#include <exception>

#include "base/log.h"
#include "engine/world.h"

namespace fw::engine {

UITweener* UITweener::current = nullptr;

namespace {
// Frame times summed in floating point miss the exact end by a hair.
constexpr double kEndTolerance = 1e-5;
constexpr double kTimeTolerance = 1e-7;
}  // namespace

void UITweener::ResetToBeginning() {
  started_ = false;
  factor_ = forward_ ? 0 : 1;
  Sample(static_cast<float>(factor_), false);
}

void UITweener::Play(bool forward) {
  forward_ = forward;
  if (!enabled()) {
    // A switched-off tweener goes through its delay again; a running one carries on from its
    // current factor in the new direction.
    SetEnabled(true);
    started_ = false;
  }
  Sample(static_cast<float>(factor_), false);
}

void UITweener::Restart(float seconds) {
  duration = seconds;
  style = Style::Once;
  forward_ = true;
  factor_ = 0;
  started_ = false;
  SetEnabled(true);
}

void UITweener::Sample(float factor, bool isFinished) {
  const float f = factor < 0 ? 0.f : factor > 1 ? 1.f : factor;
  OnUpdate(method == Ease::Linear ? f : Evaluate(method, f), isFinished);
}

void UITweener::Update() {
  World* w = gameObject().worldPtr();
  if (!w) return;
  double dt = w->deltaTime();
  if (!started_) {
    // The start value shows from the first frame, also while the delay runs.
    started_ = true;
    startTime_ = w->time() + delay;
    dt = 0;
    Sample(static_cast<float>(factor_), false);
  }
  if (w->time() + kTimeTolerance < startTime_) return;
  const double step = duration > 0 ? dt / duration : 1.0;
  factor_ += forward_ ? step : -step;

  if (style == Style::Loop) {
    // Subtracting the floor wraps both ways: 1.25 becomes 0.25 and, below, -0.25 becomes 0.75.
    if (factor_ > 1) factor_ -= std::floor(factor_);
    else if (factor_ < 0) factor_ -= std::floor(factor_);
  } else if (style == Style::PingPong) {
    if (factor_ > 1) {
      // The overshoot is reflected: 1.25 becomes 0.75, now moving backwards.
      factor_ = 1 - (factor_ - std::floor(factor_));
      forward_ = !forward_;
    } else if (factor_ < 0) {
      factor_ = -factor_;
      factor_ -= std::floor(factor_);
      forward_ = !forward_;
    }
  }

  const bool ended = duration <= 0 || (forward_ ? factor_ >= 1 - kEndTolerance : factor_ <= kEndTolerance);
  if (style != Style::Once || !ended) {
    Sample(static_cast<float>(factor_), false);
    return;
  }
  factor_ = forward_ ? 1 : 0;
  Sample(static_cast<float>(factor_), true);
  // Switched off before the listeners run, so one that calls Play or Restart leaves the tweener
  // enabled.
  SetEnabled(false);
  UITweener* before = current;
  current = this;
  // A copy, so a listener may change onFinished during the loop.
  auto listeners = onFinished;
  for (auto& f : listeners) {
    if (!f) continue;
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error("onFinished of " + DebugName() + " failed: " + e.what());
    }
  }
  current = before;
}

}  // namespace fw::engine

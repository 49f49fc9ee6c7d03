#pragma once
// Base of the UI tweeners (position, scale, alpha): a behaviour that plays a tween of its object
// from its beginning and reports when it has finished.
//
// A tweener plays while it is enabled (a new one starts on its own). It shows its start value
// from the first frame it runs in and starts moving `delay` seconds later; from then the factor
// moves by frame time / `duration`
// towards the end of the direction it plays in, shaped by `method`:
//   Once      stops at the end, switches itself off and calls `onFinished`
//   Loop      starts over at the beginning
//   PingPong  turns round at each end
// ResetToBeginning puts the factor back to the start of the current direction and applies it.
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/easing.h"

namespace fw::engine {

class UITweener : public Behaviour {
 public:
  enum class Style { Once, Loop, PingPong };

  // Listeners of the finished event.
  std::vector<std::function<void()>> onFinished;

  Ease method = Ease::Linear;
  Style style = Style::Once;
  float delay = 0;
  float duration = 1;
  int tweenGroup = 0;

  // The tweener whose onFinished listeners are running, else nullptr.
  static UITweener* current;

  // 0 at the beginning, 1 at the end (before the easing).
  float tweenFactor() const { return static_cast<float>(factor_); }
  bool playingForward() const { return forward_; }

  virtual void ResetToBeginning();
  virtual void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  // Applies the value at a factor.
  void Sample(float factor, bool isFinished);

  void Update() override;

 protected:
  // Applies the value for an eased factor (0 = from, 1 = to; Back and Elastic go beyond).
  virtual void OnUpdate(float /*eased*/, bool /*isFinished*/) {}
  // Prepares a tweener for Begin: the given duration, played once forward from 0.
  void Restart(float seconds);

 private:
  double factor_ = 0;
  double startTime_ = 0;
  bool forward_ = true;
  bool started_ = false;
};

}  // namespace fw::engine

#pragma once
// Easing curves: each maps normalised time t in [0, 1] to progress, with f(0) = 0 and f(1) = 1
// exactly. The Back and Elastic curves overshoot between the ends; Bounce dips back on its way.
#include <string_view>

namespace fw::engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Progress of the curve at t; t is clamped to [0, 1] first.
float Evaluate(Ease ease, float t);

// The curve's name as written above ("InQuint"), for logs and test names.
std::string_view EaseName(Ease ease);

}  // namespace fw::engine

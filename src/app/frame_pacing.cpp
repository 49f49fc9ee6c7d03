#include "app/frame_pacing.h"

#include <algorithm>

namespace fw::app {

namespace {

// Frames come on a grid, so a drawing due every 0.2 s may fall a rounding error short of it.
constexpr double kTimeTolerance = 1e-6;

}  // namespace

bool FramePacer::BeginFrame(WindowActivity activity, double now, bool mustDraw) {
  if (due_ == kNever) due_ = now;
  const bool shownAgain = activity.visible && !wasVisible_;
  wasVisible_ = activity.visible;
  if (mustDraw || shownAgain || (activity.visible && activity.focused))
    drawing_ = true;
  else if (!activity.visible)
    drawing_ = false;
  else
    drawing_ = now - lastDraw_ + kTimeTolerance >= kBackgroundDrawInterval;
  if (drawing_) lastDraw_ = now;
  return drawing_;
}

double FramePacer::EndFrame(bool vsync, int targetFrameRate, double now) {
  const double period = 1.0 / std::max(1, targetFrameRate);
  double next = due_ + period;
  if (now > next + period) next = now;  // far behind: a new grid from here
  due_ = next;
  const double slack = vsync && drawing_ ? kVsyncSlack : 0.0;
  return std::max(0.0, next - now - slack);
}

}  // namespace fw::app

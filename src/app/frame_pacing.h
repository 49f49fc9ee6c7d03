#pragma once
// How the desktop window paces its frames. Every frame runs the whole simulation at the world's
// target frame rate whatever the window's state, so game time, fixed steps and every counter go on
// exactly as in the foreground; only the drawing changes: every frame while the window has the
// focus, a few times a second while it is visible without the focus, never while it is hidden or
// minimised. Between frames the loop sleeps (it never spins); when the drawn frame's presenting
// waits for the display's refresh (vertical sync), the display does the fine pacing and the sleep
// stops a little short so that it never makes a frame miss a refresh.
//
// Times are seconds on any monotonic clock, passed in by the caller.
#include <limits>

namespace fw::app {

struct WindowActivity {
  bool focused = true;
  bool visible = true;  // shown and not minimised
};

class FramePacer {
 public:
  // Without the focus a visible window is drawn at most this often (five times a second).
  static constexpr double kBackgroundDrawInterval = 0.2;
  // With vertical sync the sleep ends this much before the next frame is due.
  static constexpr double kVsyncSlack = 0.002;

  // At the start of a frame: whether it is drawn. The first frame after the window is shown (again)
  // is drawn at once. `mustDraw` draws it whatever the window's state (the last frame of a run that
  // writes a screenshot).
  bool BeginFrame(WindowActivity activity, double now, bool mustDraw = false);

  // After the frame's work (and its presenting, when it was drawn): seconds to sleep before the
  // next frame. Frames stay on a grid of 1 / targetFrameRate from the first one, so a sleep that
  // ends late shortens the next one; a frame late by more than a whole period starts a new grid
  // instead of running a burst of frames to catch up. `vsync`: presenting waits for the display.
  double EndFrame(bool vsync, int targetFrameRate, double now);

 private:
  static constexpr double kNever = -std::numeric_limits<double>::infinity();
  double lastDraw_ = kNever;
  double due_ = kNever;  // when the current frame was due
  bool drawing_ = false;
  bool wasVisible_ = false;  // so that the first frame, and the first after being shown again, is drawn
};

}  // namespace fw::app

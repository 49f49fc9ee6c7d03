#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::app {
namespace {

constexpr WindowActivity kFocused{true, true};
constexpr WindowActivity kUnfocused{false, true};
constexpr WindowActivity kHidden{false, false};
constexpr WindowActivity kMinimisedWithFocus{true, false};

// One frame: its state, when it starts, how long its work (and presenting) takes, and what the
// pacer must answer.
struct Frame {
  WindowActivity activity;
  double start;
  double work;
  bool draw;
  double wait;
  bool mustDraw = false;
};

struct Case {
  std::string name;
  bool vsync;
  int targetFrameRate;
  std::vector<Frame> frames;
};

constexpr double k60 = 1.0 / 60;

class FramePacing : public ::testing::TestWithParam<Case> {};

TEST_P(FramePacing, DrawsAndWaitsAsTheWindowsStateAsks) {
  const Case& c = GetParam();
  FramePacer pacer;
  for (size_t i = 0; i < c.frames.size(); ++i) {
    const Frame& f = c.frames[i];
    SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(f.start));
    EXPECT_EQ(pacer.BeginFrame(f.activity, f.start, f.mustDraw), f.draw);
    EXPECT_NEAR(pacer.EndFrame(c.vsync, c.targetFrameRate, f.start + f.work), f.wait, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramePacing,
    ::testing::Values(
        // Focused without vertical sync: every frame drawn, the rest of the period slept.
        Case{"FocusedSleepsTheRestOfThePeriod", false, 60,
             {{kFocused, 0, 0.004, true, k60 - 0.004}, {kFocused, k60, 0.010, true, k60 - 0.010}}},
        // A pinned rate of 50 makes the period 20 ms.
        Case{"PinnedRateSetsThePeriod", false, 50, {{kFocused, 0, 0.005, true, 0.015}, {kFocused, 0.02, 0.0, true, 0.02}}},
        // A sleep that ends late shortens the next one: frames stay on the grid of the first.
        Case{"LateWakeUpShortensTheNextSleep", false, 60,
             {{kFocused, 0, 0.004, true, k60 - 0.004}, {kFocused, k60 + 0.003, 0.004, true, k60 - 0.007}}},
        // A frame longer than the period is followed at once; one longer than two periods starts a
        // new grid instead of a burst of catch-up frames.
        Case{"SlowFramesDoNotCauseABurst", false, 60,
             {{kFocused, 0, 0.020, true, 0.0},
              {kFocused, 0.020, 0.004, true, 2 * k60 - 0.024},
              {kFocused, 2 * k60, 0.1, true, 0.0},
              {kFocused, 2 * k60 + 0.1, 0.004, true, k60 - 0.004}}},
        // With vertical sync a drawn frame leaves the last 2 ms to the display's refresh; a present
        // that already waited for it leaves nothing to sleep.
        Case{"VsyncLeavesTheFinePacingToTheDisplay", true, 60,
             {{kFocused, 0, 0.004, true, k60 - 0.004 - FramePacer::kVsyncSlack},
              {kFocused, k60, 0.0166, true, 0.0}}},
        // Without the focus: every frame still runs, one in twelve (every 0.2 s) is drawn; an
        // undrawn frame presents nothing, so vertical sync cannot pace it and the sleep is whole.
        Case{"UnfocusedDrawsFiveTimesASecond", true, 60,
             [] {
               std::vector<Frame> frames;
               for (int i = 0; i <= 24; ++i) {
                 const bool drawn = i % 12 == 0;
                 frames.push_back({kUnfocused, i * k60, 0.001, drawn,
                                   k60 - 0.001 - (drawn ? FramePacer::kVsyncSlack : 0.0)});
               }
               return frames;
             }()},
        // Regaining the focus draws the very next frame.
        Case{"FocusRegainedDrawsAtOnce", false, 60,
             {{kUnfocused, 0, 0.001, true, k60 - 0.001},
              {kUnfocused, k60, 0.001, false, k60 - 0.001},
              {kFocused, 2 * k60, 0.001, true, k60 - 0.001}}},
        // Hidden or minimised: nothing is drawn (focus or not), the frames go on at the full rate,
        // and a frame that must be drawn (a screenshot) still is.
        Case{"HiddenDrawsNothingButRunsEveryFrame", true, 60,
             {{kHidden, 0, 0.001, false, k60 - 0.001},
              {kMinimisedWithFocus, k60, 0.001, false, k60 - 0.001},
              {kHidden, 2 * k60, 0.001, false, k60 - 0.001},
              {kHidden, 3 * k60, 0.001, true, k60 - 0.001 - FramePacer::kVsyncSlack, true}}},
        // Shown again: drawn at once, even without the focus and soon after the last drawing, so the
        // window never shows a stale picture for long.
        Case{"ShownAgainDrawsAtOnce", false, 60,
             {{kFocused, 0, 0.001, true, k60 - 0.001},
              {kHidden, k60, 0.001, false, k60 - 0.001},
              {kUnfocused, 2 * k60, 0.001, true, k60 - 0.001},
              {kUnfocused, 3 * k60, 0.001, false, k60 - 0.001}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace fw::app

/*
 * Checks the two clocks, which count time in ticks of 100 nanoseconds. The test clock moves only
 * when told to, by setting it or by advancing it in seconds, and must carry fractions of a tick
 * from step to step. The real clock follows the system and ignores game time.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "base/ticks.h"
#include "base/tz_scope.h"

namespace fw::engine {
namespace {

using testing::HasZoneInfo;
using testing::ScopedTimeZone;

constexpr int64_t kStart = 636'188'256'000'000'000LL;  // 2017-01-01 00:00
constexpr int64_t kHour = 3600 * kTicksPerSecond;

TEST(TestClockTest, HoldsItsTimeUntilTold) {
  TestClock clock(kStart);
  EXPECT_EQ(clock.UtcNowTicks(), kStart);
  EXPECT_EQ(clock.UtcNowTicks(), kStart);
  clock.SetUtcTicks(kStart + 5);
  EXPECT_EQ(clock.UtcNowTicks(), kStart + 5);
}

TEST(TestClockTest, NowIsLocalTime) {
  // Without zone data the nine-hour offset below could not be worked out.
  if (!HasZoneInfo("Asia/Seoul")) GTEST_SKIP() << "no time zone data";
  ScopedTimeZone tz("Asia/Seoul");
  TestClock clock(kStart);
  EXPECT_EQ(clock.NowTicks(), kStart + 9 * kHour);

  // The other direction: midnight local time in Seoul is 15:00 UTC of the day before, nine hours
  // earlier.
  clock.SetLocalTicks(kStart);
  EXPECT_EQ(clock.UtcNowTicks(), kStart - 9 * kHour);
  EXPECT_EQ(clock.NowTicks(), kStart);
}

// A frame of 1/60 s is 166,666.67 ticks. Cutting each step to whole ticks would give 60 * 166,666
// = 9,999,960, which is 40 ticks short of a second, so the fractions have to be kept and added up.
TEST(TestClockTest, ManySmallStepsAddUpToTheTick) {
  struct Case {
    double step;
    int steps;
    int64_t expectedTicks;
  };
  const Case kCases[] = {
      {1.0 / 60, 60, kTicksPerSecond},
      {1.0 / 60, 60 * 60 * 60, 3600 * kTicksPerSecond},  // an hour of frames
      {1.0 / 30, 300, 10 * kTicksPerSecond},
      {0.02, 50, kTicksPerSecond},  // the adventure's 50 frames per second
      {0.1, 10, kTicksPerSecond},
      {1.0 / 3, 3, kTicksPerSecond},
      {1.0 / 7, 700, 100 * kTicksPerSecond},
      {0.016, 1000, 16 * kTicksPerSecond},
      {1e-8, 1000, 100},  // a tenth of a tick each
      {2.5, 4, 10 * kTicksPerSecond},
      {86400.0 * 365, 1, 86400LL * 365 * kTicksPerSecond},
      {0.0, 100, 0},
  };
  for (const auto& [step, steps, expected] : kCases) {
    SCOPED_TRACE(::testing::Message() << steps << " steps of " << step << " s");
    TestClock clock(kStart);
    for (int i = 0; i < steps; ++i) clock.AdvanceSeconds(step);
    EXPECT_EQ(clock.UtcNowTicks() - kStart, expected);

    // For the test clock, advancing game time must do exactly what advancing by seconds does.
    TestClock game(kStart);
    for (int i = 0; i < steps; ++i) game.AdvanceGameTime(step);
    EXPECT_EQ(game.UtcNowTicks(), clock.UtcNowTicks());
  }
}

TEST(TestClockTest, RemainderCarriesAcrossSteps) {
  TestClock clock(kStart);
  clock.AdvanceSeconds(0.5e-7);  // half a tick: not yet visible
  EXPECT_EQ(clock.UtcNowTicks(), kStart);
  clock.AdvanceSeconds(0.5e-7);
  EXPECT_EQ(clock.UtcNowTicks(), kStart + 1);
  // A negative step goes back in time, here by one whole second from the tick just gained.
  clock.AdvanceSeconds(-1.0);
  EXPECT_EQ(clock.UtcNowTicks(), kStart + 1 - kTicksPerSecond);
}

TEST(TestClockTest, UnusableStepsDoNotBreakTheClock) {
  TestClock clock(kStart);
  clock.AdvanceSeconds(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(clock.UtcNowTicks(), kStart);
  // An infinite step must still move the clock forward, not wrap round to an earlier time.
  clock.AdvanceSeconds(std::numeric_limits<double>::infinity());
  EXPECT_GT(clock.UtcNowTicks(), kStart);
  clock.AdvanceSeconds(1.0 / 60);  // still counts normally afterwards
  // Setting the time gives a known base again after the infinite step, so the next second can be
  // checked to the tick.
  clock.SetUtcTicks(kStart);
  clock.AdvanceSeconds(1.0);
  EXPECT_EQ(clock.UtcNowTicks(), kStart + kTicksPerSecond);
}

TEST(RealClockTest, FollowsTheSystemClockFromItsAnchorAndNeverGoesBack) {
  // Nanoseconds since 1970 divided by 100 give ticks, which are then shifted to the clock's own
  // epoch.
  const auto toTicks = [](std::chrono::system_clock::time_point p) {
    return kUnixEpochTicks +
           std::chrono::duration_cast<std::chrono::nanoseconds>(p.time_since_epoch()).count() / 100;
  };
  const int64_t before = toTicks(std::chrono::system_clock::now());
  RealClock clock;
  int64_t last = clock.UtcNowTicks();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = clock.UtcNowTicks();
    // Equal readings are allowed, since two calls can fall within the same tick.
    ASSERT_GE(now, last);
    last = now;
  }
  const int64_t after = toTicks(std::chrono::system_clock::now());
  // Loose bounds: the anchor is the system clock at construction.
  EXPECT_GE(last, before - kTicksPerSecond);
  EXPECT_LE(last, after + kTicksPerSecond);

  // Game time does not move the real clock.
  const int64_t beforeStep = clock.UtcNowTicks();
  clock.AdvanceGameTime(3600.0);
  // Real time passes between the two readings, so they need not be equal; the later one must only
  // be far from an hour ahead.
  EXPECT_LT(clock.UtcNowTicks(), beforeStep + kHour);
}

}  // namespace
}  // namespace fw::engine

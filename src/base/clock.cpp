#include "base/clock.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "base/ticks.h"

namespace fw::engine {
namespace {

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Steps whose sum lands this close below a whole tick count as reaching it, so rounding in the
// sum of many frame times (60 steps of 1/60 s) gives exactly the whole seconds.
constexpr double kTickSnap = 1e-3;
// Larger steps than this (about 12,000 years, beyond the calendar) are cut to it.
constexpr double kMaxStepSeconds = 4.0e11;

}  // namespace

int64_t TrustedClock::NowTicks() const { return UtcToLocalTicks(UtcNowTicks()); }

RealClock::RealClock() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
  anchorUtcTicks_ = kUnixEpochTicks + ns / 100;
  anchorMonotonicNs_ = SteadyNowNs();
}

int64_t RealClock::UtcNowTicks() const {
  return anchorUtcTicks_ + (SteadyNowNs() - anchorMonotonicNs_) / 100;
}

TestClock::TestClock(int64_t utcTicks) : utcTicks_(utcTicks) {}

void TestClock::SetLocalTicks(int64_t localTicks) { utcTicks_ = LocalToUtcTicks(localTicks); }

void TestClock::AdvanceSeconds(double seconds) {
  if (std::isnan(seconds)) return;
  if (std::fabs(seconds) > kMaxStepSeconds) seconds = std::copysign(kMaxStepSeconds, seconds);
  // Whole seconds go in as integers; only the fraction goes through floating point, where the
  // remainder below one tick is carried to the next step.
  const double wholeSeconds = std::trunc(seconds);
  const double ticks = (seconds - wholeSeconds) * static_cast<double>(kTicksPerSecond) + fraction_;
  const double wholeTicks = std::floor(ticks + kTickSnap);
  fraction_ = ticks - wholeTicks;  // in [-kTickSnap, 1 - kTickSnap)
  const int64_t delta =
      static_cast<int64_t>(wholeSeconds) * kTicksPerSecond + static_cast<int64_t>(wholeTicks);
  if (__builtin_add_overflow(utcTicks_, delta, &utcTicks_)) {
    utcTicks_ =
        delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
}

}  // namespace fw::engine

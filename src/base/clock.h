#pragma once
// The tamper-resistant clock: the current time independent of changes to the device clock.
#include <cstdint>
#include <memory>

namespace fw::engine {

class TrustedClock {
 public:
  virtual ~TrustedClock() = default;
  // Current universal time as a tick count.
  virtual int64_t UtcNowTicks() const = 0;
  // Current local time as a tick count ("now" of the game's rules).
  int64_t NowTicks() const;
  // Game time passed (called by the engine every frame with the frame time). The real clock ignores
  // it; the test clock advances by it.
  virtual void AdvanceGameTime(double /*seconds*/) {}
};

// Follows a monotonic clock from an anchor of the system clock taken at construction, so changing
// the system clock while the game runs moves nothing.
class RealClock final : public TrustedClock {
 public:
  RealClock();
  int64_t UtcNowTicks() const override;

 private:
  int64_t anchorUtcTicks_;
  int64_t anchorMonotonicNs_;
};

// Set by tests and the driver; advances only with game time or when told.
class TestClock final : public TrustedClock {
 public:
  explicit TestClock(int64_t utcTicks = 0);
  int64_t UtcNowTicks() const override { return utcTicks_; }
  void SetUtcTicks(int64_t t) { utcTicks_ = t; }
  void SetLocalTicks(int64_t localTicks);
  void AdvanceSeconds(double seconds);
  void AdvanceGameTime(double seconds) override { AdvanceSeconds(seconds); }

 private:
  int64_t utcTicks_;
  double fraction_ = 0;  // sub-tick remainder so many small steps add up exactly
};

}  // namespace fw::engine

#pragma once
// The server's clock, injected so tests can set and advance time without sleeping.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace fw::server {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since 1970-01-01 00:00 UTC.
  virtual int64_t NowMicros() const = 0;
  int64_t NowSeconds() const { return NowMicros() / 1000000; }
};

class SystemClock final : public Clock {
 public:
  int64_t NowMicros() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

// A clock that moves only when told to; every reading is one microsecond after the previous one, so
// events read in order keep their order.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMicros = 1700000000LL * 1000000) : now_(startMicros) {}
  int64_t NowMicros() const override { return now_.fetch_add(1) + 1; }
  void AdvanceSeconds(int64_t s) { now_ += s * 1000000; }
  void SetMicros(int64_t us) { now_ = us; }

 private:
  mutable std::atomic<int64_t> now_;
};

}  // namespace fw::server

// Fuzzes the tick-count texts stored in save records and preferences, and the date-time texts of
// the driver: whatever reads back writes out to a text that reads as the same count.
#include <cstdint>
#include <string_view>

#include "base/ticks.h"
#include "fuzz_support.h"

using fw::fuzz::Require;
namespace ticks = fw::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto t = ticks::TicksFromText(text)) {
    Require(ticks::TicksFromText(ticks::TicksToText(*t)) == t, "a tick text writes back to the same count");
    // A count in the calendar's range has a date; its date gives the count back.
    constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999LL;
    if (*t >= 0 && *t <= kMaxTicks) {
      const ticks::DateTime dt = ticks::DateTimeFromTicks(*t);
      Require(ticks::TicksFromDateTime(dt) == t, "a date of a count gives the count back");
    }
  }
  if (auto t = ticks::ParseIsoDateTime(text)) {
    const auto again = ticks::ParseIsoDateTime(ticks::FormatIsoDateTime(*t));
    Require(again == t, "a date-time text writes back to the same count");
  }
  return 0;
}

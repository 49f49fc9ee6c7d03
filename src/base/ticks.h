#pragma once
// Tick counts: 100-nanosecond intervals since 0001-01-01 00:00 of the proleptic Gregorian calendar,
// as .NET counts them. Game code stores local-time tick counts as decimal text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::engine {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 86'400LL * kTicksPerSecond;
// Tick count of 1970-01-01 00:00.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

struct DateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int64_t subTicks = 0;  // ticks below one second, 0..9,999,999
};

// Calendar date-time (no time zone) to ticks; nullopt when a field is out of range.
std::optional<int64_t> TicksFromDateTime(const DateTime& dt);
// Ticks to calendar date-time; ticks must lie in [0, max of year 9999].
DateTime DateTimeFromTicks(int64_t ticks);

// Conversions between universal and local time with the process's time zone (TZ).
int64_t UtcToLocalTicks(int64_t utcTicks);
int64_t LocalToUtcTicks(int64_t localTicks);

// Unix seconds (UTC) to and from ticks.
int64_t TicksFromUnixSeconds(double seconds);
double UnixSecondsFromTicks(int64_t ticks);

// "YYYY-MM-DDTHH:MM:SS" (the driver's form) to ticks; nullopt when malformed.
std::optional<int64_t> ParseIsoDateTime(std::string_view text);
// Ticks to "YYYY-MM-DDTHH:MM:SS".
std::string FormatIsoDateTime(int64_t ticks);

// Decimal text of a tick count and back (stored tick counts); nullopt when not a whole number.
std::string TicksToText(int64_t ticks);
std::optional<int64_t> TicksFromText(std::string_view text);

}  // namespace fw::engine

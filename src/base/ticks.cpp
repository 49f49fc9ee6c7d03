#include "base/ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace fw::engine {
namespace {

// 9999-12-31 23:59:59.9999999, the last representable tick.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999LL;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = kUnixEpochTicks / kTicksPerDay;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                    // [0, 399]
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t ClampTicks(int64_t t) { return std::clamp<int64_t>(t, 0, kMaxTicks); }

// Offset of local time from universal time, in seconds, at a universal tick count. Tick counts
// outside the calendar's range use the offset at the nearest end of it.
int64_t LocalOffsetSeconds(int64_t utcTicks) {
  const int64_t seconds = FloorDiv(ClampTicks(utcTicks) - kUnixEpochTicks, kTicksPerSecond);
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (static_cast<int64_t>(t) != seconds) return 0;  // a 32-bit time_t: treat as universal time
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

bool ParseDigits(std::string_view text, size_t pos, size_t count, int& out) {
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

std::optional<int64_t> TicksFromDateTime(const DateTime& dt) {
  if (dt.year < 1 || dt.year > 9999 || dt.month < 1 || dt.month > 12) return std::nullopt;
  if (dt.day < 1 || dt.day > DaysInMonth(dt.year, dt.month)) return std::nullopt;
  if (dt.hour < 0 || dt.hour > 23 || dt.minute < 0 || dt.minute > 59 || dt.second < 0 ||
      dt.second > 59) {
    return std::nullopt;
  }
  if (dt.subTicks < 0 || dt.subTicks >= kTicksPerSecond) return std::nullopt;
  const int64_t days = DaysFromCivil(dt.year, dt.month, dt.day) + kEpochDays;
  const int64_t seconds = dt.hour * 3600LL + dt.minute * 60LL + dt.second;
  return days * kTicksPerDay + seconds * kTicksPerSecond + dt.subTicks;
}

DateTime DateTimeFromTicks(int64_t ticks) {
  ticks = ClampTicks(ticks);
  DateTime dt;
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  CivilFromDays(days - kEpochDays, dt.year, dt.month, dt.day);
  dt.subTicks = rest % kTicksPerSecond;
  rest /= kTicksPerSecond;
  dt.second = static_cast<int>(rest % 60);
  dt.minute = static_cast<int>(rest / 60 % 60);
  dt.hour = static_cast<int>(rest / 3600);
  return dt;
}

int64_t UtcToLocalTicks(int64_t utcTicks) {
  const int64_t utc = ClampTicks(utcTicks);
  return ClampTicks(utc + LocalOffsetSeconds(utc) * kTicksPerSecond);
}

int64_t LocalToUtcTicks(int64_t localTicks) {
  const int64_t local = ClampTicks(localTicks);
  // A local time has one offset, two (the repeated hour when clocks go back) or none (the hour
  // skipped when clocks go forward). Try the offsets in force around it and keep the ones that
  // map back onto it.
  const int64_t before = LocalOffsetSeconds(local - kTicksPerDay);
  const int64_t after = LocalOffsetSeconds(local + kTicksPerDay);
  const int64_t candidates[3] = {before, LocalOffsetSeconds(local), after};
  std::optional<int64_t> chosen;
  for (int64_t offset : candidates) {
    const int64_t utc = local - offset * kTicksPerSecond;
    if (LocalOffsetSeconds(utc) != offset) continue;
    // Repeated hour: take the standard (smaller) offset, as the usual runtimes do.
    if (!chosen || offset < *chosen) chosen = offset;
  }
  // Skipped hour: read the time with the offset in force before the change, which lands just
  // after it.
  const int64_t offset = chosen.value_or(before);
  return ClampTicks(local - offset * kTicksPerSecond);
}

int64_t TicksFromUnixSeconds(double seconds) {
  if (std::isnan(seconds)) return kUnixEpochTicks;
  constexpr double kMinSeconds = -static_cast<double>(kUnixEpochTicks / kTicksPerSecond);
  constexpr double kMaxSeconds =
      static_cast<double>((kMaxTicks - kUnixEpochTicks) / kTicksPerSecond);
  seconds = std::clamp(seconds, kMinSeconds, kMaxSeconds);
  // Whole seconds and the fraction separately, so large values keep their sub-second part.
  const double whole = std::floor(seconds);
  const auto fraction = std::llround((seconds - whole) * static_cast<double>(kTicksPerSecond));
  return ClampTicks(kUnixEpochTicks + static_cast<int64_t>(whole) * kTicksPerSecond + fraction);
}

double UnixSecondsFromTicks(int64_t ticks) {
  const int64_t delta = ticks - kUnixEpochTicks;
  const int64_t whole = FloorDiv(delta, kTicksPerSecond);
  const int64_t rest = delta - whole * kTicksPerSecond;
  return static_cast<double>(whole) +
         static_cast<double>(rest) / static_cast<double>(kTicksPerSecond);
}

std::optional<int64_t> ParseIsoDateTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  DateTime dt;
  if (!ParseDigits(text, 0, 4, dt.year) || !ParseDigits(text, 5, 2, dt.month) ||
      !ParseDigits(text, 8, 2, dt.day) || !ParseDigits(text, 11, 2, dt.hour) ||
      !ParseDigits(text, 14, 2, dt.minute) || !ParseDigits(text, 17, 2, dt.second)) {
    return std::nullopt;
  }
  return TicksFromDateTime(dt);
}

std::string FormatIsoDateTime(int64_t ticks) {
  const DateTime dt = DateTimeFromTicks(ticks);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", dt.year, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return buffer;
}

std::string TicksToText(int64_t ticks) { return std::to_string(ticks); }

std::optional<int64_t> TicksFromText(std::string_view text) {
  // from_chars takes an optional '-' and digits only (no '+', no spaces) and reports overflow.
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace fw::engine

/*
 * Checks the conversions between calendar fields, tick counts, ISO text, decimal text, Unix
 * seconds and local time. A tick is a ten-millionth of a second, counted from 0001-01-01 00:00:00,
 * and the calendar ends with the last tick of 9999-12-31. Fixed tables pin exact values, while a
 * walk over every day and seeded random counts check that the directions agree with each other.
 * The local-time tests change the process's TZ setting through a scoped object, so they depend on
 * its destructor to leave the next test an unchanged zone.
 */
#include "base/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/tz_scope.h"

namespace fw::engine {
namespace {

using namespace std::string_literals;
using testing::HasZoneInfo;
using testing::ScopedTimeZone;

// The last valid count, not one past it: 3'652'059 days times the ticks of a day, minus 1. It is
// far enough below the int64_t maximum that kMaxTicks + 1 does not overflow.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999LL;  // 9999-12-31 23:59:59.9999999
constexpr int64_t kHour = 3600 * kTicksPerSecond;

// Builds expected values for the time zone tests with a sub-second part of zero. A rejected date
// records a failure and gives -1, which lies outside the calendar, so the calling test goes on and
// reports its own comparison too.
int64_t Ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  const auto t = TicksFromDateTime(DateTime{y, mo, d, h, mi, s, 0});
  EXPECT_TRUE(t.has_value()) << y << "-" << mo << "-" << d;
  return t.value_or(-1);
}

struct KnownDate {
  DateTime dt;
  int64_t ticks;
};

// Tick counts computed independently (days between the dates times the ticks of a day).
const KnownDate kKnownDates[] = {
    {{1, 1, 1, 0, 0, 0, 0}, 0},
    {{1, 12, 31, 23, 59, 59, 0}, 315'359'990'000'000LL},
    {{4, 2, 29, 0, 0, 0, 0}, 997'056'000'000'000LL},
    {{100, 3, 1, 0, 0, 0, 0}, 31'292'352'000'000'000LL},
    {{400, 2, 29, 0, 0, 0, 0}, 125'962'560'000'000'000LL},
    {{1600, 2, 29, 0, 0, 0, 0}, 504'645'984'000'000'000LL},
    {{1899, 12, 31, 0, 0, 0, 0}, 599'265'216'000'000'000LL},
    {{1900, 3, 1, 0, 0, 0, 0}, 599'317'056'000'000'000LL},
    {{1970, 1, 1, 0, 0, 0, 0}, 621'355'968'000'000'000LL},
    {{2000, 2, 29, 12, 34, 56, 0}, 630'874'244'960'000'000LL},
    {{2017, 1, 1, 0, 0, 0, 0}, 636'188'256'000'000'000LL},
    {{2017, 11, 6, 0, 0, 0, 0}, 636'455'232'000'000'000LL},
    {{2038, 1, 19, 3, 14, 8, 0}, 642'830'804'480'000'000LL},
    {{2100, 2, 28, 0, 0, 0, 0}, 662'430'528'000'000'000LL},
    {{2400, 2, 29, 0, 0, 0, 0}, 757'101'600'000'000'000LL},
    {{9999, 12, 31, 23, 59, 59, 0}, 3'155'378'975'990'000'000LL},
    {{9999, 12, 31, 23, 59, 59, 9'999'999}, kMaxTicks},
    {{2017, 1, 1, 0, 0, 0, 1}, 636'188'256'000'000'001LL},
};

// Each row is read in both directions, so an error that cancels out in a round trip still shows.
// For 1970-01-01 the count is 719'162 days times 864'000'000'000 ticks, which is
// 621'355'968'000'000'000.
TEST(TicksTest, KnownDatesConvertBothWays) {
  EXPECT_EQ(kUnixEpochTicks, 621'355'968'000'000'000LL);
  for (const auto& [dt, ticks] : kKnownDates) {
    // The field comparisons below print only numbers, so the trace names the date. The text has no
    // fraction, so the two rows at 9999-12-31 23:59:59 share the same trace.
    SCOPED_TRACE(FormatIsoDateTime(ticks));
    EXPECT_EQ(TicksFromDateTime(dt), ticks);
    const DateTime back = DateTimeFromTicks(ticks);
    EXPECT_EQ(back.year, dt.year);
    EXPECT_EQ(back.month, dt.month);
    EXPECT_EQ(back.day, dt.day);
    EXPECT_EQ(back.hour, dt.hour);
    EXPECT_EQ(back.minute, dt.minute);
    EXPECT_EQ(back.second, dt.second);
    EXPECT_EQ(back.subTicks, dt.subTicks);
  }
}

TEST(TicksTest, OutOfRangeFieldsAreRejected) {
  // Each row breaks one field and keeps the others valid, so no other check can hide a missing
  // one. 1900 and 2100 are not leap years, 2000 is but still has no February 30, and second 60 is
  // refused, so leap seconds have no tick count.
  const DateTime kInvalid[] = {
      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},
      {-1, 1, 1, 0, 0, 0, 0},    {2017, 0, 1, 0, 0, 0, 0},
      {2017, 13, 1, 0, 0, 0, 0}, {2017, 1, 0, 0, 0, 0, 0},
      {2017, 1, 32, 0, 0, 0, 0}, {2017, 4, 31, 0, 0, 0, 0},
      {2017, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
      {2100, 2, 29, 0, 0, 0, 0}, {2000, 2, 30, 0, 0, 0, 0},
      {2017, 1, 1, 24, 0, 0, 0}, {2017, 1, 1, -1, 0, 0, 0},
      {2017, 1, 1, 0, 60, 0, 0}, {2017, 1, 1, 0, -1, 0, 0},
      {2017, 1, 1, 0, 0, 60, 0}, {2017, 1, 1, 0, 0, -1, 0},
      {2017, 1, 1, 0, 0, 0, -1}, {2017, 1, 1, 0, 0, 0, kTicksPerSecond},
  };
  for (const DateTime& dt : kInvalid) {
    EXPECT_FALSE(TicksFromDateTime(dt).has_value())
        << dt.year << "-" << dt.month << "-" << dt.day << " " << dt.hour << ":" << dt.minute << ":"
        << dt.second << "." << dt.subTicks;
  }
}

TEST(TicksTest, EveryDayFollowsTheDayBefore) {
  // Walks every day from 0001-01-01 to 9999-12-31 and checks it against a date counted by hand.
  const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = 1, m = 1, d = 1;
  int64_t days = 0;
  // Counts every wrong day but describes only the first four, since one early error would shift
  // millions of later days and flood the log.
  int mismatches = 0;
  // The loop has no condition of its own. It leaves through the break after the last day of year
  // 9999, which skips the increment, so days ends as the index of the last day, 3'652'058, and the
  // checks below add 1.
  for (;; ++days) {
    const DateTime dt = DateTimeFromTicks(days * kTicksPerDay);
    if (dt.year != y || dt.month != m || dt.day != d || dt.hour != 0) {
      if (++mismatches < 5)
        ADD_FAILURE() << "day " << days << ": " << dt.year << "-" << dt.month << "-" << dt.day
                      << " expected " << y << "-" << m << "-" << d;
    }
    // The leap rule is spelled out here on purpose, without calling the code under test: 1900
    // fails the first part, and 2000 passes only through the division by 400.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int inMonth = m == 2 && leap ? 29 : kMonthDays[m - 1];
    if (++d > inMonth) {
      d = 1;
      if (++m > 12) {
        m = 1;
        if (++y > 9999) break;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(days + 1, 3'652'059);  // days in the calendar's range
  EXPECT_EQ((days + 1) * kTicksPerDay - 1, kMaxTicks);
}

TEST(TicksTest, RandomTickCountsRoundTrip) {
  // A fixed seed repeats the same counts on every run, so a failure can be reproduced.
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<int64_t> any(0, kMaxTicks);
  for (int i = 0; i < 200'000; ++i) {
    const int64_t t = any(rng);
    const DateTime dt = DateTimeFromTicks(t);
    // Assertions are used here because they stop at the first bad count instead of reporting up to
    // 200'000 of them.
    ASSERT_EQ(TicksFromDateTime(dt), t);
    // ISO text holds whole seconds, so the expected value drops the remainder:
    // 636'188'256'001'250'000 comes back as 636'188'256'000'000'000. The decimal text below keeps
    // every tick.
    ASSERT_EQ(ParseIsoDateTime(FormatIsoDateTime(t)), t - t % kTicksPerSecond);
    ASSERT_EQ(TicksFromText(TicksToText(t)), t);
  }
}

TEST(TicksTest, DateTimeFromTicksOutsideTheRangeStaysInTheCalendar) {
  for (int64_t t : {int64_t{-1}, std::numeric_limits<int64_t>::min(), kMaxTicks + 1,
                    std::numeric_limits<int64_t>::max()}) {
    const DateTime dt = DateTimeFromTicks(t);
    // Only validity is required: the fields must convert back. Which date an out-of-range count
    // gives is not fixed here.
    EXPECT_TRUE(TicksFromDateTime(dt).has_value()) << t;
  }
}

TEST(TicksTest, ParseIsoDateTimeAcceptsTheStrictForm) {
  struct Case {
    const char* text;
    int64_t ticks;
  };
  const Case kCases[] = {
      {"2017-01-01T00:00:00", 636'188'256'000'000'000LL},
      {"0001-01-01T00:00:00", 0},
      {"1970-01-01T00:00:00", kUnixEpochTicks},
      {"2000-02-29T12:34:56", 630'874'244'960'000'000LL},
      {"9999-12-31T23:59:59", 3'155'378'975'990'000'000LL},
  };
  for (const auto& [text, ticks] : kCases) {
    EXPECT_EQ(ParseIsoDateTime(text), ticks) << text;
    EXPECT_EQ(FormatIsoDateTime(ticks), text);
  }
}

TEST(TicksTest, ParseIsoDateTimeRejectsMalformedText) {
  // The entries are std::string because the last one contains a zero character, at which a C
  // string would end. That entry, and those with a leading or trailing space, are 19 characters
  // long like valid text, so a length check alone would let them through.
  const std::string kBad[] = {
      "",
      "2017-01-01",
      "2017-01-01T00:00",
      "2017-01-01 00:00:00",
      "2017-01-01t00:00:00",
      "2017-01-01T00:00:00Z",
      "2017-01-01T00:00:00.0",
      " 2017-01-01T00:00:0",
      "2017-1-01T00:00:00 ",
      "+017-01-01T00:00:00",
      "-017-01-01T00:00:00",
      "2017/01/01T00:00:00",
      "2017-01-01T00-00-00",
      "2017-01-0aT00:00:00",
      "2017-01-01T00:00:0x",
      "0000-01-01T00:00:00",
      "2017-00-01T00:00:00",
      "2017-13-01T00:00:00",
      "2017-02-29T00:00:00",
      "1900-02-29T00:00:00",
      "2017-04-31T00:00:00",
      "2017-01-01T24:00:00",
      "2017-01-01T00:60:00",
      "2017-01-01T00:00:60",
      "2017-01-01T00:00:0\0"s,
  };
  for (const std::string& text : kBad) {
    EXPECT_FALSE(ParseIsoDateTime(text).has_value()) << "\"" << text << "\"";
  }
}

TEST(TicksTest, TickTextIsStrict) {
  struct Good {
    const char* text;
    int64_t value;
  };
  // Strict does not mean canonical: leading zeros and a minus before zero are accepted. Negative
  // counts are accepted as well, although they lie outside the calendar, because this conversion
  // is bounded only by int64_t.
  const Good kGood[] = {
      {"0", 0},
      {"-0", 0},
      {"636188256000000000", 636'188'256'000'000'000LL},
      {"-1", -1},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& [text, value] : kGood) EXPECT_EQ(TicksFromText(text), value) << text;

  // The two 19-digit entries are one step beyond the int64_t limits and must fail instead of
  // wrapping or stopping at the limit.
  const char* kBad[] = {"",
                        "-",
                        "+1",
                        " 1",
                        "1 ",
                        "1.0",
                        "1e5",
                        "0x10",
                        "--1",
                        "1-",
                        "12a3",
                        "abc",
                        "\t1",
                        "1\n",
                        "9223372036854775808",
                        "-9223372036854775809",
                        "99999999999999999999"};
  for (const char* text : kBad)
    EXPECT_FALSE(TicksFromText(text).has_value()) << "\"" << text << "\"";

  EXPECT_EQ(TicksToText(636'188'256'000'000'000LL), "636188256000000000");
  EXPECT_EQ(TicksToText(-42), "-42");
  // The minimum has no positive counterpart in int64_t, so negating it first and then writing the
  // digits would overflow.
  EXPECT_EQ(TicksToText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(TicksTest, UnixSecondsConvertBothWays) {
  struct Case {
    double seconds;
    int64_t ticks;
  };
  // Fractions count in both directions from the epoch: 1.5 seconds adds 15'000'000 ticks and -0.25
  // takes 2'500'000 away. The last row is 719'162 days of 86'400 seconds before 1970.
  const Case kCases[] = {
      {0.0, kUnixEpochTicks},
      {1.5, kUnixEpochTicks + 15'000'000},
      {-0.25, kUnixEpochTicks - 2'500'000},
      {1483228800.0, 636'188'256'000'000'000LL},  // 2017-01-01
      {-62135596800.0, 0},                        // 0001-01-01
  };
  for (const auto& [seconds, ticks] : kCases) {
    EXPECT_EQ(TicksFromUnixSeconds(seconds), ticks) << seconds;
    EXPECT_DOUBLE_EQ(UnixSecondsFromTicks(ticks), seconds);
  }
  // Sub-second parts survive at present-day magnitudes.
  EXPECT_EQ(TicksFromUnixSeconds(1483228800.125), 636'188'256'001'250'000LL);
  // Near 1.48 billion a double has steps of about 0.00000024 seconds, a little over two ticks, so
  // not every tick survives. The fraction 0.125 is exact in binary.
  EXPECT_DOUBLE_EQ(UnixSecondsFromTicks(636'188'256'001'250'000LL), 1483228800.125);
  // Values outside the calendar are held at its ends; not-a-number reads as the epoch.
  EXPECT_EQ(TicksFromUnixSeconds(-1e300), 0);
  // The upper end is the last whole second, 3'155'378'975'990'000'000, and not kMaxTicks itself.
  EXPECT_EQ(TicksFromUnixSeconds(1e300), kMaxTicks - kMaxTicks % kTicksPerSecond);
  EXPECT_EQ(TicksFromUnixSeconds(-std::numeric_limits<double>::infinity()), 0);
  // Comparisons with not-a-number are false, so range checks alone cannot be relied on to catch
  // it.
  EXPECT_EQ(TicksFromUnixSeconds(std::nan("")), kUnixEpochTicks);
}

TEST(TicksTest, UniversalTimeZoneChangesNothing) {
  // "UTC0" is a complete POSIX zone rule and needs no zone file, so this test has no skip.
  ScopedTimeZone tz("UTC0");
  for (int64_t t : {int64_t{0}, kUnixEpochTicks, Ticks(2017, 1, 1), kMaxTicks}) {
    EXPECT_EQ(UtcToLocalTicks(t), t);
    EXPECT_EQ(LocalToUtcTicks(t), t);
  }
}

TEST(TicksTest, SeoulIsNineHoursAheadAndHadSummerTimeIn1988) {
  // An unknown zone name may silently act as UTC, which would look like wrong conversions, so the
  // test is skipped when the file is absent.
  if (!HasZoneInfo("Asia/Seoul")) GTEST_SKIP() << "no time zone data";
  ScopedTimeZone tz("Asia/Seoul");
  struct Case {
    int64_t utc;
    int64_t local;
  };
  // The second row crosses midnight, 15:00 plus nine hours being 00:00 on the next day, and the
  // third lands on a leap day.
  const Case kCases[] = {
      {Ticks(2017, 1, 1), Ticks(2017, 1, 1, 9)},
      {Ticks(2017, 11, 5, 15), Ticks(2017, 11, 6)},
      {Ticks(2024, 2, 28, 20), Ticks(2024, 2, 29, 5)},
      {Ticks(1988, 6, 1), Ticks(1988, 6, 1, 10)},  // summer time, UTC+10
      {Ticks(1988, 12, 1), Ticks(1988, 12, 1, 9)},
  };
  for (const auto& [utc, local] : kCases) {
    SCOPED_TRACE(FormatIsoDateTime(utc));
    EXPECT_EQ(UtcToLocalTicks(utc), local);
    EXPECT_EQ(LocalToUtcTicks(local), utc);
  }

  // Without clock changes every instant round-trips, sub-second ticks included.
  std::mt19937_64 rng(7);
  // Starting in 1990 keeps the 1988 summer time out, so nine hours holds throughout. The range
  // also runs past 2038, where a 32-bit time_t ends.
  std::uniform_int_distribution<int64_t> modern(Ticks(1990, 1, 1), Ticks(2200, 1, 1));
  for (int i = 0; i < 20'000; ++i) {
    const int64_t utc = modern(rng);
    ASSERT_EQ(UtcToLocalTicks(utc), utc + 9 * kHour);
    ASSERT_EQ(LocalToUtcTicks(utc + 9 * kHour), utc);
  }
}

TEST(TicksTest, ClockChangesResolveToOneInstant) {
  if (!HasZoneInfo("America/New_York")) GTEST_SKIP() << "no time zone data";
  ScopedTimeZone tz("America/New_York");
  // 02:30 on 2021-03-14 does not exist (02:00 -> 03:00): read with the winter offset.
  EXPECT_EQ(LocalToUtcTicks(Ticks(2021, 3, 14, 2, 30)), Ticks(2021, 3, 14, 7, 30));
  // 01:30 on 2021-11-07 happens twice: the second (standard time) one is taken.
  EXPECT_EQ(LocalToUtcTicks(Ticks(2021, 11, 7, 1, 30)), Ticks(2021, 11, 7, 6, 30));
  // 05:30 UTC is the first 01:30, still on summer time, yet reading 01:30 back gives 06:30 UTC.
  // Instants in the repeated hour therefore need not round-trip.
  EXPECT_EQ(UtcToLocalTicks(Ticks(2021, 11, 7, 5, 30)), Ticks(2021, 11, 7, 1, 30));
  EXPECT_EQ(UtcToLocalTicks(Ticks(2021, 7, 1, 12)), Ticks(2021, 7, 1, 8));
  EXPECT_EQ(LocalToUtcTicks(Ticks(2021, 7, 1, 8)), Ticks(2021, 7, 1, 12));
}

TEST(TicksTest, LocalConversionsAtTheEndsOfTheCalendarStayInIt) {
  // Kiritimati at UTC+14 and Pago Pago at UTC-11 push hard against the upper and lower ends of the
  // calendar.
  const std::vector<std::string> zones = {"UTC0", "Asia/Seoul", "America/New_York",
                                          "Pacific/Kiritimati", "Pacific/Pago_Pago"};
  const int64_t kEdges[] = {std::numeric_limits<int64_t>::min(),
                            -1,
                            0,
                            kHour,
                            Ticks(1, 6, 1),
                            Ticks(9999, 6, 1),
                            kMaxTicks - kHour,
                            kMaxTicks,
                            std::numeric_limits<int64_t>::max()};
  for (const std::string& zone : zones) {
    // "UTC0" is a rule and not a file name, so the file check must not apply to it. A missing zone
    // skips only its own round.
    if (zone != "UTC0" && !HasZoneInfo(zone)) continue;
    ScopedTimeZone tz(zone);
    for (int64_t t : kEdges) {
      SCOPED_TRACE(zone + " " + std::to_string(t));
      const int64_t local = UtcToLocalTicks(t);
      const int64_t utc = LocalToUtcTicks(t);
      EXPECT_GE(local, 0);
      EXPECT_LE(local, kMaxTicks);
      EXPECT_GE(utc, 0);
      EXPECT_LE(utc, kMaxTicks);
      // Offsets are under a day, so an instant moves less than a day (or is held at an end).
      if (t >= kTicksPerDay && t <= kMaxTicks - kTicksPerDay) {
        // The guard also keeps the subtraction in range: with t at the int64_t minimum, any local
        // value from 0 up would overflow it.
        EXPECT_LT(std::llabs(local - t), kTicksPerDay);
        EXPECT_LT(std::llabs(utc - t), kTicksPerDay);
      }
    }
  }
}

}  // namespace
}  // namespace fw::engine

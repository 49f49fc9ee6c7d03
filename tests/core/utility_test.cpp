/*
 * Pins the results of the Utility helpers for money and number texts, version numbers,
 * interpolation, time texts, MD5, markup, ping and rotation. Nearly every test is a table of
 * inputs and expected results run through one loop, with the input streamed into the failure
 * message so that the broken row can be told. The rows sit mostly at the borders where a format
 * changes, so moving a bound or turning a cut into a rounding breaks at least one of them.
 */
#include "core/utility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/ticks.h"

namespace fw {
namespace {

// The limits feed the ends of the tables. Negating kI64Min or kI32Min overflows in its own type,
// so those rows catch a formatter that flips the sign before it prints.
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// --- Money formats --------------------------------------------------------------------------------

struct SignedMoneyCase {
  int64_t value;
  bool withSymbol;
  const char* expected;
};

// Values below 100,000 keep all their digits with commas; from there on whole units are shown, cut
// and not rounded, so 999,999 gives 999K and not 1M. The suffixes for 10^15 and 10^18 differ only
// in case, q and Q. Negative rows stay in the comma form however large they are, and the symbol
// goes before the minus sign.
TEST(UtilityBeautyMoney, SignedLadder) {
  const std::vector<SignedMoneyCase> cases = {
      {0, false, "0"},
      {999, false, "999"},
      {1'000, false, "1,000"},
      {99'999, false, "99,999"},
      {100'000, false, "100K"},
      {999'999, false, "999K"},
      {1'000'000, false, "1M"},
      {1'234'567, false, "1M"},
      {999'999'999, false, "999M"},
      {1'000'000'000, false, "1B"},
      {12'345'678'901, false, "12B"},
      {1'000'000'000'000, false, "1T"},
      {1'000'000'000'000'000, false, "1q"},
      {999'999'999'999'999'999, false, "999q"},
      {1'500'000'000'000'000'000, false, "1Q"},
      {kI64Max, false, "9Q"},
      {-5, false, "-5"},
      {-1'234'567, false, "-1,234,567"},
      {kI64Min, false, "-9,223,372,036,854,775,808"},
      {5, true, "$5"},
      {100'000, true, "$100K"},
      {-5, true, "$-5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::BeautyMoney(c.value, c.withSymbol), c.expected) << c.value << " " << c.withSymbol;
  }
}

TEST(UtilityBeautyMoney, ThirtyTwoBitFormAlwaysHasSymbol) {
  // The braces fix the argument type, so the call takes the 32-bit overload, which has no flag to
  // leave the symbol out.
  EXPECT_EQ(Utility::BeautyMoney(int32_t{5}), "$5");
  EXPECT_EQ(Utility::BeautyMoney(int32_t{123'456}), "$123K");
  EXPECT_EQ(Utility::BeautyMoney(kI32Min), "$-2,147,483,648");
  // With an explicit flag a plain int takes the signed 64-bit form.
  EXPECT_EQ(Utility::BeautyMoney(99'999, false), "99,999");
}

// The unsigned form reaches twice as far as the signed one: kU64Max is about 18.4 * 10^18 and
// gives 18Q, where kI64Max stops at 9Q.
TEST(UtilityBeautyMoney, UnsignedLadder) {
  struct Case {
    uint64_t value;
    bool withSymbol;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, false, "0"},
      {99'999, false, "99,999"},
      {100'000, false, "100K"},
      {12'345'678'901, false, "12B"},
      {1'000'000'000'000'000, false, "1q"},
      {kU64Max, false, "18Q"},
      {5, true, "$5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::BeautyMoney(c.value, c.withSymbol), c.expected) << c.value;
  }
}

// The K starts at 1,000 here, so 12,345 gives 12K. No suffix above B is needed, because the
// largest 32-bit value, 2,147,483,647, is cut to 2B. Negative rows keep the comma form, as in
// BeautyMoney.
TEST(UtilityBeautyMoneyTiny, ThirtyTwoBitHasOnlyKMB) {
  struct Case {
    int32_t value;
    bool withSymbol;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, false, "0"},
      {999, false, "999"},
      {1'000, false, "1K"},
      {12'345, false, "12K"},
      {999'999, false, "999K"},
      {1'000'000, false, "1M"},
      {999'999'999, false, "999M"},
      {1'000'000'000, false, "1B"},
      {kI32Max, false, "2B"},
      {-5, false, "-5"},
      {-1'000, false, "-1,000"},
      {1'000, true, "$1K"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::BeautyMoneyTiny(c.value, c.withSymbol), c.expected) << c.value;
  }
  EXPECT_EQ(Utility::BeautyMoneyTiny(int32_t{999}), "999") << "withSymbol defaults to false";
}

// The two forms part between 1,000 and 99,999: the value 99,999 gives 99K here but 99,999 with its
// comma from BeautyMoney.
TEST(UtilityBeautyMoneyTiny, SixtyFourBitIsBeautyMoneyWithKFromThousand) {
  const std::vector<SignedMoneyCase> cases = {
      {999, false, "999"},
      {1'000, false, "1K"},
      {99'999, false, "99K"},
      {1'234'567, false, "1M"},
      {1'000'000'000'000, false, "1T"},
      {1'000'000'000'000'000, false, "1q"},
      {2'000'000'000'000'000'000, false, "2Q"},
      {-1'000, false, "-1,000"},
      {1'000, true, "$1K"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::BeautyMoneyTiny(c.value, c.withSymbol), c.expected) << c.value;
  }
  // Above the "K" bound of BeautyMoney both agree.
  for (int64_t v : {int64_t{100'000}, int64_t{5'555'555}, int64_t{7'000'000'000'000'000'000}}) {
    EXPECT_EQ(Utility::BeautyMoneyTiny(v, false), Utility::BeautyMoney(v, false)) << v;
  }
}

TEST(UtilityShortMoney, OneCutDecimal) {
  struct Case {
    uint64_t value;
    bool withSymbol;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, false, "0"},
      {999, false, "999"},
      {1'000, false, "1K"},
      {1'099, false, "1K"},
      {1'100, false, "1.1K"},
      {999'999, false, "999.9K"},
      {1'000'000, false, "1M"},
      {12'345'678, false, "12.3M"},
      {1'000'000'000, false, "1B"},
      {1'500'000'000'000, false, "1.5T"},
      {1'100'000'000'000'000, false, "1.1q"},
      {kU64Max, false, "18.4Q"},
      {1'100, true, "$1.1K"},
      {0, true, "$0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::ShortMoney(c.value, c.withSymbol), c.expected) << c.value;
  }
  EXPECT_EQ(Utility::ShortMoney(1'100), "1.1K") << "withSymbol defaults to false";
}

// The value is divided by the dice, one decimal is cut from the rest, and the suffix is chosen by
// the size of the undivided value. For 1,234 and 100 the quotient is 12 with 34 left, which makes
// 12.3, and 1,234 is in the thousands, so the text is 12.3K. For 999 and 10 it is 99.9 with no
// suffix.
TEST(UtilityPointNumber, QuotientFirstDecimalAndSuffixOfValue) {
  struct Case {
    uint64_t value;
    uint64_t dice;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {1'500, 1'000, "1.5K"},
      {1'050, 1'000, "1K"},
      {1'999, 1'000, "1.9K"},
      {12'345'678, 1'000'000, "12.3M"},
      {123'456, 1'000, "123.4K"},
      // The suffix follows the value, not the dice.
      {1'234, 100, "12.3K"},
      {1'500, 10, "150K"},
      {999, 10, "99.9"},
      // A dice below 10 has no tenths; a dice of 0 divides by 1.
      {7, 3, "2"},
      {5, 0, "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::PointNumber(c.value, c.dice), c.expected) << c.value << " / " << c.dice;
  }
}

TEST(UtilityCommaNumber, GroupsOfThreeWithSign) {
  struct Case {
    int64_t value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "0"},
      {999, "999"},
      {1'000, "1,000"},
      {123'456, "123,456"},
      {1'234'567, "1,234,567"},
      {-999, "-999"},
      {-1'234, "-1,234"},
      {-100'000, "-100,000"},
      {kI64Max, "9,223,372,036,854,775,807"},
      {kI64Min, "-9,223,372,036,854,775,808"},
  };
  // One row serves up to three overloads. The narrower and the unsigned one are called only when
  // the value fits them, since a cast that changed the number would no longer match the expected
  // text.
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::CommaNumber(c.value), c.expected) << c.value;
    if (c.value >= kI32Min && c.value <= kI32Max) {
      EXPECT_EQ(Utility::CommaNumber(static_cast<int32_t>(c.value)), c.expected) << c.value;
    }
    if (c.value >= 0) {
      EXPECT_EQ(Utility::CommaNumber(static_cast<uint64_t>(c.value)), c.expected) << c.value;
    }
  }
  // kU64Max does not fit the table's int64_t column, so the top of the unsigned overload is
  // checked on its own.
  EXPECT_EQ(Utility::CommaNumber(kI32Min), "-2,147,483,648");
  EXPECT_EQ(Utility::CommaNumber(kU64Max), "18,446,744,073,709,551,615");
}

// The value is cut down to a tenth of its unit, which is the precision ShortMoney shows. For 1,234
// the step is 100 and leaves 1,200; for 1,234,567 it is 100,000 and leaves 1,200,000. Values below
// 1,000 come back unchanged.
TEST(UtilityCutLeftMoney, CutsToShownPrecision) {
  struct Case {
    uint64_t value;
    uint64_t expected;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {999, 999},
      {1'000, 1'000},
      {1'099, 1'000},
      {1'234, 1'200},
      {999'999, 999'900},
      {1'234'567, 1'200'000},
      {1'987'654'321, 1'900'000'000},
      {1'500'000'000'123, 1'500'000'000'000},
      {1'234'567'890'123'456, 1'200'000'000'000'000},
      {kU64Max, 18'400'000'000'000'000'000ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::CutLeftMoney(c.value), c.expected) << c.value;
    // What is cut away is never shown by ShortMoney.
    EXPECT_EQ(Utility::ShortMoney(Utility::CutLeftMoney(c.value)), Utility::ShortMoney(c.value)) << c.value;
  }
}

// --- Numbers ----------------------------------------------------------------------------------------

TEST(UtilityGetVersionInt, PartsWeighedByThousands) {
  struct Case {
    const char* version;
    int32_t expected;
  };
  // Each further part multiplies the sum so far by 1,000, so 1.2.3 gives (1 * 1,000 + 2) * 1,000 +
  // 3 = 1,002,003. The weight of a part therefore depends on how many follow it: 2 gives 2 while
  // 1.0 gives 1,000. Results can be compared as versions only when both have the same number of
  // parts.
  const std::vector<Case> cases = {
      {"1.2.3", 1'002'003},
      {"1.0", 1'000},
      {"2", 2},
      {"0.9.12", 9'012},
      {"1.2.3.4", 1'002'003'004},
      {"10.20.30", 10'020'030},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::GetVersionInt(c.version), c.expected) << c.version;
}

// A part that is not a number counts as 0 but keeps its place, so the other parts keep their
// weights: 1.x.3 is 1,000,003. One sign is accepted and a negative part is subtracted, which makes
// 1.-1 into 1,000 - 1 = 999. Two signs in a row make the part malformed.
TEST(UtilityGetVersionInt, MalformedPartsCountAsZero) {
  struct Case {
    const char* version;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 0},
      {".", 0},
      {"1.x.3", 1'000'003},
      {"1..3", 1'000'003},
      {".5", 5},
      {"1.", 1'000},
      {"1.2b", 1'000},
      {"1.99999999999", 1'000},  // beyond 32 bits
      {" 1 . 2 ", 1'002},        // blanks around a part are allowed
      {"1.+2", 1'002},
      {"1.-1", 999},
      {"1.+-2", 1'000},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::GetVersionInt(c.version), c.expected) << '"' << c.version << '"';
}

TEST(UtilityGetVersionInt, SumWrapsInThirtyTwoBits) {
  // 5 * 10^9 does not fit; the game's 32-bit sum wraps to 5,000,000,000 - 2^32.
  EXPECT_EQ(Utility::GetVersionInt("5.0.0.0"), 705'032'704);
}

TEST(UtilityMyLerp, IntegerProductCutTowardZero) {
  struct Case {
    int64_t s, e;
    float step;
    int64_t expected;
  };
  // The rows follow s + (e - s) * step with the product cut before it is added. From 10^12 to 3 *
  // 10^12 at 0.25 the product is 5 * 10^11, giving 1.5 * 10^12. In the last row the result needs
  // the saturation, because casting 2^63 to int64_t is undefined in C++.
  const std::vector<Case> cases = {
      {0, 100, 0.5f, 50},
      {0, 100, 0.333f, 33},
      {100, 0, 0.5f, 50},
      {0, -100, 0.333f, -33},  // toward zero, not down to -34
      {0, 3, 0.5f, 1},
      {0, -3, 0.5f, -1},
      {10, 20, 0.0f, 10},
      {10, 20, 1.0f, 20},
      {1'000'000'000'000, 3'000'000'000'000, 0.25f, 1'500'000'000'000},
      {0, kI64Max, 1.0f, kI64Max},  // the product rounds up to 2^63 and saturates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utility::myLerp(c.s, c.e, c.step), c.expected) << c.s << " " << c.e << " " << c.step;
  }
}

TEST(UtilityMyLerp, Double) {
  EXPECT_DOUBLE_EQ(Utility::myLerp(0.0, 10.0, 0.25f), 2.5);
  EXPECT_DOUBLE_EQ(Utility::myLerp(1.0, 3.0, 0.5f), 2.0);
  EXPECT_DOUBLE_EQ(Utility::myLerp(-1.0, 1.0, 0.75f), 0.5);
  // Widened to double, 0.1f is about 0.1000000015. That is too far from 0.1 for EXPECT_DOUBLE_EQ,
  // so the expected value has to take the same path through float.
  EXPECT_DOUBLE_EQ(Utility::myLerp(0.0, 1.0, 0.1f), static_cast<double>(0.1f)) << "step stays a float";
}

// --- Time -------------------------------------------------------------------------------------------

TEST(UtilityCountdownText, WholeMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are cut to whole ones before they are split, so 1799.98 becomes 1799 = 29 * 60 + 59.
  // Minutes do not roll over into hours, which is why a full day reads 1440:00, and times below
  // zero show 0:00.
  for (const Case& c : {Case{0.5, "0:00"}, Case{9.99, "0:09"}, Case{59.5, "0:59"}, Case{59.9, "0:59"}, Case{60, "1:00"},
                        Case{65, "1:05"}, Case{600, "10:00"}, Case{1799.98, "29:59"}, Case{3599.9, "59:59"},
                        Case{3600, "60:00"}, Case{86'400, "1440:00"}, Case{0, "0:00"}, Case{-0.01, "0:00"},
                        Case{-3, "0:00"}})
    EXPECT_EQ(Utility::CountdownText(c.seconds), c.text) << c.seconds;
}

// The fraction is dropped first: 754.7 becomes 754 = 12 * 60 + 34. From 3,600 s on an hour part
// appears and the minutes are padded to two digits, as in 1:01:01 for 3,661. Hours do not roll
// over into days, so 90,000 s reads 25:00:00. Unlike CountdownText, a negative time is not held at
// zero.
TEST(UtilityBeautyTime, MinutesBelowAnHourElseHours) {
  struct Case {
    double seconds;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "0:00"},
      {5, "0:05"},
      {59.9, "0:59"},
      {60, "1:00"},
      {61, "1:01"},
      {754.7, "12:34"},
      {3'599.99, "59:59"},
      {3'600, "1:00:00"},
      {3'661, "1:01:01"},
      {86'399, "23:59:59"},
      {90'000, "25:00:00"},
      {-5, "0:-05"},  // signs as the number formats put them: minutes 0, seconds -5
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::BeautyTime(c.seconds), c.expected) << c.seconds;
}

TEST(UtilityTime, ToSecondsCountsFromUnixEpoch) {
  using engine::kTicksPerSecond;
  using engine::kUnixEpochTicks;
  EXPECT_DOUBLE_EQ(Utility::ToSeconds(kUnixEpochTicks), 0.0);
  // A second has ten million ticks, so 15,000,000 of them are 1.5 s.
  EXPECT_DOUBLE_EQ(Utility::ToSeconds(kUnixEpochTicks + 15'000'000), 1.5);
  EXPECT_DOUBLE_EQ(Utility::ToSeconds(kUnixEpochTicks + engine::kTicksPerDay), 86'400.0);
  EXPECT_DOUBLE_EQ(Utility::ToSeconds(kUnixEpochTicks - kTicksPerSecond), -1.0);
  // 0001-01-01 00:00 lies 62,135,596,800 seconds before the epoch.
  EXPECT_DOUBLE_EQ(Utility::ToSeconds(0), -62'135'596'800.0);
}

TEST(UtilityTime, GetTimeReadsTheSystemClock) {
  auto unixSeconds = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  // The call is bracketed by two readings of the same clock, so no fixed time is needed. This
  // relies on the clock not being set in between.
  const double before = unixSeconds();
  const double now = Utility::GetTime();
  const double after = unixSeconds();
  // A millisecond of slack for the different roundings of the two conversions.
  EXPECT_GE(now, before - 1e-3);
  EXPECT_LE(now, after + 1e-3);
}

// A part that is zero is left out, and the space belongs to the hours, so it stays in 2Hour
// Before. Only a span of exactly 0 gets Now; 30 seconds or a single tick have neither hours nor
// minutes and leave the bare word Before. In a negative span both parts carry the sign.
TEST(UtilityToPrettyFormat, DaysOrHoursAndMinutes) {
  constexpr int64_t kMinute = 60 * engine::kTicksPerSecond;
  constexpr int64_t kHour = 60 * kMinute;
  constexpr int64_t kDay = engine::kTicksPerDay;
  struct Case {
    int64_t span;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "NowBefore"},
      {2 * kHour + 5 * kMinute, "2Hour 5MinuteBefore"},
      {2 * kHour, "2Hour Before"},
      {5 * kMinute, "5MinuteBefore"},
      {23 * kHour + 59 * kMinute + 59 * engine::kTicksPerSecond, "23Hour 59MinuteBefore"},
      {30 * engine::kTicksPerSecond, "Before"},  // neither hours nor minutes
      {1, "Before"},
      {kDay, "1DayBefore"},
      {3 * kDay + 5 * kHour + 7 * kMinute, "3DayBefore"},  // days alone, hours and minutes dropped
      {-(2 * kHour + 5 * kMinute), "-2Hour -5MinuteBefore"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::ToPrettyFormat(c.span), c.expected) << c.span;
}

// --- Text and misc ----------------------------------------------------------------------------------

TEST(UtilityMD5, RfcTestSuite) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The longer rows need more than one 64-byte block. The 62 characters fit in one, but with the
  // padding byte and the 8-byte length they come to 71.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::MD5(c.input), c.digest) << '"' << c.input << '"';
}

// MD5 appends one marker byte and an 8-byte length and fills up to a multiple of 64. So 55 bytes
// just fit one block (55 + 1 + 8 = 64) and 56 need a second; likewise 119 fill two blocks and 120
// need a third.
TEST(UtilityMD5, PaddingBoundariesAndBinaryBytes) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // All byte values, including zero and those above 127, so the digest must go by the string's
  // length and not stop at a zero byte.
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  const std::vector<Case> cases = {
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
      {std::string(1'000'000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
      {std::string("\x00\xff\x00", 3), "b2b237a1bbd9c57b93b952c24e7936a8"},
      {allBytes, "e2c865db4162bed963bfaa9ef6ac18f0"},
  };
  // The message gives the size, as printing the input would put a million characters or raw bytes
  // into the log.
  for (const auto& c : cases) EXPECT_EQ(Utility::MD5(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(UtilityEscapeMarkupSymbols, ReplacesTheFiveTags) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only exact lower-case opening tags change, and just their brackets, from square to round.
  // Closing tags, other tags and upper case stay as they are. In [[b]] the inner tag is replaced
  // and the outer pair is kept.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"[b]bold[/b]", "(b)bold[/b]"},
      {"[i][u][s][sup]", "(i)(u)(s)(sup)"},
      {"[b][b]", "(b)(b)"},
      {"[[b]]", "[(b)]"},
      {"[B] [sub] [FF0000]", "[B] [sub] [FF0000]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::EscapeMarkupSymbols(c.text), c.expected) << c.text;
}

TEST(UtilityPingQuality, Bands) {
  struct Case {
    int32_t ping;
    int32_t expected;
  };
  // Both sides of the two borders are tried: 99 and 100, then 199 and 200. A negative ping falls
  // into the best band, 3.
  const std::vector<Case> cases = {{-1, 3}, {0, 3}, {99, 3}, {100, 2}, {199, 2}, {200, 1}, {kI32Max, 1}};
  for (const auto& c : cases) EXPECT_EQ(Utility::getPingQuality(c.ping), c.expected) << c.ping;
}

TEST(UtilityRotateVector2D, TurnsAboutOrigin) {
  struct Case {
    engine::Vec2 point, origin;
    float angle;
    engine::Vec2 expected;
  };
  // Angles are in degrees, and a positive one turns the x axis toward the y axis. The point is
  // taken relative to the origin and moved back afterwards: (2, 1) about (1, 1) is the offset (1,
  // 0), which turns by 90 into (0, 1) and lands on (1, 2).
  const std::vector<Case> cases = {
      {{1, 0}, {0, 0}, 90, {0, 1}},
      {{1, 0}, {0, 0}, 180, {-1, 0}},
      {{1, 0}, {0, 0}, -90, {0, -1}},
      {{2, 1}, {1, 1}, 90, {1, 2}},
      {{2, 1}, {1, 1}, 360, {2, 1}},
      {{3, 4}, {0, 0}, 0, {3, 4}},
      {{1, 1}, {0, 0}, 45, {0, 1.41421356f}},
      {{5, 5}, {5, 5}, 123, {5, 5}},
  };
  for (const auto& c : cases) {
    const engine::Vec2 r = Utility::RotateVector2D(c.point, c.origin, c.angle);
    // A right angle in radians has no exact floating-point value, so results such as the 0 of a
    // quarter turn are compared with a tolerance.
    EXPECT_NEAR(r.x, c.expected.x, 1e-5) << c.angle;
    EXPECT_NEAR(r.y, c.expected.y, 1e-5) << c.angle;
  }
}

}  // namespace
}  // namespace fw

/*
 * Drives CallUtility with a function name and text arguments, the way a caller without typed
 * values would, and checks the text that comes back. One table holds calls that must succeed with
 * an exact result, the other holds calls that must fail with a telling error and leave the output
 * alone. The clock reading has its own test because its value changes from run to run.
 */
#include "app/utility_calls.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace fw::app {
namespace {

// One call that must succeed, with the exact text it prints.
struct CallCase {
  std::string function;
  std::vector<std::string> args;
  std::string expected;
};

TEST(UtilityCalls, PrintsResults) {
  // Some results worked out: version 1.2.3 is 1 * 1000000 + 2 * 1000 + 3 = 1002003; 3661 seconds
  // are 1 hour, 1 minute and 1 second; 7500 seconds are 2 hours and 5 minutes. Turning (2,1) by
  // 180 degrees about (1,1) gives (0,1). The two MD5 arguments are joined by a space, so the
  // digest is that of "message digest". The largest unsigned 64-bit value is cut, not rounded: 18Q
  // in one form, 18.4Q in the other.
  const std::vector<CallCase> cases = {
      // Overloads of BeautyMoney by arity and value.
      {"Utility.BeautyMoney", {"5"}, "$5"},
      {"Utility.BeautyMoney", {"100000", "false"}, "100K"},
      {"Utility.BeautyMoney", {"-5", "true"}, "$-5"},
      {"Utility.BeautyMoney", {"5000000000", "false"}, "5B"},
      {"Utility.BeautyMoney", {"18446744073709551615", "false"}, "18Q"},
      {"Utility.BeautyMoneyTiny", {"1000"}, "1K"},
      {"Utility.BeautyMoneyTiny", {"999", "true"}, "$999"},
      {"Utility.BeautyMoneyTiny", {"3000000000000", "false"}, "3T"},
      {"Utility.ShortMoney", {"1100"}, "1.1K"},
      {"Utility.ShortMoney", {"18446744073709551615", "false"}, "18.4Q"},
      {"Utility.PointNumber", {"1500", "1000"}, "1.5K"},
      {"Utility.CommaNumber", {"-1234"}, "-1,234"},
      {"Utility.CommaNumber", {"-9223372036854775808"}, "-9,223,372,036,854,775,808"},
      {"Utility.CommaNumber", {"18446744073709551615"}, "18,446,744,073,709,551,615"},
      {"Utility.CutLeftMoney", {"1234567"}, "1200000"},
      {"Utility.GetVersionInt", {"1.2.3"}, "1002003"},
      {"Utility.GetVersionInt", {}, "0"},
      // myLerp: integers pick the 64-bit form (cut toward zero), anything else the double form.
      {"Utility.myLerp", {"0", "-3", "0.5"}, "-1"},
      {"Utility.myLerp", {"0.0", "-3", "0.5"}, "-1.5"},
      {"Utility.BeautyTime", {"3661"}, "1:01:01"},
      {"Utility.ToSeconds", {"1970-01-02T00:00:00"}, "86400"},
      {"Utility.ToSeconds", {"2024-01-01T00:00:00"}, "1704067200"},
      {"Utility.ToPrettyFormat", {"7500"}, "2Hour 5MinuteBefore"},
      {"Utility.ToPrettyFormat", {"0"}, "NowBefore"},
      {"Utility.MD5", {"abc"}, "900150983cd24fb0d6963f7d28e17f72"},
      {"Utility.MD5", {"message", "digest"}, "f96b697d7cb7938d525a2f31aaf161d0"},
      {"Utility.MD5", {}, "d41d8cd98f00b204e9800998ecf8427e"},
      {"Utility.EscapeMarkupSymbols", {"[b]x", "[sup]"}, "(b)x (sup)"},
      {"Utility.getPingQuality", {"150"}, "2"},
      {"Utility.RotateVector2D", {"2,1", "1,1", "180"}, "0,1"},
      {"Utility.RotateVector2D", {"0.5,0", "0,0", "0"}, "0.5,0"},
  };
  for (const auto& c : cases) {
    std::string out, error;
    // The error text is printed on failure, so a refused call tells its reason along with the
    // function's name.
    EXPECT_TRUE(CallUtility(c.function, c.args, out, error)) << c.function << ": " << error;
    EXPECT_EQ(out, c.expected) << c.function;
  }
}

TEST(UtilityCalls, GetTimePrintsANumber) {
  std::string out, error;
  ASSERT_TRUE(CallUtility("Utility.GetTime", {}, out, error)) << error;
  double seconds = 0;
  // from_chars stops at the first character it cannot use, so the end pointer must reach the end
  // of the text to prove that all of it is a number.
  const auto [ptr, ec] = std::from_chars(out.data(), out.data() + out.size(), seconds);
  EXPECT_TRUE(ec == std::errc() && ptr == out.data() + out.size()) << out;
  EXPECT_GT(seconds, 1.5e9) << out;  // later than 2017
}

struct BadCase {
  std::string function;
  std::vector<std::string> args;
  std::string errorPart;  // the error text must name the problem
};

TEST(UtilityCalls, RejectsBadCallsWithAReason) {
  // The argument count picks the accepted range: 5000000000 alone is beyond the 32-bit form of
  // BeautyMoney, though the same number followed by "false" succeeds in the table above.
  const std::vector<BadCase> cases = {
      {"Utility.Nope", {}, "unknown function"},
      {"BeautyMoney", {"5"}, "not a Utility function"},
      {"Utility.BeautyMoney", {}, "got 0 arguments"},
      {"Utility.BeautyMoney", {"1", "true", "x"}, "got 3 arguments"},
      {"Utility.BeautyMoney", {"abc"}, "not an integer"},
      {"Utility.BeautyMoney", {"5000000000"}, "out of the 32-bit range"},
      {"Utility.BeautyMoney", {"5", "maybe"}, "not true or false"},
      {"Utility.BeautyMoney", {"99999999999999999999", "false"}, "out of the 64-bit range"},
      {"Utility.ShortMoney", {"-1"}, "out of the unsigned 64-bit range"},
      {"Utility.ShortMoney", {"1.5"}, "not an integer"},
      {"Utility.PointNumber", {"1", "0"}, "dice must not be 0"},
      {"Utility.myLerp", {"0", "1", "half"}, "not a number"},
      {"Utility.BeautyTime", {"nan"}, "not a finite number"},
      {"Utility.ToSeconds", {"2024-13-01T00:00:00"}, "not a date-time"},
      {"Utility.ToSeconds", {"yesterday"}, "not a date-time"},
      {"Utility.ToPrettyFormat", {"1e300"}, "out of the time span range"},
      {"Utility.getPingQuality", {"fast"}, "not an integer"},
      {"Utility.RotateVector2D", {"1", "0,0", "90"}, "not a point"},
      {"Utility.RotateVector2D", {"1,y", "0,0", "90"}, "point y"},
      {"Utility.GetTime", {"now"}, "got 1 argument"},
  };
  for (const auto& c : cases) {
    // The marker text shows that a failed call does not write to the output, not even to clear it.
    std::string out = "untouched", error;
    EXPECT_FALSE(CallUtility(c.function, c.args, out, error)) << c.function;
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.function << ": " << error;
    EXPECT_EQ(out, "untouched") << c.function;
  }
}

}  // namespace
}  // namespace fw::app

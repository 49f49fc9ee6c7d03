/*
 * Calls the Utility helpers by name with arguments given as text, and returns the result as text.
 * CallUtility finds the handler in a fixed table; the handler checks the argument count, parses
 * each argument, picks the overload that fits and formats the result. Parsers write the reason for
 * a failure into `error` and return an empty optional, handlers then return false, and CallUtility
 * puts the function's name in front. Apart from the constant table, no state is kept between
 * calls.
 */
#include "app/utility_calls.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/ticks.h"
#include "core/utility.h"
#include "engine/math_types.h"

namespace fw::app {
namespace {

using Args = std::vector<std::string>;

// One callable helper: checks its arguments, fills out or error.
using Handler = bool (*)(const Args& args, std::string& out, std::string& error);

// Returns false so that a handler can set its message and leave in one statement.
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Texts are joined by appending: g++ 12 reports false -Wrestrict warnings on `"literal" + string`
// at -O3.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// "WHAT "TEXT" ISSUE", e.g. value "abc" is not an integer.
std::string Problem(std::string_view what, std::string_view text, std::string_view issue) {
  return Cat({what, " \"", text, "\" ", issue});
}

// A leading "+" is accepted as well as "-"; the whole text must be the number.
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
  // from_chars does not accept a "+", so it is dropped here. "+-5" keeps its plus and is refused
  // instead of being read as -5, and a lone "+" fails too.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "12x" converts to 12 without an error, but the pointer stops at the
  // "x".
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the text is an integer at all (any size), to tell "not a number" from "out of range".
bool LooksInteger(std::string_view text) {
  // A minus passes even when the wanted type is unsigned, so that "-1" is reported as out of range
  // and not as something other than an integer.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Parses first and looks for the reason only on failure. As an unsigned 64-bit value, "-1" gives
// "is out of the unsigned 64-bit range", while "1.5" gives "is not an integer". `range` is just
// the wording for the message; T sets the real limits.
template <class T>
std::optional<T> IntegerArg(const std::string& text, std::string_view what, std::string_view range,
                            std::string& error) {
  if (auto v = ParseInteger<T>(text)) return v;
  if (LooksInteger(text)) {
    error = Problem(what, text, Cat({"is out of the ", range, " range"}));
  } else {
    error = Problem(what, text, "is not an integer");
  }
  return std::nullopt;
}

// Tells three failures apart: a number too large or small for T, text that is not wholly a number,
// and an infinity or NaN. T matters: "1e300" is fine as a double and out of range as a float.
template <class T>
std::optional<T> FloatingArg(const std::string& text, std::string_view what, std::string& error) {
  std::string_view t = text;
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  T value{};
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The end check keeps "1e999x" out of this branch; it falls through and is reported as not a
  // number.
  if (!t.empty() && ec == std::errc::result_out_of_range && ptr == t.data() + t.size()) {
    error = Problem(what, text, "is out of range");
    return std::nullopt;
  }
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
    error = Problem(what, text, "is not a number");
    return std::nullopt;
  }
  // from_chars reads "inf" and "nan" without an error, so they have to be refused separately.
  if (!std::isfinite(value)) {
    error = Problem(what, text, "is not a finite number");
    return std::nullopt;
  }
  return value;
}

std::optional<bool> BoolArg(const std::string& text, std::string_view what, std::string& error) {
  if (text == "true") return true;
  if (text == "false") return false;
  error = Problem(what, text, "is not true or false");
  return std::nullopt;
}

// Splits at the first comma, so "1,2,3" fails on a y of "2,3". Spaces are not skipped either: "1,
// 2" is refused. Errors name the coordinate, such as "point y".
std::optional<engine::Vec2> PointArg(const std::string& text, std::string_view what, std::string& error) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) {
    error = Problem(what, text, "is not a point x,y");
    return std::nullopt;
  }
  auto x = FloatingArg<float>(text.substr(0, comma), std::string(what) + " x", error);
  if (!x) return std::nullopt;
  auto y = FloatingArg<float>(text.substr(comma + 1), std::string(what) + " y", error);
  if (!y) return std::nullopt;
  return engine::Vec2{*x, *y};
}

// Both bounds are inclusive. `usage` is only put into the message: one argument for PointNumber
// gives "takes VALUE DICE, got 1 argument".
bool Arity(const Args& args, size_t min, size_t max, std::string_view usage, std::string& error) {
  if (args.size() >= min && args.size() <= max) return true;
  error = Cat({"takes ", usage, ", got ", std::to_string(args.size()), " argument", args.size() == 1 ? "" : "s"});
  return false;
}

// Puts free text back together with one space between the arguments; no arguments give an empty
// text.
std::string JoinedText(const Args& args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text += args[i];
  }
  return text;
}

// Without a precision, to_chars writes the shortest text that reads back as the same T. So a float
// must be passed as a float: 0.1f gives "0.1", but widened to double it would show extra digits.
template <class T>
std::string FloatText(T value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 64 bytes hold any shortest form
  return std::string(buf, end);
}

// The optional trailing withSymbol flag (false when absent).
std::optional<bool> SymbolArg(const Args& args, size_t index, std::string& error) {
  // An engaged false means the flag is absent; an empty optional means a bad flag. Callers must
  // test the optional before they use its value.
  if (args.size() <= index) return false;
  return BoolArg(args[index], "withSymbol", error);
}

// --- Handlers -----------------------------------------------------------------------------------

bool BeautyMoney(const Args& args, std::string& out, std::string& error) {
  // The argument count selects the overload: a lone value goes to the 32-bit form, and a value
  // with a flag to a 64-bit one. So "3000000000" alone is out of range, while "3000000000 false"
  // works.
  if (!Arity(args, 1, 2, "VALUE [WITHSYMBOL]", error)) return false;
  if (args.size() == 1) {
    auto v = IntegerArg<int32_t>(args[0], "value", "32-bit", error);
    if (!v) return false;
    out = Utility::BeautyMoney(*v);
    return true;
  }
  auto symbol = BoolArg(args[1], "withSymbol", error);
  if (!symbol) return false;
  // Signed is tried first, and values above its maximum, from 9223372036854775808 on, go to the
  // unsigned overload. Text that fits neither gets its error from the second attempt.
  if (auto v = ParseInteger<int64_t>(args[0])) {
    out = Utility::BeautyMoney(*v, *symbol);
    return true;
  }
  auto u = IntegerArg<uint64_t>(args[0], "value", "64-bit", error);
  if (!u) return false;
  out = Utility::BeautyMoney(*u, *symbol);
  return true;
}

bool BeautyMoneyTiny(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 2, "VALUE [WITHSYMBOL]", error)) return false;
  auto symbol = SymbolArg(args, 1, error);
  if (!symbol) return false;
  // Uses the 32-bit overload whenever the value fits, and the signed 64-bit one otherwise; there
  // is no unsigned attempt, so 9223372036854775808 is an error.
  if (auto v = ParseInteger<int32_t>(args[0])) {
    out = Utility::BeautyMoneyTiny(*v, *symbol);
    return true;
  }
  auto v = IntegerArg<int64_t>(args[0], "value", "signed 64-bit", error);
  if (!v) return false;
  out = Utility::BeautyMoneyTiny(*v, *symbol);
  return true;
}

bool ShortMoney(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 2, "VALUE [WITHSYMBOL]", error)) return false;
  auto v = IntegerArg<uint64_t>(args[0], "value", "unsigned 64-bit", error);
  if (!v) return false;
  auto symbol = SymbolArg(args, 1, error);
  if (!symbol) return false;
  out = Utility::ShortMoney(*v, *symbol);
  return true;
}

bool PointNumber(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 2, 2, "VALUE DICE", error)) return false;
  auto v = IntegerArg<uint64_t>(args[0], "value", "unsigned 64-bit", error);
  if (!v) return false;
  auto dice = IntegerArg<uint64_t>(args[1], "dice", "unsigned 64-bit", error);
  if (!dice) return false;
  // Stops a zero here, before PointNumber is called with it.
  if (*dice == 0) return Fail(error, "dice must not be 0");
  out = Utility::PointNumber(*v, *dice);
  return true;
}

bool CommaNumber(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "VALUE", error)) return false;
  // Takes the first type that holds the value: 5 goes to the 32-bit overload, 3000000000 to the
  // signed 64-bit one and 10000000000000000000 to the unsigned one. Only the last attempt writes
  // an error, hence its wording "64-bit".
  if (auto v = ParseInteger<int32_t>(args[0])) {
    out = Utility::CommaNumber(*v);
  } else if (auto w = ParseInteger<int64_t>(args[0])) {
    out = Utility::CommaNumber(*w);
  } else {
    auto u = IntegerArg<uint64_t>(args[0], "value", "64-bit", error);
    if (!u) return false;
    out = Utility::CommaNumber(*u);
  }
  return true;
}

bool CutLeftMoney(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "VALUE", error)) return false;
  auto v = IntegerArg<uint64_t>(args[0], "value", "unsigned 64-bit", error);
  if (!v) return false;
  out = std::to_string(Utility::CutLeftMoney(*v));
  return true;
}

// Has no count check, as the arguments are one text that may contain spaces; with none, the helper
// receives an empty text.
bool GetVersionInt(const Args& args, std::string& out, std::string&) {
  out = std::to_string(Utility::GetVersionInt(JoinedText(args)));
  return true;
}

bool MyLerp(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 3, 3, "S E STEP", error)) return false;
  auto step = FloatingArg<float>(args[2], "step", error);
  if (!step) return false;
  auto si = ParseInteger<int64_t>(args[0]);
  auto ei = ParseInteger<int64_t>(args[1]);
  // The integer overload needs both ends to be integers: "1 2 0.5" uses it, while "1 2.0 0.5" goes
  // to the double one. An integer too big for 64 bits also ends up there, and may lose digits.
  if (si && ei) {
    out = std::to_string(Utility::myLerp(*si, *ei, *step));
    return true;
  }
  auto s = FloatingArg<double>(args[0], "s", error);
  if (!s) return false;
  auto e = FloatingArg<double>(args[1], "e", error);
  if (!e) return false;
  out = FloatText(Utility::myLerp(*s, *e, *step));
  return true;
}

bool BeautyTime(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "SECONDS", error)) return false;
  auto seconds = FloatingArg<double>(args[0], "seconds", error);
  if (!seconds) return false;
  out = Utility::BeautyTime(*seconds);
  return true;
}

bool ToSeconds(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "YYYY-MM-DDTHH:MM:SS", error)) return false;
  auto ticks = engine::ParseIsoDateTime(args[0]);
  if (!ticks) return Fail(error, Problem("time", args[0], "is not a date-time YYYY-MM-DDTHH:MM:SS"));
  out = FloatText(Utility::ToSeconds(*ticks));
  return true;
}

bool GetTime(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 0, 0, "no arguments", error)) return false;
  out = FloatText(Utility::GetTime());
  return true;
}

bool ToPrettyFormat(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "SECONDS", error)) return false;
  auto seconds = FloatingArg<double>(args[0], "seconds", error);
  if (!seconds) return false;
  // Rounded and not cut off, because a decimal fraction is often slightly off in binary and
  // truncation could lose a tick.
  const double ticks = std::round(*seconds * static_cast<double>(engine::kTicksPerSecond));
  // 2^63 bounds the tick count of a span.
  constexpr double kTwo63 = 9223372036854775808.0;
  // Must come before the cast, since converting a double outside the range of int64_t is undefined
  // behaviour. The product may have overflowed to infinity, which is refused here too. Both bounds
  // are exclusive, so exactly -2^63 is turned down although it would fit.
  if (!(ticks > -kTwo63 && ticks < kTwo63)) {
    return Fail(error, Problem("seconds", args[0], "is out of the time span range"));
  }
  out = Utility::ToPrettyFormat(static_cast<int64_t>(ticks));
  return true;
}

bool MD5(const Args& args, std::string& out, std::string&) {
  out = Utility::MD5(JoinedText(args));
  return true;
}

bool EscapeMarkupSymbols(const Args& args, std::string& out, std::string&) {
  out = Utility::EscapeMarkupSymbols(JoinedText(args));
  return true;
}

bool GetPingQuality(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 1, 1, "PING", error)) return false;
  auto ping = IntegerArg<int32_t>(args[0], "ping", "32-bit", error);
  if (!ping) return false;
  out = std::to_string(Utility::getPingQuality(*ping));
  return true;
}

// Arguments are checked from left to right and the first bad one is reported. The result has the
// same "x,y" form that PointArg reads, so a finite one can be passed in again as a point.
bool RotateVector2D(const Args& args, std::string& out, std::string& error) {
  if (!Arity(args, 3, 3, "X,Y X,Y ANGLE", error)) return false;
  auto point = PointArg(args[0], "point", error);
  if (!point) return false;
  auto origin = PointArg(args[1], "origin", error);
  if (!origin) return false;
  auto angle = FloatingArg<float>(args[2], "angle", error);
  if (!angle) return false;
  const engine::Vec2 turned = Utility::RotateVector2D(*point, *origin, *angle);
  out = Cat({FloatText(turned.x), ",", FloatText(turned.y)});
  return true;
}

// The keys are the names callers write after "Utility.", matched with case: "myLerp" is found,
// "MyLerp" is not. They are views of string literals, which last for the whole run. A new helper
// needs a handler above and an entry here.
const std::map<std::string_view, Handler>& Handlers() {
  static const std::map<std::string_view, Handler> handlers{
      {"BeautyMoney", &BeautyMoney},
      {"BeautyMoneyTiny", &BeautyMoneyTiny},
      {"ShortMoney", &ShortMoney},
      {"PointNumber", &PointNumber},
      {"CommaNumber", &CommaNumber},
      {"CutLeftMoney", &CutLeftMoney},
      {"GetVersionInt", &GetVersionInt},
      {"myLerp", &MyLerp},
      {"BeautyTime", &BeautyTime},
      {"ToSeconds", &ToSeconds},
      {"GetTime", &GetTime},
      {"ToPrettyFormat", &ToPrettyFormat},
      {"MD5", &MD5},
      {"EscapeMarkupSymbols", &EscapeMarkupSymbols},
      {"getPingQuality", &GetPingQuality},
      {"RotateVector2D", &RotateVector2D},
  };
  return handlers;
}

}  // namespace

// Returns true with `out` set, or false with `error` set, and leaves the other one untouched. The
// "Utility." prefix is required: "MD5" alone is refused, "Utility.MD5" is looked up as "MD5".
bool CallUtility(const std::string& function, const std::vector<std::string>& args, std::string& out,
                 std::string& error) {
  constexpr std::string_view kPrefix = "Utility.";
  const std::string_view name(function);
  if (name.substr(0, kPrefix.size()) != kPrefix) {
    error = Cat({"not a Utility function: ", function});
    return false;
  }
  const auto& handlers = Handlers();
  const auto it = handlers.find(name.substr(kPrefix.size()));
  if (it == handlers.end()) {
    error = Cat({"unknown function ", function});
    return false;
  }
  try {
    // The handler writes into locals, so a handler that fails halfway leaves nothing in the
    // caller's `out`.
    std::string result;
    std::string problem;
    if (!it->second(args, result, problem)) {
      error = Cat({function, ": ", problem});
      return false;
    }
    out = std::move(result);
    return true;
  } catch (const std::exception& e) {
    // An exception from a helper becomes an ordinary error with the function's name, so one
    // failing call does not end the caller's run.
    error = Cat({function, ": ", e.what()});
    return false;
  }
}

}  // namespace fw::app

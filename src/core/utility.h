#pragma once
// Utility: the game's static helpers for money, number, time and text formats.
//
// Every gold and leaf amount on screen goes through BeautyMoney, BeautyMoneyTiny or ShortMoney,
// which shorten large numbers with the suffix ladder K, M, B, T, q, Q (10^3 .. 10^18). All texts
// are plain: "," between digit groups, "." as decimal point, no locale involved.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/math_types.h"
#include "engine/object.h"

namespace fw {

struct Utility {
  // --- Money formats ------------------------------------------------------------------------
  // With withSymbol true the text gets "$" in front.

  // Shown whole below 100,000 (negative values too); above, the quotient with group separators and
  // the suffix of the first ladder step reached: 100,000 -> "100K", 1,234,567 -> "1M".
  static std::string BeautyMoney(int64_t value, bool withSymbol);
  // The 32-bit form always puts the "$" in front.
  static std::string BeautyMoney(int32_t value);
  // Same as the 64-bit form; exists so that a plain int with a flag is not ambiguous between the
  // signed and unsigned 64-bit forms.
  static std::string BeautyMoney(int32_t value, bool withSymbol) {
    return BeautyMoney(static_cast<int64_t>(value), withSymbol);
  }
  static std::string BeautyMoney(uint64_t value, bool withSymbol);

  // "K" from 1,000; only "K", "M" and "B" (a 32-bit value cannot reach "T").
  static std::string BeautyMoneyTiny(int32_t value, bool withSymbol = false);
  // As BeautyMoney with the whole ladder, but with the "K" bound at 1,000.
  static std::string BeautyMoneyTiny(int64_t value, bool withSymbol = false);

  // One cut decimal where it is at least 1 (PointNumber), no group separators; "K" from 1,000.
  static std::string ShortMoney(uint64_t value, bool withSymbol = false);

  // value / dice in plain digits, then "." and the first decimal of the remainder (cut, never
  // rounded) when that digit is not 0, then the suffix of the ladder step that value itself
  // reaches. PointNumber(1500, 1000) -> "1.5K". A dice below 10 has no first decimal to show; a
  // dice of 0 is taken as 1.
  static std::string PointNumber(uint64_t value, uint64_t dice);

  // The value with "," between groups of three digits: -1234 -> "-1,234".
  static std::string CommaNumber(int32_t value);
  static std::string CommaNumber(int64_t value);
  static std::string CommaNumber(uint64_t value);

  // The value cut down to the precision ShortMoney shows (1,234,567 -> 1,200,000); below 1,000
  // unchanged.
  static uint64_t CutLeftMoney(uint64_t value);

  // --- Numbers --------------------------------------------------------------------------------

  // Splits at "." and weighs the parts by powers of 1,000 from the right: "1.2.3" -> 1,002,003.
  // A part that is not a whole 32-bit number (empty, letters, out of range) counts as 0, so a
  // malformed version text never fails; the sum wraps around in 32 bits like the game's integer
  // arithmetic. Surrounding blanks and a sign are accepted in a part ("1. 2" -> 1,002).
  static int32_t GetVersionInt(std::string_view version);

  // s + (e - s) * step with the product taken in double precision and cut toward zero. Products
  // outside the 64-bit range saturate; NaN counts as 0.
  static int64_t myLerp(int64_t s, int64_t e, float step);
  static double myLerp(double s, double e, float step);

  // --- Time -----------------------------------------------------------------------------------

  // Seconds cut to a whole number; "m:ss" below one hour, "h:mm:ss" from one hour on.
  static std::string BeautyTime(double seconds);
  // A count-down in whole minutes and seconds: "0:ss" below one minute, "m:ss" from one minute on
  // (minutes unbounded); a time at or below zero reads "0:00".
  static std::string CountdownText(double seconds);

  // Seconds from 1970-01-01 00:00 UTC to the given time, a tick count (100-ns intervals since
  // 0001-01-01 00:00) read as universal time.
  static double ToSeconds(int64_t utcTicks);
  // ToSeconds of the current universal time of the system clock.
  static double GetTime();

  // A time span given as a tick count (the span's 100-ns intervals): "NowBefore" for zero; whole
  // days and "Day" from one day on; else hours with "Hour" and a blank when the hours are not 0,
  // then minutes with "Minute" when they are not 0; then "Before". 2 h 5 min -> "2Hour 5MinuteBefore".
  static std::string ToPrettyFormat(int64_t spanTicks);

  // --- Text and misc --------------------------------------------------------------------------

  // MD5 digest of the bytes as 32 lower-case hexadecimal digits.
  static std::string MD5(std::string_view bytes);

  // Defuses the UI markup tags "[b]", "[i]", "[u]", "[s]", "[sup]" into "(b)" .. "(sup)", replaced
  // in that order.
  static std::string EscapeMarkupSymbols(std::string_view text);

  // 3 below 100 ms, 2 below 200 ms, else 1.
  static int32_t getPingQuality(int32_t ping);

  // The point turned about origin by angle degrees (counter-clockwise for a positive angle, y up).
  static engine::Vec2 RotateVector2D(engine::Vec2 point, engine::Vec2 origin, float angle);

  // --- Scene-object helpers ---------------------------------------------------------------------
  // Switches the component's object on or off (children follow).
  static void SetActive(engine::Component* component, bool active);
  // Switches through the UI toolkit's activation, which also brings the widgets up to date.
  static void SetActiveUI(engine::GameObject* object, bool active);
  static void SetActiveUI(engine::Component* component, bool active);
  // The component exists, is enabled and its object is active in the hierarchy.
  static bool IsActive(const engine::Component* component);
  // Every UI tweener on the object, then every one on it and its children: enabled, reset to its
  // beginning and played forward.
  static void PlayTweens(engine::GameObject* object);
  // Destroys every UI tweener on the component's object.
  static void RemoveTweens(engine::Component* component);
  // Depth-first search by name: the object itself first, then each child with its subtree.
  static engine::GameObject* Search(engine::GameObject* object, const std::string& name);
  static engine::GameObject* Get(engine::GameObject* object, const std::string& name);
  static engine::GameObject* Get(engine::Component* component, const std::string& name);
  // The system clipboard's text.
  static std::string Clipboard();
  static void SetClipboard(const std::string& text);
};

}  // namespace fw

#pragma once
// The driver's `call Utility.NAME ARG...`: runs one pure helper of Utility on arguments given as
// text and prints its result the way the driver prints values.
#include <string>
#include <vector>

namespace fw::app {

// Runs "call Utility.NAME ARG..." for the driver. `function` is the full name, e.g.
// "Utility.BeautyMoney". On success the result text is in `out`; on failure (unknown function,
// wrong number of arguments, an argument that does not parse or is out of range) returns false with
// `error` naming the problem. Never throws.
//
// Arguments: integers in decimal (an optional sign), booleans "true"/"false", floats in decimal or
// exponent form (finite only), points as "x,y", date-times as "YYYY-MM-DDTHH:MM:SS" (UTC), spans
// as seconds. Text arguments (MD5, EscapeMarkupSymbols, GetVersionInt) are the arguments joined
// with single blanks; no argument is the empty text.
//
// Overloads are chosen by arity and argument text:
// - BeautyMoney VALUE: the 32-bit form (always "$"); BeautyMoney VALUE BOOL: the signed 64-bit
//   form, the unsigned one for values above the signed range.
// - BeautyMoneyTiny VALUE [BOOL]: the 32-bit form when the value fits, else the 64-bit one.
// - CommaNumber VALUE: the narrowest of the 32-bit, 64-bit and unsigned 64-bit forms that holds it.
// - myLerp S E STEP: the 64-bit integer form when S and E are both integers, else the double form.
// - ShortMoney VALUE [BOOL], PointNumber VALUE DICE, CutLeftMoney VALUE, BeautyTime SECONDS,
//   ToSeconds DATETIME, GetTime, ToPrettyFormat SECONDS, getPingQuality PING,
//   RotateVector2D X,Y X,Y ANGLE (prints "x,y").
bool CallUtility(const std::string& function, const std::vector<std::string>& args, std::string& out,
                 std::string& error);

}  // namespace fw::app

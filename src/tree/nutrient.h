#pragma once
// The two nutrient boosts of the tree. Each runs for 10 minutes from its purchase time, a tick
// count kept as decimal text in GameManager (lastNutrientTime, lastNutrientX4Time) and in the
// preferences "NUTRIENT" and "NUTRIENTX4", so a boost survives scene changes and restarts.
#include <cstdint>
#include <string>

namespace fw::nutrient {

constexpr double kDurationSeconds = 600;

// Seconds left of a boost bought at the tick count in `stored`, at `nowTicks`: negative once it
// has run out. A stored text that is not a tick count counts as a boost that ran out long ago.
double TimeLeft(const std::string& stored, int64_t nowTicks);

// Seconds left of the single and of the fourfold boost now (the world clock's local time).
double SingleLeft();
double FourfoldLeft();

}  // namespace fw::nutrient

/*
 * Works out the course's columns, bonuses and prices in functions that share no state. DrawColumn
 * chains CentreBand, OpeningSize and OpeningCells into a StepBricks, and BlocksOf turns its
 * opening into block heights. Range excludes its upper bound, so Range(1, 101) rolls 1 to 100.
 * Adding or reordering draws changes the course that a seed gives.
 */
#include "adventure/course_rules.h"

#include <algorithm>

namespace fw {

std::pair<int, int> StepBricks::Opening() const {
  int s = -1, t = -1;
  for (int k = 0; k < kCells; ++k) {
    if (cells[k] != 1) continue;
    if (s < 0) s = k;
    t = k;
  }
  return {s, t};
}

// Taken between the feet of the first and last open cells: cells 4 to 6 give 384 + 96 = 480.
// Without an opening the result is -96.
float StepBricks::Middle() const {
  const auto [s, t] = Opening();
  return kCellHeight * static_cast<float>(s) + 0.5f * kCellHeight * static_cast<float>(t - s);
}

std::optional<std::pair<int, int>> CentreBand(int range) {
  switch (range) {
    case 1: return std::pair{4, 6};
    case 2: return std::pair{3, 7};
    case 3: return std::pair{2, 8};
    case 4: return std::pair{1, 9};
    default: return std::nullopt;
  }
}

int OpeningSize(int d, int hard, int middle) {
  if (d <= hard) return 3;
  if (d <= middle) return 4;
  return 5;
}

StepBricks::Cells OpeningCells(int c, int size) {
  // Size 4 has no middle cell, so the longer side goes above the centre: centre 5 gives cells 4 to
  // 7.
  int start = c - size / 2 + (size == 4 ? 1 : 0);
  int end = c + size / 2;
  // An overhang moves the whole run inward and keeps its size: centre 8 with size 5 goes from
  // cells 6 to 10 to cells 5 to 9.
  if (end >= StepBricks::kCells) {
    start -= end - (StepBricks::kCells - 1);
    end = StepBricks::kCells - 1;
  } else if (start < 0) {
    end -= start;
    start = 0;
  }
  StepBricks::Cells cells{};
  for (int k = std::max(start, 0); k <= std::min(end, StepBricks::kCells - 1); ++k) cells[k] = 1;
  return cells;
}

std::optional<StepBricks> DrawColumn(const Adventure_level& level, engine::Random& random) {
  const auto band = CentreBand(level.RANGE);
  if (!band) return std::nullopt;
  const int c = random.Range(band->first, band->second);
  const int size = OpeningSize(random.Range(1, 101), level.B_HARD, level.B_MIDDLE);
  StepBricks column(OpeningCells(c, size));
  column.damage = level.B_DAMAGE;
  return column;
}

BrickBlocks BlocksOf(const StepBricks& column) {
  const auto [s, t] = column.Opening();
  BrickBlocks b;
  b.hasLower = s != 1;
  b.lowerHeight = StepBricks::kCellHeight * static_cast<float>(s);
  // A 3-cell opening gets half a cell more room: cells 4 to 6 leave 384 to 624 free, while 4 to 7
  // leave 384 to 672.
  b.upperY = StepBricks::kCellHeight * static_cast<float>(t) + (t - s == 2 ? StepBricks::kCellHeight / 2 : 0.f);
  b.upperHeight = 960.f - StepBricks::kCellHeight * static_cast<float>(t);
  return b;
}

std::array<float, 4> CoinLanes(float a, float b) { return {a, a + 0.33f * (b - a), a + 0.66f * (b - a), b}; }

float BonusLaneHeight(double d, bool top) {
  int band = 5;
  if (d < 10) band = 0;
  else if (d < 20) band = 1;
  else if (d < 30) band = 2;
  else if (d < 40) band = 3;
  else if (d < 50) band = 4;
  return top ? 710.f + 20.f * static_cast<float>(band) : 190.f - 20.f * static_cast<float>(band);
}

SpecialBonuses DrawSpecialBonuses(int pHeart, int pLeaf, float heartFactor, float leafFactor, engine::Random& random) {
  const float lp = static_cast<float>(pLeaf) * (1.f + leafFactor);
  const float hp = static_cast<float>(pHeart) * (1.f + heartFactor);
  const int L = static_cast<int>(lp);
  const int hpInt = static_cast<int>(hp);
  const int H = L + hpInt;
  SpecialBonuses out;
  // With L 10 and H 15, rolls 1 to 10 put a leaf on top, 11 to 15 a heart, and higher ones end
  // without a second roll.
  const int r = random.Range(1, 101);
  if (r <= L) {
    out.leafTop = true;
    if (random.Range(1, 101) < hpInt) out.heartBottom = true;
  } else if (r <= H) {
    out.heartTop = true;
    const int g = random.Range(1, 101);
    if (g <= L) out.leafBottom = true;
    else if (g <= H) out.heartBottom = true;
  }
  return out;
}

int DrawBonusPuffLevel(int flyingLevel, double d, const BonusPuffTuning& tuning, engine::Random& random) {
  if (flyingLevel < 4 || d < tuning.Puff_Made_Distance) return 1;
  // With the default tuning p is 100 at distance 50, 80 at 100 and 0 at 300, so the chance of a
  // level above 1 grows from nothing to certainty.
  const double p = 100.0 - tuning.Reduce_Puff1_Probability * (d / tuning.Puff_Made_Distance - 1.0);
  const int r = random.Range(1, 101);
  if (!(r > p)) return 1;
  // With Adjust_Level 1, a flying level of 4 gives m 3 and so level 2; from 5 on m is 4 and the
  // draw gives 2 or 3.
  const int m = std::min(4, flyingLevel - tuning.Adjust_Level);
  if (m <= 3) return 2;
  return random.Range(2, m);
}

std::array<int64_t, 3> StartItemPrices(int puffLevel) {
  static constexpr std::array<std::array<int64_t, 3>, 10> kPrices{{
      {300, 500, 700},
      {600, 1'000, 1'500},
      {1'200, 2'000, 3'000},
      {6'000, 10'000, 15'000},
      {42'000, 70'000, 105'000},
      {378'000, 630'000, 945'000},
      {4'200'000, 7'000'000, 10'400'000},
      {54'600'000, 91'000'000, 135'200'000},
      {900'000'000, 1'400'000'000, 2'100'000'000},
      {15'300'000'000, 23'800'000'000, 35'700'000'000},
  }};
  // Three levels share a row: 1 to 3 use row 0, 4 to 6 row 1, and 28 upwards the last.
  const int row = std::clamp((puffLevel - 1) / 3, 0, 9);
  return kPrices[static_cast<size_t>(row)];
}

}  // namespace fw

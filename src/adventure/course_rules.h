#pragma once
// The adventure course's rules that need no scene: the brick columns and their openings, the coin
// lanes, the heights of hearts, leaves and bonus Puffs by distance, the heart and leaf draw of a
// column's middle slot, the bonus Puff's level and the start items' prices. Every draw goes through
// the random source it is given, so a seed fixes the course.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/design_tables.h"
#include "engine/random.h"

namespace fw {

// One prepared brick column: ten cells of 96 layout units from the floor up, 1 open and 0 blocked;
// the open cells are one run of 3, 4 or 5 (the opening).
class StepBricks {
 public:
  static constexpr int kCells = 10;
  static constexpr float kCellHeight = 96;
  using Cells = std::array<int, kCells>;

  Cells cells{};
  int damage = 0;

  StepBricks() = default;
  explicit StepBricks(const Cells& c) : cells(c) {}
  void SetBricks(const Cells& c) { cells = c; }
  const Cells& GetBricks() const { return cells; }

  // The first and last open cell; (-1, -1) for a column without an opening.
  std::pair<int, int> Opening() const;
  // The height of the opening's middle.
  float Middle() const;
};

// The band of the opening's centre cell for a level's RANGE: [lo, hi); nothing for a RANGE
// outside 1 to 4.
std::optional<std::pair<int, int>> CentreBand(int range);
// The opening's size for a draw d in [1, 100] and the level's cumulative thresholds.
int OpeningSize(int d, int hard, int middle);
// The cells of an opening of `size` cells around centre c, shifted inside the column.
StepBricks::Cells OpeningCells(int c, int size);
// Draws one column for the level (centre, then size); nothing when the level's RANGE is unusable.
std::optional<StepBricks> DrawColumn(const Adventure_level& level, engine::Random& random);

// The two blocks of a column: the lower one from the floor (none when the opening starts at cell
// 1; one of height 0 when it starts at cell 0) and the upper one up to the ceiling.
struct BrickBlocks {
  bool hasLower = false;
  float lowerHeight = 0;
  float upperY = 0;
  float upperHeight = 0;
};
BrickBlocks BlocksOf(const StepBricks& column);

// The four coin lane heights from one opening's middle a towards the next one's b.
std::array<float, 4> CoinLanes(float a, float b);

// The heights of hearts, leaves and bonus Puffs at run distance d: top or bottom lane.
float BonusLaneHeight(double d, bool top);

// What the middle slot of a column places besides its coin.
struct SpecialBonuses {
  bool leafTop = false, heartTop = false, leafBottom = false, heartBottom = false;
};
SpecialBonuses DrawSpecialBonuses(int pHeart, int pLeaf, float heartFactor, float leafFactor, engine::Random& random);

// The level of a bonus Puff picked up at distance d by a Puff of `flyingLevel`.
struct BonusPuffTuning {
  double Puff_Made_Distance = 50;
  int Adjust_Level = 1;
  double Reduce_Puff1_Probability = 20;
};
int DrawBonusPuffLevel(int flyingLevel, double d, const BonusPuffTuning& tuning, engine::Random& random);

// The start items' prices (double HP, magnet, second chance) for the flying Puff's level.
std::array<int64_t, 3> StartItemPrices(int puffLevel);

}  // namespace fw

// The course's rules without a scene: where a column's opening lies, the blocks built around it,
// the coin lanes, the pickup heights by distance, the middle slot's heart and leaf draw, the bonus
// Puff's level and the start items' prices.
#include "adventure/course_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

std::string Text(const StepBricks::Cells& cells) {
  std::string s;
  for (int c : cells) s += static_cast<char>('0' + c);
  return s;
}

TEST(CourseRules, CentreBandByRange) {
  struct Row {
    int range;
    bool usable;
    int lo, hi;
  };
  for (const Row& r : {Row{0, false, 0, 0}, Row{1, true, 4, 6}, Row{2, true, 3, 7}, Row{3, true, 2, 8},
                       Row{4, true, 1, 9}, Row{5, false, 0, 0}, Row{-1, false, 0, 0}}) {
    const auto band = CentreBand(r.range);
    ASSERT_EQ(band.has_value(), r.usable) << r.range;
    if (band) {
      EXPECT_EQ(*band, std::make_pair(r.lo, r.hi)) << r.range;
    }
  }
}

TEST(CourseRules, OpeningSizeByCumulativeThresholds) {
  struct Row {
    int d, hard, middle, size;
  };
  for (const Row& r : {Row{1, 0, 30, 4}, Row{30, 0, 30, 4}, Row{31, 0, 30, 5}, Row{100, 0, 30, 5},
                       Row{25, 25, 80, 3}, Row{26, 25, 80, 4}, Row{80, 25, 80, 4}, Row{81, 25, 80, 5},
                       Row{100, 75, 100, 4}, Row{1, 0, 0, 5}})
    EXPECT_EQ(OpeningSize(r.d, r.hard, r.middle), r.size) << r.d << " " << r.hard << " " << r.middle;
}

TEST(CourseRules, OpeningCellsStayInsideTheColumn) {
  struct Row {
    int c, size;
    const char* cells;
  };
  for (const Row& r : {
           Row{5, 3, "0000111000"},  // c-1..c+1
           Row{5, 4, "0000111100"},  // c-1..c+2
           Row{5, 5, "0001111100"},  // c-2..c+2
           Row{2, 3, "0111000000"},  // starts at cell 1
           Row{1, 3, "1110000000"},
           Row{1, 4, "1111000000"},
           Row{1, 5, "1111100000"},  // -1..3 shifted up to 0..4
           Row{8, 3, "0000000111"},
           Row{8, 4, "0000001111"},  // 7..10 shifted down to 6..9
           Row{8, 5, "0000011111"},  // 6..10 shifted down to 5..9
           Row{7, 5, "0000011111"},
       })
    EXPECT_EQ(Text(OpeningCells(r.c, r.size)), r.cells) << r.c << "/" << r.size;
}

TEST(CourseRules, BlocksAroundTheOpening) {
  struct Row {
    const char* cells;
    bool lower;
    float lowerHeight, upperY, upperHeight, middle;
  };
  for (const Row& r : {
           Row{"0111000000", false, 96, 336, 672, 192},  // s = 1: no lower block; 3 cells: 96t + 48
           Row{"1111100000", true, 0, 384, 576, 192},    // s = 0: a lower block of height 0
           Row{"0000111000", true, 384, 624, 384, 480},
           Row{"0000111100", true, 384, 672, 288, 528},
           Row{"0000011111", true, 480, 864, 96, 672},
       }) {
    StepBricks::Cells cells{};
    for (int k = 0; k < StepBricks::kCells; ++k) cells[k] = r.cells[k] - '0';
    const StepBricks column(cells);
    const BrickBlocks b = BlocksOf(column);
    EXPECT_EQ(b.hasLower, r.lower) << r.cells;
    if (r.lower) {
      EXPECT_FLOAT_EQ(b.lowerHeight, r.lowerHeight) << r.cells;
    }
    EXPECT_FLOAT_EQ(b.upperY, r.upperY) << r.cells;
    EXPECT_FLOAT_EQ(b.upperHeight, r.upperHeight) << r.cells;
    EXPECT_FLOAT_EQ(column.Middle(), r.middle) << r.cells;
  }
}

TEST(CourseRules, DrawnColumnsHaveOneOpeningOfTheLevelsSizeInItsBand) {
  Adventure_level level;
  level.B_DAMAGE = 65;
  engine::Random random(7);
  for (int range = 1; range <= 4; ++range) {
    level.RANGE = range;
    level.B_HARD = 30;
    level.B_MIDDLE = 85;
    int sizes[6] = {};
    for (int i = 0; i < 400; ++i) {
      const auto column = DrawColumn(level, random);
      ASSERT_TRUE(column);
      EXPECT_EQ(column->damage, 65);
      const auto [s, t] = column->Opening();
      int open = 0;
      for (int c : column->cells) open += c;
      ASSERT_EQ(open, t - s + 1) << Text(column->cells);  // one run of open cells
      ASSERT_GE(open, 3);
      ASSERT_LE(open, 5);
      ++sizes[open];
      // Before a shift the centre lies in the band; a shift only moves an opening at an edge.
      const auto band = *CentreBand(range);
      EXPECT_GE(t, band.first) << Text(column->cells);
      EXPECT_LE(s, band.second) << Text(column->cells);
    }
    EXPECT_GT(sizes[3], 0);
    EXPECT_GT(sizes[4], 0);
    EXPECT_GT(sizes[5], 0);
  }
  level.RANGE = 0;
  EXPECT_FALSE(DrawColumn(level, random));
}

TEST(CourseRules, CoinLanesStepTowardsTheNextOpening) {
  const auto lanes = CoinLanes(192, 528);
  EXPECT_FLOAT_EQ(lanes[0], 192);
  EXPECT_FLOAT_EQ(lanes[1], 192 + 0.33f * 336);
  EXPECT_FLOAT_EQ(lanes[2], 192 + 0.66f * 336);
  EXPECT_FLOAT_EQ(lanes[3], 528);
  const auto down = CoinLanes(600, 300);
  EXPECT_FLOAT_EQ(down[1], 600 - 0.33f * 300);
}

TEST(CourseRules, BonusLaneHeightsByDistance) {
  struct Row {
    double d;
    float top, bottom;
  };
  for (const Row& r : {Row{-3, 710, 190}, Row{0, 710, 190}, Row{9.99, 710, 190}, Row{10, 730, 170},
                       Row{19.9, 730, 170}, Row{20, 750, 150}, Row{30, 770, 130}, Row{45, 790, 110},
                       Row{50, 810, 90}, Row{900, 810, 90}}) {
    EXPECT_FLOAT_EQ(BonusLaneHeight(r.d, true), r.top) << r.d;
    EXPECT_FLOAT_EQ(BonusLaneHeight(r.d, false), r.bottom) << r.d;
  }
}

// The middle slot's draw over many columns: which pickups come, and together with what.
struct SlotCount {
  int leafTop = 0, heartTop = 0, leafBottom = 0, heartBottom = 0, leafWithoutTop = 0, heartTwice = 0;
};
SlotCount CountSlots(int pHeart, int pLeaf, float heartFactor, float leafFactor, uint64_t seed, int n) {
  engine::Random random(seed);
  SlotCount c;
  for (int i = 0; i < n; ++i) {
    const SpecialBonuses s = DrawSpecialBonuses(pHeart, pLeaf, heartFactor, leafFactor, random);
    c.leafTop += s.leafTop;
    c.heartTop += s.heartTop;
    c.leafBottom += s.leafBottom;
    c.heartBottom += s.heartBottom;
    if ((s.leafBottom || s.heartBottom) && !s.leafTop && !s.heartTop) ++c.leafWithoutTop;
    if (s.leafTop && s.heartTop) ++c.heartTwice;
  }
  return c;
}

TEST(CourseRules, MiddleSlotDraw) {
  // No chances at all: never anything but the coin, whatever the upgrades.
  const SlotCount none = CountSlots(0, 0, 0.6f, 1.0f, 3, 2000);
  EXPECT_EQ(none.leafTop + none.heartTop + none.leafBottom + none.heartBottom, 0);

  // Leaves only: a leaf on the top lane about P_LEAF % of the time, never a heart, nothing below.
  const SlotCount leaves = CountSlots(0, 20, 0, 0, 4, 5000);
  EXPECT_NEAR(leaves.leafTop, 1000, 150);
  EXPECT_EQ(leaves.heartTop + leaves.heartBottom + leaves.leafBottom, 0);

  // Hearts only: a heart on top about P_HEART % of the time, and under a heart a second heart
  // about as often again (the bottom draw g <= H).
  const SlotCount hearts = CountSlots(30, 0, 0, 0, 5, 5000);
  EXPECT_NEAR(hearts.heartTop, 1500, 180);
  EXPECT_NEAR(hearts.heartBottom, 450, 110);
  EXPECT_EQ(hearts.leafTop + hearts.leafBottom, 0);

  // The upgrades raise the chances: 10 % x (1 + 1.0) = 20 % leaves.
  const SlotCount raised = CountSlots(0, 10, 0, 1.0f, 6, 5000);
  EXPECT_NEAR(raised.leafTop, 1000, 150);

  // Both: the bottom lane only ever follows a top pickup, and one slot never has two on top.
  const SlotCount both = CountSlots(40, 40, 0, 0, 8, 5000);
  EXPECT_EQ(both.leafWithoutTop, 0);
  EXPECT_EQ(both.heartTwice, 0);
  EXPECT_GT(both.leafBottom, 0);
  EXPECT_GT(both.heartBottom, 0);
}

TEST(CourseRules, BonusPuffLevel) {
  const BonusPuffTuning tuning{50, 1, 20};
  engine::Random random(11);
  struct Row {
    int flying;
    double d;
    int low, high;  // the levels that may come
  };
  for (const Row& r : {
           Row{3, 5000, 1, 1},   // below level 4: always 1
           Row{12, 49.9, 1, 1},  // before Puff_Made_Distance: always 1
           Row{4, 5000, 2, 2},   // p far below 0: always higher; m = min(4, 4 - 1) = 3: level 2
           Row{12, 5000, 2, 3},  // m = 4: 2 or 3
       }) {
    bool seen[4] = {};
    for (int i = 0; i < 400; ++i) {
      const int level = DrawBonusPuffLevel(r.flying, r.d, tuning, random);
      ASSERT_GE(level, r.low) << r.flying << " " << r.d;
      ASSERT_LE(level, r.high) << r.flying << " " << r.d;
      seen[level] = true;
    }
    for (int l = r.low; l <= r.high; ++l) EXPECT_TRUE(seen[l]) << r.flying << " " << l;
  }
  // At the made distance p = 100: never more than level 1.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(DrawBonusPuffLevel(12, 50, tuning, random), 1);
  // At twice the distance p = 80: about one in five gets a higher level.
  int higher = 0;
  for (int i = 0; i < 2000; ++i) higher += DrawBonusPuffLevel(12, 100, tuning, random) > 1;
  EXPECT_NEAR(higher, 400, 80);
}

TEST(CourseRules, StartItemPricesByLevel) {
  struct Row {
    int level;
    int64_t p1, p2, p3;
  };
  for (const Row& r : {Row{1, 300, 500, 700}, Row{3, 300, 500, 700}, Row{4, 600, 1'000, 1'500},
                       Row{5, 600, 1'000, 1'500}, Row{7, 1'200, 2'000, 3'000}, Row{12, 6'000, 10'000, 15'000},
                       Row{13, 42'000, 70'000, 105'000}, Row{18, 378'000, 630'000, 945'000},
                       Row{21, 4'200'000, 7'000'000, 10'400'000}, Row{22, 54'600'000, 91'000'000, 135'200'000},
                       Row{27, 900'000'000, 1'400'000'000, 2'100'000'000},
                       Row{28, 15'300'000'000, 23'800'000'000, 35'700'000'000},
                       Row{32, 15'300'000'000, 23'800'000'000, 35'700'000'000}}) {
    const auto p = StartItemPrices(r.level);
    EXPECT_EQ(p[0], r.p1) << r.level;
    EXPECT_EQ(p[1], r.p2) << r.level;
    EXPECT_EQ(p[2], r.p3) << r.level;
  }
}

}  // namespace
}  // namespace fw

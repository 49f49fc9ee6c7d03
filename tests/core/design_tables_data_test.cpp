// Sanity checks of the design tables the game ships with (data/tables): every row loads, every
// upgrade the game looks up starts at level 1 and runs without gaps, effects stay in their units,
// and the Puff and adventure levels climb the way the game relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/constants.h"
#include "core/csv_reader.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using Keys = Constants::ShopKey;

const std::string_view kAllKeys[] = {
    Keys::MAKE_PUFF,           Keys::AUTO_MERGE,          Keys::TREE_LEVEL,         Keys::BASKET_CAP,
    Keys::POOP_SPEED,          Keys::POOP_OFF_TIME,       Keys::HEART_PROBABILITY,  Keys::LEAF_PROBABILITY,
    Keys::REDUCE_BLOCK_DAMAGE, Keys::REDUCE_PLANE_DAMAGE, Keys::REDUCE_BIRD_DAMAGE, Keys::PLUS_HEART,
};

class ShippedTablesTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto& res = engine::Resources::Get();
    oldDataDir_ = res.dataDir();
    res.ClearTextOverrides();  // read the files, not the fixture's hand-written rows
    res.SetDataDir(FW_SOURCE_DATA_DIR);
    GameManager::Reset();
  }
  void TearDown() override {
    engine::Resources::Get().SetDataDir(oldDataDir_);
    GameFixture::TearDown();
  }
  // The rows of one upgrade, in level order (levels 1, 2, ... while rows exist).
  std::vector<const Shop_info*> Levels(std::string_view key) {
    std::vector<const Shop_info*> out;
    while (const Shop_info* row = FindShopInfo(gm().shopInfo, key, static_cast<int32_t>(out.size()) + 1))
      out.push_back(row);
    return out;
  }
  std::string oldDataDir_;
};

TEST_F(ShippedTablesTest, EveryRowOfEveryTableLoads) {
  // The loader skips a row with a missing column or a cell that does not parse.
  EXPECT_EQ(gm().puffInfo.size(), CSVReader::Read("puff_info").size());
  EXPECT_EQ(gm().shopInfo.size(), CSVReader::Read("shop_info").size());
  EXPECT_EQ(gm().adventureLevel.size(), CSVReader::Read("adventure_level").size());
  EXPECT_EQ(gm().puffInfo.size(), 30u);
  EXPECT_GE(gm().adventureLevel.size(), 10u);
}

TEST_F(ShippedTablesTest, EveryUpgradeStartsAtLevelOneAndRunsWithoutGaps) {
  size_t rowsSeen = 0;
  for (std::string_view key : kAllKeys) {
    SCOPED_TRACE(std::string(key));
    const auto rows = Levels(key);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->PRICE, "0");  // the start level is never bought
    int64_t lastPrice = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
      const auto price = ParseInt64(rows[i]->PRICE);
      ASSERT_TRUE(price.has_value()) << rows[i]->PRICE;
      EXPECT_TRUE(ParseUInt64(rows[i]->PRICE).has_value());
      EXPECT_GT(*price, lastPrice) << "level " << rows[i]->LEVEL;
      EXPECT_EQ(rows[i]->UNIT, rows[1]->UNIT) << "level " << rows[i]->LEVEL;
      lastPrice = *price;
    }
    rowsSeen += rows.size();
  }
  // No row lies outside the runs above (an unknown key, a duplicate or a level after a gap).
  EXPECT_EQ(rowsSeen, gm().shopInfo.size());
}

TEST_F(ShippedTablesTest, UpgradeEffectsStayInTheirUnits) {
  struct Case {
    std::string_view key;
    float min, max;    // allowed range of VALUE
    bool shrinks;      // a better level has a smaller value
    size_t maxLevels;  // 0: no limit
  };
  const Case cases[] = {
      {Keys::MAKE_PUFF, 0.5f, 60, true, 0},         // seconds per Puff
      {Keys::TREE_LEVEL, 1, Constants::GameInfo::MAX_PUFF_TREE, false, 11},  // Puffs; 11 tree pictures
      {Keys::BASKET_CAP, 1, 80, false, 0},          // Puffs
      {Keys::AUTO_MERGE, 1, 3600, false, 0},        // seconds of one use
      {Keys::POOP_OFF_TIME, 0, 24 * 60, false, 0},  // minutes
      {Keys::POOP_SPEED, 0, 0.99f, false, 0},       // fractions of the interval or of the damage
      {Keys::REDUCE_BLOCK_DAMAGE, 0, 0.99f, false, 0},
      {Keys::REDUCE_PLANE_DAMAGE, 0, 0.99f, false, 0},
      {Keys::REDUCE_BIRD_DAMAGE, 0, 0.99f, false, 0},
      {Keys::HEART_PROBABILITY, 0, 2, false, 0},    // factors on the base chance
      {Keys::LEAF_PROBABILITY, 0, 2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    const auto rows = Levels(c.key);
    ASSERT_FALSE(rows.empty());
    if (c.maxLevels) {
      EXPECT_LE(rows.size(), c.maxLevels);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_GE(rows[i]->VALUE, c.min) << "level " << rows[i]->LEVEL;
      EXPECT_LE(rows[i]->VALUE, c.max) << "level " << rows[i]->LEVEL;
      if (i == 0) continue;
      if (c.shrinks) {
        EXPECT_LT(rows[i]->VALUE, rows[i - 1]->VALUE) << "level " << rows[i]->LEVEL;
      } else {
        EXPECT_GT(rows[i]->VALUE, rows[i - 1]->VALUE) << "level " << rows[i]->LEVEL;
      }
    }
  }
  // A new player's tree starts full: its level-1 capacity holds the Puffs waiting at the start.
  EXPECT_EQ(static_cast<int32_t>(Levels(Keys::TREE_LEVEL)[0]->VALUE), PlayerState().treePuffCount);
}

TEST_F(ShippedTablesTest, EachPuffLevelOutearnsTheTwoPuffsMergedIntoIt) {
  const auto& puffs = gm().puffInfo;
  for (size_t i = 0; i < puffs.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    EXPECT_EQ(puffs[i].INDEX, static_cast<int32_t>(i + 1));
    EXPECT_EQ(FindPuffInfoById(puffs, puffs[i].ID), &puffs[i]);  // the adventure finds rows by ID
    EXPECT_GT(puffs[i].IN_TIME, 0);
    if (i == 0) continue;
    const double lower = double(puffs[i - 1].IN_COIN) / puffs[i - 1].IN_TIME;
    const double upper = double(puffs[i].IN_COIN) / puffs[i].IN_TIME;
    EXPECT_GT(upper, 2 * lower);
    EXPECT_GT(puffs[i].HP, puffs[i - 1].HP);
    EXPECT_GT(puffs[i].RECOVER_TIME, puffs[i - 1].RECOVER_TIME);
  }
}

TEST_F(ShippedTablesTest, AdventureLevelsClimbWithoutGaps) {
  const auto& levels = gm().adventureLevel;
  const float heartMax = Levels(Keys::HEART_PROBABILITY).back()->VALUE;
  const float leafMax = Levels(Keys::LEAF_PROBABILITY).back()->VALUE;
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto& a = levels[i];
    SCOPED_TRACE("level " + std::to_string(a.LEVEL));
    EXPECT_EQ(a.LEVEL, static_cast<int32_t>(i + 1));
    EXPECT_GE(a.RANGE, 1);  // any other band stops the brick columns
    EXPECT_LE(a.RANGE, 4);
    EXPECT_LE(a.B_HARD, a.B_MIDDLE);
    EXPECT_LE(a.B_MIDDLE, 100);
    EXPECT_GT(a.SPEED, 0);
    if (a.LE_TIME > 0) {
      EXPECT_GT(a.LE_SPEED, a.SPEED);  // a crow must catch up with the course
    }
    // The leaf and heart draws share one roll of 1..100.
    EXPECT_LE(int(a.P_LEAF * (1 + leafMax)) + int(a.P_HEART * (1 + heartMax)), 100);
    if (i == 0) continue;
    EXPECT_GT(a.LEVELUP_DISTANCE, levels[i - 1].LEVELUP_DISTANCE);
    EXPECT_GE(a.SPEED, levels[i - 1].SPEED);
  }
}

}  // namespace
}  // namespace fw

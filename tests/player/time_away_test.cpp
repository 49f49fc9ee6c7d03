#include "player/time_away.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/game_fixture.h"

namespace fw {
namespace {

// makeTime 2 s, a tree of 13: the fixture's first MAKEPUFF and TREELEVEL rows.
constexpr AwayRates kRates{2, 13};
// A working level-1 Puff of the fixture's table: a drop of 10 gold every 5 s, 300 s of production
// while the game is away.
AwayPuff Working() { return {STATE::WORKING, 60, 300, 5, 10}; }
AwayPuff Resting(float rest) { return {STATE::RECOVER, rest, 300, 5, 10}; }

TEST(TimeAwayTest, TheTreeGrowsByTimeUpToItsFreePlaces) {
  struct Case {
    double away;
    int32_t onTree;
    bool credited;
    int32_t grown;
  };
  const Case cases[] = {
      {39, 5, false, 0},     // under 40 s nothing is credited
      {40, 5, true, 8},      // 20 Puffs by time, 8 free places
      {600, 10, true, 3},    // 300 by time, the tree takes 3 more
      {600, 13, true, 0},    // a full tree takes none
      {600, 15, true, -2},   // over its capacity (an upgrade lost): below 0, the scene cuts it
      {41, 0, true, 13},     // by time 20, capped at the tree's 13
      {1e12, 0, true, 13},   // more Puffs by time than an int holds
  };
  for (const Case& c : cases) {
    const AwayCredit credit = CreditTimeAway(c.away, kRates, c.onTree, {});
    EXPECT_EQ(credit.credited, c.credited) << c.away << " s, " << c.onTree << " on the tree";
    EXPECT_EQ(credit.treePuffs, c.grown) << c.away << " s, " << c.onTree << " on the tree";
  }
  // A tree slower than the absence grows nothing.
  EXPECT_EQ(CreditTimeAway(100, {120, 13}, 0, {}).treePuffs, 0);
}

TEST(TimeAwayTest, WorkingPuffsEarnForTheirAwayWindowOnly) {
  struct Case {
    double away;
    int64_t gold;
  };
  // 600 for an hour (the 300 s window), 200 for 100 s, nothing under 40 s.
  for (const Case& c : {Case{3600, 600}, Case{100, 200}, Case{39, 0}}) {
    const AwayCredit credit = CreditTimeAway(c.away, kRates, 0, {Working(), Working()});
    EXPECT_EQ(credit.gold, 2 * c.gold) << c.away;
    ASSERT_EQ(credit.basket.size(), 2u);
    EXPECT_EQ(credit.basket[0].state, STATE::WORKING);
  }
}

TEST(TimeAwayTest, RestingPuffsRestAndEarnNothingForTheAbsence) {
  // 50 s of rest left: after 60 s away it works again, but earned nothing; after 45 s it has 5 left.
  AwayCredit credit = CreditTimeAway(60, kRates, 0, {Resting(50)});
  EXPECT_EQ(credit.basket[0].state, STATE::WORKING);
  EXPECT_EQ(credit.gold, 0);
  credit = CreditTimeAway(45, kRates, 0, {Resting(50)});
  EXPECT_EQ(credit.basket[0].state, STATE::RECOVER);
  EXPECT_NEAR(credit.basket[0].rest, 5, 1e-4);
  // A short absence changes no record.
  credit = CreditTimeAway(30, kRates, 0, {Resting(50)});
  EXPECT_EQ(credit.basket[0].state, STATE::RECOVER);
  EXPECT_EQ(credit.basket[0].rest, 50);
}

TEST(TimeAwayTest, APuffWithoutAnAwayWindowEndsTheTally) {
  AwayPuff idle = Working();
  idle.offTime = 0.5f;  // under a second of away production
  AwayPuff broken = Working();
  broken.dropTime = 0;  // a broken row: no drops rather than a division by zero
  // The broken row is skipped; the idle Puff stops the tally: neither it nor anyone after it adds
  // gold, and a resting Puff after it does not rest either.
  const AwayCredit credit = CreditTimeAway(100, kRates, 0, {broken, Working(), idle, Working(), Resting(50)});
  EXPECT_EQ(credit.gold, 200);
  EXPECT_EQ(credit.basket[4].state, STATE::RECOVER);
  EXPECT_EQ(credit.basket[4].rest, 50);
  // NONE records are passed over.
  EXPECT_EQ(CreditTimeAway(100, kRates, 0, {AwayPuff{}, Working()}).gold, 200);
}

class AwayPuffsTest : public testing::GameFixture {};

TEST_F(AwayPuffsTest, RecordsBringTheirRowsValuesAtThePlayersLevels) {
  auto puff = std::make_shared<OneBasketPuff>();
  puff->MakeBasketPuff(2, STATE::RECOVER, true);
  puff->SetDeltaRecoverTime(12.5f);
  player().poopspeed = 2;    // drops 20 % faster
  player().poopofftime = 2;  // 5 more minutes away
  const std::vector<AwayPuff> seen = AwayPuffsOf({nullptr, puff});
  ASSERT_EQ(seen.size(), 1u);  // the empty place is left out
  EXPECT_EQ(seen[0].state, STATE::RECOVER);
  EXPECT_EQ(seen[0].rest, 12.5f);
  EXPECT_FLOAT_EQ(seen[0].offTime, 300 + 5 * 60);
  EXPECT_FLOAT_EQ(seen[0].dropTime, 10 - 10 * 0.2f);
  EXPECT_EQ(seen[0].dropGold, 25);
}

}  // namespace
}  // namespace fw

// The run with a real scene where the course needs level rows the shipped table does not have: an
// unusable RANGE, crows switched off and on again, the last level, a middle slot with no heart or
// leaf chances, an empty pool, and brick damage with a reduction.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adventure/scene_explore.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/input.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using TYPE = ObjectPoolMrg::TYPE;

Adventure_level Level(int n) {
  Adventure_level l;
  l.LEVEL = n;
  l.SPEED = 0.5f;
  l.RANGE = 1;
  l.B_MIDDLE = 30;
  l.B_DAMAGE = 10;
  l.LEVELUP_DISTANCE = 0;
  return l;
}

class ExploreTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    engine::Input::Get().Install(*world);
    world->RegisterScene("Scene_Explore", BuildSceneExplore);
    gm().exploer_charID = "p1";
  }
  // The run on these level rows, one frame after its start.
  Scene_Explore& Enter(std::vector<Adventure_level> rows) {
    gm().adventureLevel = std::move(rows);
    world->LoadSceneNow("Scene_Explore");
    Step(1);
    return *Scene_Explore::Get();
  }
  // Frames of the run's own rate (50 per second).
  void Step(int n) {
    for (int i = 0; i < n; ++i) world->Frame(0.02);
  }
  // Ends the countdown: the Puff takes off in the next frame.
  void TakeOff(Scene_Explore& run) {
    // A Puff that never runs out, so that the run goes on whatever it meets.
    run.myPuff->MaxHP = run.myPuff->CurrentHP = 100000;
    run.counterForstart = 0;
    Step(1);
    ASSERT_FALSE(run.CountingDown());
  }
  // Puts the run far enough that every level-up check finds its distance reached.
  static void FarAhead(Scene_Explore& run) { run.distance = run.baseBrickGap + 1000; }
  // The course's active objects by tag, right of x (what was placed last).
  static std::map<std::string, int> PlacedRightOf(Scene_Explore& run, float x) {
    std::map<std::string, int> out;
    for (const auto& c : run.obj_anchor->children())
      if (c->activeSelf() && c->localPosition.x > x && c->tag != "Untagged") ++out[c->tag];
    return out;
  }
};

TEST_F(ExploreTest, ALevelWithoutAUsableRangeStopsTheColumns) {
  Adventure_level broken = Level(2);
  broken.RANGE = 0;
  Scene_Explore& run = Enter({Level(1), broken});
  ASSERT_EQ(run.stepBricks.size(), 3u);
  engine::Log::TakeCaptured();
  FarAhead(run);
  run.GenerateStepBricks();
  EXPECT_EQ(run.levelInfo.LEVEL, 2);
  EXPECT_TRUE(LogContains("BUG : Min, Max"));
  EXPECT_EQ(run.stepBricks.size(), 3u);  // nothing added
  // The queued columns still come, then none.
  for (int i = 0; i < 3; ++i) run.GenerateBricks();
  const std::string last(run.current.cells.begin(), run.current.cells.end());
  const auto before = PlacedRightOf(run, 590)["Brick"];
  run.GenerateBricks();
  EXPECT_EQ(PlacedRightOf(run, 590)["Brick"], before);
  EXPECT_EQ(std::string(run.current.cells.begin(), run.current.cells.end()), last);
  // Later checks keep logging and adding nothing.
  run.GenerateStepBricks();
  EXPECT_TRUE(LogContains("BUG : Min, Max"));
  EXPECT_TRUE(run.stepBricks.empty());
}

TEST_F(ExploreTest, CrowsFollowEachLevelsTime) {
  std::vector<Adventure_level> rows{Level(1), Level(2), Level(3), Level(4)};
  rows[0].LE_TIME = 4;
  rows[1].LE_TIME = 0;
  rows[2].LE_TIME = 0;
  rows[3].LE_TIME = 2.5f;
  for (auto& r : rows) r.LE_CHANCE = 100;
  Scene_Explore& run = Enter(rows);
  EXPECT_TRUE(run.isMadBirdActive);
  EXPECT_DOUBLE_EQ(run.deltaMadBird, 4);
  TakeOff(run);
  FarAhead(run);
  struct Row {
    int level;
    bool active;
  };
  for (const Row& r : {Row{2, false}, Row{3, false}, Row{4, true}}) {
    run.GenerateStepBricks();
    ASSERT_EQ(run.levelInfo.LEVEL, r.level);
    EXPECT_EQ(run.isMadBirdActive, r.active) << r.level;
    const double timer = run.deltaMadBird;
    Step(10);
    if (r.active) {
      EXPECT_DOUBLE_EQ(timer, 2.5);
      EXPECT_NEAR(run.deltaMadBird, 2.5 - 0.2, 1e-6);
    } else {
      EXPECT_DOUBLE_EQ(run.deltaMadBird, timer) << r.level;  // the timer stands
    }
  }
  // With crows on again the next attempt comes after the level's time: the sign, then the crow.
  Step(200);
  EXPECT_GE(PlacedRightOf(run, -200)["madbird"], 1);
}

TEST_F(ExploreTest, TheLastLevelStays) {
  Adventure_level second = Level(2);
  second.SPEED = 0.8f;
  Scene_Explore& run = Enter({Level(1), second});
  FarAhead(run);
  for (int i = 0; i < 4; ++i) run.GenerateStepBricks();
  EXPECT_EQ(run.levelInfo.LEVEL, 2);
  EXPECT_DOUBLE_EQ(run.moveSpeed, static_cast<double>(0.8f));
  EXPECT_EQ(run.stepBricks.size(), 7u);  // the columns still come
}

TEST_F(ExploreTest, TheMiddleSlotPlacesWhatItsChancesAllow) {
  struct Row {
    int pHeart, pLeaf;
    bool bonusPuff;
    std::map<std::string, int> placed;
  };
  const Row rows[] = {
      {0, 0, false, {{"Coin", 1}}},
      {100, 0, false, {{"Coin", 1}, {"Heart", 2}}},  // a heart on top, and one below (g <= H)
      {0, 100, false, {{"Coin", 1}, {"Leaf", 1}}},
      {100, 100, true, {{"Coin", 1}, {"bonus_puff", 1}}},  // a pending bonus Puff takes the slot
  };
  for (const Row& r : rows) {
    Adventure_level level = Level(1);
    level.P_HEART = r.pHeart;
    level.P_LEAF = r.pLeaf;
    level.LEVELUP_DISTANCE = 100000;
    Scene_Explore& run = Enter({level});
    TakeOff(run);
    for (int trial = 0; trial < 12; ++trial) {
      // Slot 8 falls due in this frame; then no slot for a while, so the placed ones move on.
      run.BonusIndex = 8;
      run.BonusGap = run.distance;
      run.makeBonusPuff = r.bonusPuff;
      Step(1);
      EXPECT_EQ(PlacedRightOf(run, 590), r.placed) << r.pHeart << "/" << r.pLeaf << " trial " << trial;
      run.BonusGap = run.distance + 1000;
      Step(4);
    }
  }
}

TEST_F(ExploreTest, PickupsOfTheMiddleSlotUseTheDistanceLanes) {
  Adventure_level level = Level(1);
  level.P_HEART = 100;
  level.LEVELUP_DISTANCE = 100000;
  Scene_Explore& run = Enter({level});
  TakeOff(run);
  struct Row {
    double d;
    float top, bottom;
  };
  for (const Row& r : {Row{5, 710, 190}, Row{25, 750, 150}, Row{60, 810, 90}}) {
    run.distance = run.baseBrickGap + r.d;
    run.BrickGap = run.distance + 1000;
    run.BonusIndex = 8;
    run.BonusGap = run.distance;
    Step(1);
    std::vector<float> hearts;
    for (const auto& c : run.obj_anchor->children())
      if (c->activeSelf() && c->tag == "Heart" && c->localPosition.x > 590) hearts.push_back(c->localPosition.y);
    EXPECT_EQ(hearts, (std::vector<float>{r.top, r.bottom})) << r.d;
    run.BonusGap = run.distance + 1000;
    Step(4);
  }
}

TEST_F(ExploreTest, AnEmptyPoolMakesExactlyOneMore) {
  Scene_Explore& run = Enter({Level(1)});
  ObjectPoolMrg& pools = *run.poolMrg;
  ASSERT_EQ(pools.created(TYPE::COIN), 20);
  std::vector<engine::GameObject*> taken;
  while (!pools.coinPool.empty()) taken.push_back(pools.PopObject(TYPE::COIN));
  ASSERT_EQ(taken.size(), 20u);
  engine::GameObject* extra = pools.PopObject(TYPE::COIN);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(pools.created(TYPE::COIN), 21);
  EXPECT_TRUE(pools.coinPool.empty());
  EXPECT_EQ(extra->tag, "Coin");
  EXPECT_TRUE(extra->activeSelf());
  for (engine::GameObject* o : taken) EXPECT_NE(o, extra);
  // Given back, it is the next one out; nothing more is made.
  pools.PushObject(*extra, TYPE::COIN);
  EXPECT_FALSE(extra->activeSelf());
  EXPECT_EQ(pools.PopObject(TYPE::COIN), extra);
  EXPECT_EQ(pools.created(TYPE::COIN), 21);
}

TEST_F(ExploreTest, ABrickTakesItsDamageLessTheReduction) {
  struct Row {
    int damage;
    float reduce;
    float taken;
  };
  for (const Row& r : {Row{10, 0.25f, 8}, Row{20, 0.12f, 18}, Row{25, 0.25f, 19}, Row{10, 0, 10}}) {
    Adventure_level level = Level(1);
    level.B_DAMAGE = r.damage;
    level.LEVELUP_DISTANCE = 100000;
    Scene_Explore& run = Enter({level});
    TakeOff(run);
    OnePuffExploer& puff = *run.myPuff;
    // The Puff hovers inside the first column's lower block (at least two cells high at RANGE 1),
    // sinking a few units (a body that stands quite still is not woken by the blocks passing
    // it), so it meets one brick once.
    puff.reduceBlockDamage = r.reduce;
    puff.reduceHpTime = 1000;
    puff.gravity = {0, -0.00001f, 0};
    puff.velocity = {};
    puff.gameObject().localPosition.y = 120;
    const float hp = puff.CurrentHP;
    for (int i = 0; i < 600 && puff.CurrentHP == hp; ++i) Step(1);
    EXPECT_FLOAT_EQ(hp - puff.CurrentHP, r.taken) << r.damage << " " << r.reduce;
    EXPECT_TRUE(puff.hasDamage);
  }
}

}  // namespace
}  // namespace fw

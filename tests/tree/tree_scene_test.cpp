// The tree's pieces where a scenario would need many runs: the branch rule over every level, the
// day and night cycle, the cell's guards and saves, the basket's bumps, the small components and the
// native side of the quit path.
#include <gtest/gtest.h>

#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "engine/ui/ui_panel.h"
#include "platform/platform_manager.h"
#include "support/game_fixture.h"
#include "tree/cell_puff.h"
#include "tree/day_night_control.h"
#include "tree/puff_tree_mrg.h"
#include "tree/scene_tree.h"
#include "tree/tree_components.h"

namespace fw {
namespace {

using engine::GameObject;

TEST(TreeBranches, EachLevelShowsItsBranches) {
  // Rows: tree level, then whether branches 0..10 show.
  struct Row {
    int level;
    const char* shown;
  };
  const Row rows[] = {
      {1, "10000000000"}, {2, "01000000000"}, {3, "00110000000"}, {4, "00110000000"},
      {5, "00111000000"}, {6, "00111100000"}, {10, "00111111110"}, {11, "00111111111"},
      {30, "00111111111"},
  };
  for (const Row& row : rows)
    for (int k = 0; k < PuffTreeMrg::kBranchCount; ++k)
      EXPECT_EQ(PuffTreeMrg::BranchShown(k, row.level), row.shown[k] == '1') << "level " << row.level << " branch " << k;
}

class TreeSceneTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    engine::Input::Get().Install(*world);
    engine::Preferences::Get().SetInt("NeverShowNotice", 1);
    world->RegisterScene("Scene_Tree", BuildSceneTree);
  }
  void TearDown() override {
    PlatformManager::ClearActivityClasses();
    GameFixture::TearDown();
  }
  Scene_Tree& Enter() {
    world->LoadSceneNow("Scene_Tree");
    Frames(40);  // started, and the waiting Puffs shown
    return *Scene_Tree::Get();
  }
  Cell_PUFF& Cell(int k) { return *Scene_Tree::Get()->puffTreeMrg->cellPuffs[static_cast<size_t>(k)]; }
};

TEST_F(TreeSceneTest, APickInProgressIgnoresTouchesUntilTheFlightEnds) {
  player().treePuffCount = 1;
  Enter();
  Cell_PUFF& cell = Cell(0);
  ASSERT_TRUE(cell.holdsPuff());
  cell.ClickPuff();
  EXPECT_EQ(player().BasketPuff.size(), 1u);
  // A Puff shows again in the same cell while the first is still flying: touches wait.
  Scene_Tree::Get()->puffTreeMrg->AddPuff(true);
  ASSERT_TRUE(cell.holdsPuff());
  cell.ClickPuff();
  EXPECT_EQ(player().BasketPuff.size(), 1u);
  EXPECT_EQ(player().treePuffCount, 1);
  Frames(125);  // the 2 s flight
  EXPECT_FALSE(cell.alreadyClicked);
  cell.ClickPuff();
  EXPECT_EQ(player().BasketPuff.size(), 2u);
}

TEST_F(TreeSceneTest, AnOrdinaryHarvestWritesNothingTheEventItemSaves) {
  player().treePuffCount = 1;
  Enter();
  LocalDataManager::TakeWritten();
  Cell(0).ClickPuff();
  EXPECT_TRUE(LocalDataManager::TakeWritten().empty());

  gm().christmasEvent = "2099.12.31";
  gm().CHRISTMASTOMB_PROBABILITY = 100;
  Cell(1).MakePuff(true);
  ASSERT_EQ(Cell(1).puff_level, Cell_PUFF::kEventItemLevel);
  const int64_t leaves = player().leaf;
  Cell(1).ClickPuff();
  EXPECT_EQ(player().leaf, leaves + 1);
  EXPECT_FALSE(LocalDataManager::TakeWritten().empty());
  // The event item pauses touches for half a second only.
  EXPECT_TRUE(Cell(1).alreadyClicked);
  Frames(35);
  EXPECT_FALSE(Cell(1).alreadyClicked);
}

TEST_F(TreeSceneTest, LandingsBumpTheFillPicturesOfTheNewCount) {
  // Capacity 10: the 1st landing bumps the first picture, the 5th the first two, the 10th the heap.
  struct Row {
    int before;
    bool first, second, third;
  };
  for (const Row& row : {Row{0, true, false, false}, Row{4, true, true, false}, Row{9, false, false, true}}) {
    player().treePuffCount = 1;
    player().BasketPuff.clear();
    Scene_Tree& scene = Enter();
    scene.current_puff = row.before;
    Cell(0).ClickPuff();
    // The flight ends after 2 s; look right after the landing, while the bumps run.
    Frames(121);
    for (int extra = 0; extra < 5 && scene.current_puff == row.before; ++extra) Frames(1);
    ASSERT_EQ(scene.current_puff, row.before + 1);
    auto bumped = [](engine::UISprite* s) { return s->gameObject().localScale.x < 0.999f; };
    EXPECT_EQ(bumped(scene.sprite_puff_1st), row.first) << row.before;
    EXPECT_EQ(bumped(scene.sprite_puff_2nd), row.second) << row.before;
    EXPECT_EQ(bumped(scene.sprite_puff_3rd), row.third) << row.before;
  }
}

TEST_F(TreeSceneTest, GrowTreeRaisesTheCapacityAndBranchesAtOnce) {
  engine::Resources::Get().SetText("shop_info", std::string(testing::kShopTable) + "TREELEVEL,2,14,GOLD,100\n");
  GameManager::Reset();
  player().treelevel = 1;
  Scene_Tree& scene = Enter();
  EXPECT_EQ(scene.puff_amount, 13);
  player().treelevel = 2;
  scene.UpGradeTree();
  EXPECT_EQ(scene.puff_amount, 14);
  EXPECT_FALSE(scene.puffTreeMrg->branch[0]->activeSelf());
  EXPECT_TRUE(scene.puffTreeMrg->branch[1]->activeSelf());
}

TEST_F(TreeSceneTest, DayAndNightTintMovesEveryEightSeconds) {
  Enter();
  auto* tint = world->Find("Scene_Tree")->GetComponent<DayNight_Control>();
  ASSERT_NE(tint, nullptr);
  ASSERT_NE(tint->sprite_out, nullptr);
  EXPECT_EQ(tint->current, DAY_NIGHT::STEP1);
  Frames(60 * 8 - 40 + 2);  // the first 8 s
  EXPECT_EQ(tint->current, DAY_NIGHT::STEP2);
  Frames(60 * 5 + 2);  // the 5 s tint to the first step's colour
  const engine::Color want = DayNight_Control::StepColor(DAY_NIGHT::STEP1);
  EXPECT_NEAR(tint->sprite_out->color.g, want.g, 1e-3);
  EXPECT_NEAR(tint->sprite_out->color.b, want.b, 1e-3);
  // Around the cycle: six steps of 8 s come back to the first.
  Frames(60 * 40);
  EXPECT_EQ(tint->current, DAY_NIGHT::STEP1);
  EXPECT_EQ(DayNight_Control::NextStep(DAY_NIGHT::NONE), DAY_NIGHT::NONE);
}

TEST_F(TreeSceneTest, PuffsGrownWhileAwayGrowOnTheTreeASecondAfterTheReturn) {
  gm().isFromIntro = true;
  player().treePuffCount = 10;
  Enter();
  world->QueueFocus(false);  // the pause stores its moment
  Frames(1);
  clock->AdvanceSeconds(600);  // 300 Puffs by time; the tree holds 13
  world->QueueFocus(true);
  Frames(1);
  EXPECT_EQ(player().treePuffCount, 10);
  Frames(61);
  EXPECT_EQ(player().treePuffCount, 13);
  int shown = 0;
  for (Cell_PUFF* cell : Scene_Tree::Get()->puffTreeMrg->cellPuffs) shown += cell && cell->holdsPuff();
  EXPECT_EQ(shown, 13);
}

TEST_F(TreeSceneTest, TheQuitQuestionNeedsTheNativeActivity) {
  Scene_Tree& scene = Enter();
  // Without the activity class the exit advert cannot be asked for: nothing happens.
  PlatformManager::ClearActivityClasses();
  scene.QuitGame();
  Frames(2);
  EXPECT_FALSE(gm().HasPopup());
  PlatformManager::RegisterActivityClass(PlatformManager::_className, std::make_shared<DesktopActivity>());
  PlatformManager::Get().Init();
  scene.QuitGame();
  Frames(2);
  EXPECT_TRUE(scene.isOpenedQuitGame);
  ASSERT_EQ(gm().alerts.size(), 1u);
  EXPECT_EQ(gm().alerts[0]->gameObject().name, "Popup_YESNO");
}

class TreeComponentsTest : public testing::GameFixture {};

TEST_F(TreeComponentsTest, OnlyOnePuffManagerLives) {
  GameObject& a = world->CreateObject("a");
  auto& first = a.AddComponent<PuffManager>();
  GameObject& b = world->CreateObject("b");
  b.AddComponent<PuffManager>();
  engine::Ref<GameObject> second = b.ref();
  world->FlushAwake();
  Frames(1);
  EXPECT_EQ(PuffManager::instance, &first);
  EXPECT_FALSE(second);  // the second one's object is gone
  PuffManager::instance->HarvestPuff();
  EXPECT_TRUE(LogContains("Puff was harvested!!"));
}

TEST_F(TreeComponentsTest, ThePoolerWakesASpawnOnlyWhileThereAreFewPuffs) {
  GameObject& root = world->CreateObject("pool");
  auto& pooler = root.AddComponent<PuffPooler>();
  pooler.max_spawn_cnt = 1;
  GameObject& spawn = root.AddChild("spawn");
  spawn.tag = "Puff";
  spawn.SetActive(false);
  pooler.puffSpawns.push_back(&spawn);
  world->FlushAwake();
  Frames(1);  // the start finds no Puff and wakes the spawn
  EXPECT_TRUE(spawn.activeSelf());
  // Another Puff about: at the limit, the spawn stays asleep at the next count.
  spawn.SetActive(false);
  GameObject& other = world->CreateObject("other");
  other.tag = "Puff";
  Frames(60 * 5 + 1);
  EXPECT_EQ(pooler.current_spawn_cnt, 1);
  EXPECT_FALSE(spawn.activeSelf());
  other.SetActive(false);
  Frames(60 * 5 + 1);
  EXPECT_EQ(pooler.current_spawn_cnt, 0);
  EXPECT_TRUE(spawn.activeSelf());
}

}  // namespace
}  // namespace fw

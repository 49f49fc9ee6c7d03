// The basket board's rules where a scenario would need many runs or cannot look: the recovery
// price, the board bounds for a wider window, the merge pass at the top level, the snapshot's
// shared records after the scene is gone, the list helpers, the sunshine toggle and what the
// 5-second save writes.
#include <gtest/gtest.h>

#include "basket/board_puff.h"
#include "basket/item_auto_merge.h"
#include "basket/scene_basket.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/input.h"
#include "engine/screen.h"
#include "engine/ui/ui_widget.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

TEST(BoardPuffRules, RecoveryPriceByLevel) {
  // Neighbouring rows sit on both sides of a price step: level 3 costs 1 and level 4 costs 2,
  // level 12 costs 4 and level 13 costs 5. The steps grow later, from 9 at level 21 to 11 at level
  // 22.
  const std::pair<int, int> rows[] = {{1, 1},  {3, 1},  {4, 2},   {6, 2},   {7, 3},   {12, 4}, {13, 5},
                                      {16, 7}, {21, 9}, {22, 11}, {27, 13}, {28, 15}, {30, 15}};
  for (auto [level, leaves] : rows) EXPECT_EQ(BoardPuff::PriceRecoverFor(level), leaves) << level;
}

class BasketTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    engine::Input::Get().Install(*world);
    world->RegisterScene("Scene_Basket", BuildSceneBasket);
    // A nearly empty second scene gives the tests somewhere to go when the basket scene has to
    // end.
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("elsewhere"); });
  }
  void TearDown() override {
    // The screen size is static and outlives the world, so the wider window of one test must be
    // undone for the next.
    engine::Screen::SetSize(540, 960);
    GameFixture::TearDown();
  }
  // The text is a run of "level,state,seconds:" records. It is loaded before the scene, which
  // fills its board from the player's data, and two frames then let the scene start. The returned
  // reference is good only until another scene loads.
  Scene_Basket& Enter(const std::string& basketText) {
    player().LoadPuffInfo(basketText);
    world->LoadSceneNow("Scene_Basket");
    Frames(2);
    return *Scene_Basket::Get();
  }
  std::vector<int> Levels() {
    std::vector<int> out;
    for (BoardPuff* c : Scene_Basket::Get()->Creatures()) out.push_back(c->level());
    return out;
  }
};

TEST_F(BasketTest, CreaturesStayOnTheBoardOfAWiderWindow) {
  engine::Screen::SetSize(720, 960);  // h = 90
  Scene_Basket& scene = Enter("1,WORKING,0:");
  engine::GameObject& c = scene.Creatures()[0]->gameObject();
  struct Row {
    float x, y, wantX, wantY;
  };
  // A creature is moved only after it passes an edge, and then goes well inside it. With h = 90
  // the left edge is -90, so -95 comes back to -40 while -85 stays where it is.
  for (const Row& r : {Row{-95, 500, -40, 500}, Row{-85, 500, -85, 500}, Row{640, 500, 590, 500},
                       Row{300, 980, 300, 900}, Row{300, -3, 300, 50}}) {
    c.localPosition = {r.x, r.y, 0};
    Frames(2);
    EXPECT_NEAR(c.localPosition.x, r.wantX, 5.01f) << r.x << "," << r.y;  // a wandering step may follow
    EXPECT_NEAR(c.localPosition.y, r.wantY, 5.01f) << r.x << "," << r.y;
  }
}

TEST_F(BasketTest, TheMergePassLeavesTheTopLevelAlone) {
  // Four rows: level 4 has none, the top level is 4 (the number of rows).
  Enter("3,WORKING,0:3,WORKING,0:4,WORKING,0:4,WORKING,0:");
  Scene_Basket::Get()->AutoMerge();
  Frames(60);
  // The two 3s become a 4, which joins the two already there. All three stay, because a merge
  // would need a level 5.
  EXPECT_EQ(Levels(), (std::vector<int>{4, 4, 4}));
  EXPECT_FALSE(Scene_Basket::Get()->isMerging);
}

TEST_F(BasketTest, ASecondPassWaitsForTheFirst) {
  Enter("1,WORKING,0:1,WORKING,0:1,WORKING,0:1,WORKING,0:");
  Scene_Basket& scene = *Scene_Basket::Get();
  scene.AutoMerge();
  // The first pair merges inside the call itself. The later pairs each follow after a wait.
  EXPECT_EQ(Levels(), (std::vector<int>{2, 1, 1}));
  scene.AutoMerge();  // ignored while the first waits
  EXPECT_EQ(Levels(), (std::vector<int>{2, 1, 1}));
  // 13 frames are just over 0.2 seconds at 60 frames per second, enough for one further merge. The
  // pass then moves up a level by itself, turning the two 2s into a 3.
  Frames(13);
  EXPECT_EQ(Levels(), (std::vector<int>{2, 2}));
  Frames(13);
  EXPECT_EQ(Levels(), (std::vector<int>{3}));
}

TEST_F(BasketTest, TheSnapshotSharesRecordsThatOutliveTheBoard) {
  Scene_Basket& scene = Enter("2,WORKING,0:3,RECOVER,40:");
  scene.SavePuffData();
  ASSERT_EQ(player().BasketPuff.size(), 2u);
  // Compares the pointers, not the contents: a copy with equal values would fail here.
  EXPECT_EQ(player().BasketPuff[0], scene.Creatures()[0]->puff);
  scene.Creatures()[0]->UpgradePuff();  // the board's change reaches the shared record
  EXPECT_EQ(player().BasketPuff[0]->char_value, 3);
  world->LoadSceneNow("Scene_Tree");
  Frames(1);
  EXPECT_EQ(Scene_Basket::Get(), nullptr);
  // No second snapshot was taken, so level 3 can only come from the shared record. The recovering
  // one has counted down from 40 while its scene ran.
  EXPECT_EQ(player().SaveBasketPuffInfo().value_or(""), "3,WORKING,0:3,RECOVER,39.98:");
}

TEST_F(BasketTest, PopPuffFromList) {
  Scene_Basket& scene = Enter("1,WORKING,0:2,WORKING,0:");
  // A negative index gives the first creature and one past the end gives null. Nothing is removed
  // from the list, as index 1 still finds the second creature afterwards.
  EXPECT_EQ(scene.PopPuffFromList(-3), scene.Creatures()[0]);
  EXPECT_EQ(scene.PopPuffFromList(1), scene.Creatures()[1]);
  EXPECT_EQ(scene.PopPuffFromList(2), nullptr);
}

TEST_F(BasketTest, TheFiveSecondSaveWritesTheBoard) {
  Scene_Basket& scene = Enter("2,WORKING,0:");
  scene.SavePuffData();
  // Taking the written files empties the record, so the comparison below sees only what the timer
  // wrote.
  LocalDataManager::TakeWritten();
  Frames(60 * 5 + 2);
  const auto written = LocalDataManager::TakeWritten();
  EXPECT_EQ(written, (std::vector<SaveFile>{SaveFile::Basket, SaveFile::Player, SaveFile::Adventure}));
}

TEST_F(BasketTest, SunshineTogglesBetweenDimAndBright) {
  Scene_Basket& scene = Enter("");
  engine::GameObject& sun = *scene.obj_sunshine2->children().front();  // named "2": bright is 1
  // 0.8 is neither end of the range, and the first toggle from there goes to dim. Ten frames are
  // about 0.17 seconds, longer than the 0.1 passed to each call.
  engine::UISetAlpha(sun, 0.8f);
  scene.ActionSunShine(sun, 0.1f);
  Frames(10);
  EXPECT_FLOAT_EQ(engine::UIGetAlpha(sun), 0.4f);
  scene.ActionSunShine(sun, 0.1f);
  Frames(10);
  EXPECT_FLOAT_EQ(engine::UIGetAlpha(sun), 1.0f);
  scene.ActionSunShine(sun, 0.1f);
  Frames(10);
  EXPECT_FLOAT_EQ(engine::UIGetAlpha(sun), 0.4f);
}

TEST_F(BasketTest, TheMergeHintPointsFromTheFirstLevelOneToTheSecond) {
  // The step must be set before the scene loads, because entering the basket is what moves it on
  // to 2.
  player().tutorial = 1;
  Scene_Basket& scene = Enter("1,WORKING,0:3,WORKING,0:1,WORKING,0:");
  EXPECT_EQ(player().tutorial, 2);
  Frames(62);
  engine::GameObject* pointer = scene.obj_anchor->FindChild("obj_tutorial");
  ASSERT_NE(pointer, nullptr);
  EXPECT_TRUE(pointer->activeSelf());
  // The pointer hides by itself after about three seconds, without any merge by the player.
  Frames(60 * 3 + 5);
  EXPECT_FALSE(pointer->activeSelf());
}

}  // namespace
}  // namespace fw

/*
 * Tests the reward boxes in two layers. The plain draws turn a number from 1 to 100 into a level
 * and are checked at their bounds, over many seeded draws and for repeatability, next to the
 * countdown text. The presentations then run in the basket scene, where the Puffs a box holds must
 * reach the board or the player's list exactly once, whether the box closes, the focus goes or the
 * scene ends first.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "basket/scene_basket.h"
#include "boxes/box_draws.h"
#include "boxes/box_presentation.h"
#include "boxes/panel_free_fabric_box.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/input.h"
#include "engine/random.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

TEST(BoxDraws, EachBoxTurnsRIntoItsLevelsAtTheBounds) {
  struct Row {
    BoxKind kind;
    std::vector<std::pair<int, int>> rToLevel;
  };
  // Each pair of neighbouring numbers marks the two sides of a band, and low numbers give the
  // rarer, higher levels. For the paper box 1 to 19 gives level 4, 20 to 54 level 3 and 55 to 100
  // level 2.
  const Row rows[] = {
      {BoxKind::Paper, {{1, 4}, {19, 4}, {20, 3}, {54, 3}, {55, 2}, {100, 2}}},
      {BoxKind::Fabric, {{1, 8}, {9, 8}, {10, 7}, {24, 7}, {25, 6}, {44, 6}, {45, 5}, {89, 5}, {90, 4}, {100, 4}}},
      {BoxKind::Wooden,
       {{1, 14}, {2, 14}, {3, 13}, {7, 13}, {8, 12}, {14, 12}, {15, 11}, {29, 11}, {30, 10}, {49, 10}, {50, 9},
        {89, 9}, {90, 8}, {100, 8}}},
      {BoxKind::Magic,
       {{2, 21}, {3, 20}, {7, 20}, {8, 19}, {14, 19}, {15, 18}, {29, 18}, {30, 17}, {49, 17}, {50, 16}, {89, 16},
        {90, 15}, {100, 15}}},
  };
  for (const Row& row : rows)
    for (auto [r, level] : row.rToLevel) EXPECT_EQ(LevelOf(row.kind, r), level) << "box " << int(row.kind) << " r " << r;
}

TEST(BoxDraws, ManyDrawsStayInTheirBoxAndReachBothEnds) {
  engine::Random::SeedAll(7);
  std::map<int, int> rs;
  // With about 200 draws expected for each of the 100 values, a value that never turns up points
  // to a wrong range and not to bad luck.
  for (int i = 0; i < 20000; ++i) ++rs[DrawBoxR()];
  EXPECT_EQ(rs.begin()->first, 1);
  EXPECT_EQ(rs.rbegin()->first, 100);
  EXPECT_EQ(rs.size(), 100u);
  for (BoxKind kind : {BoxKind::Paper, BoxKind::Fabric, BoxKind::Wooden, BoxKind::Magic}) {
    const BoxKindInfo& info = InfoOf(kind);
    std::map<int, int> seen;
    for (int i = 0; i < 5000; ++i) ++seen[LevelOf(kind, DrawBoxR())];
    EXPECT_EQ(seen.begin()->first, info.minLevel) << info.presentation;
    EXPECT_EQ(seen.rbegin()->first, info.maxLevel) << info.presentation;
    // The ends alone would not show a gap, so the number of distinct levels is compared as well.
    EXPECT_EQ(static_cast<int>(seen.size()), info.maxLevel - info.minLevel + 1) << info.presentation;
  }
  int64_t low = 1 << 30, high = 0;
  for (int i = 0; i < 20000; ++i) {
    const int64_t g = DrawPaperGold();
    low = std::min(low, g);
    high = std::max(high, g);
  }
  EXPECT_EQ(low, 1000);
  EXPECT_EQ(high, 3000);
}

TEST(BoxDraws, ASeedGivesTheSameBoxes) {
  auto draw = [] {
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) out.push_back(LevelOf(BoxKind::Wooden, DrawBoxR()));
    return out;
  };
  engine::Random::SeedAll(42);
  const auto first = draw();
  // Without seeding again the second run would continue the sequence and give other boxes.
  engine::Random::SeedAll(42);
  EXPECT_EQ(draw(), first);
}

TEST(BoxCountdown, HoursFromOneWholeHourElseMinutesAndSeconds) {
  engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
  Localization::Get().Load();
  struct Case {
    double seconds;
    int extraHour;
    const char* text;
  };
  // Both forms round down: 5400 seconds is "1hrs" and 3599.9 is "59:59". The extra hour is added
  // after rounding, so 21599 seconds is 5 whole hours plus 1, and 17999 is 4 plus 1.
  const Case cases[] = {
      {5400, 0, "1hrs"},    {3600, 0, "1hrs"},    {3599.9, 0, "59:59"}, {3570, 0, "59:30"},
      {59.5, 0, "0:59"},    {21599, 1, "6hrs"},   {18000, 1, "6hrs"},   {17999, 1, "5hrs"},
      {7200, 0, "2hrs"},
  };
  for (const Case& c : cases) EXPECT_EQ(HoursCountdownText(c.seconds, c.extraHour), c.text) << c.seconds;
}

// The presentations in the basket scene, with the game's own design tables (levels up to 21).
class BoxPresentationTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Text overrides are cleared and the data directory is set before the game manager is reset,
    // so that it starts again from the game's own tables. The tests below need levels 5 to 7.
    engine::Resources::Get().ClearTextOverrides();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    GameManager::Reset();
    Localization::Get().Load();
    RegisterGeneralPopups();
    RegisterBoxPresentations();
    engine::Input::Get().Install(*world);
    world->RegisterScene("Scene_Basket", BuildSceneBasket);
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("elsewhere"); });
  }
  Scene_Basket& EnterBasket(const std::string& basketText) {
    player().LoadPuffInfo(basketText);
    world->LoadSceneNow("Scene_Basket");
    Frames(2);
    return *Scene_Basket::Get();
  }
  std::vector<int> Board() {
    std::vector<int> out;
    for (BoardPuff* c : Scene_Basket::Get()->Creatures()) out.push_back(c->level());
    return out;
  }
  // Reads the player's own records, which remain after the scene is gone, while Board needs a live
  // basket scene.
  std::vector<int> List() {
    std::vector<int> out;
    for (const auto& r : player().BasketPuff) out.push_back(r->baseInfo.INDEX);
    return out;
  }
  // Looking also empties the record of written files, so a second call sees only later saves.
  bool SavedGame() {
    for (const auto& f : LocalDataManager::TakeWritten())
      if (f == SaveFile::Basket) return true;
    return false;
  }
  // A fabric box shown in the basket with three Puffs held for the board.
  Box_Fabric& ShowHeld() {
    auto* box = dynamic_cast<Box_Fabric*>(ShowBoxPresentation(BoxKind::Fabric));
    EXPECT_NE(box, nullptr);
    box->Show({5, 6, 7});
    // Showing levels and holding them for the board are separate steps, and a box that was only
    // shown is given nothing to place here.
    box->HoldForBoard({5, 6, 7});
    Frames(1);
    // Drops the writes made so far, so that SavedGame answers for what the test does next.
    LocalDataManager::TakeWritten();
    return *box;
  }
};

TEST_F(BoxPresentationTest, TheCloseButtonComesAfterItsDelay) {
  EnterBasket("1,WORKING,0:");
  struct Case {
    BoxKind kind;
    double before, after;
  };
  for (Case c : {Case{BoxKind::Fabric, 2.9, 3.1}, Case{BoxKind::Wooden, 3.4, 3.6}, Case{BoxKind::Magic, 3.4, 3.6}}) {
    Box_Base* box = ShowBoxPresentation(c.kind);
    ASSERT_NE(box, nullptr);
    Frames(static_cast<int>(c.before * 60));
    EXPECT_FALSE(box->obj_button->activeSelf()) << box->Id();
    Frames(static_cast<int>((c.after - c.before) * 60));
    EXPECT_TRUE(box->obj_button->activeSelf()) << box->Id();
    int called = 0;
    box->Insert_callback([&called] { ++called; });
    box->CloseBox();
    // The callback runs inside CloseBox, before another frame passes. The frames after it let the
    // box finish closing before the next one opens.
    EXPECT_EQ(called, 1) << box->Id();
    Frames(60);
  }
  EXPECT_FALSE(gm().HasPopup());
}

TEST_F(BoxPresentationTest, HeldPuffsReachTheBoardWhenTheBoxCloses) {
  EnterBasket("1,WORKING,0:");
  Box_Fabric& box = ShowHeld();
  EXPECT_EQ(Board(), (std::vector<int>{1}));
  const int64_t made = player().totalmadepuff;
  box.CloseBox();
  // The Puffs are placed during the close itself, in the order they were held. The frames further
  // down check that the end of the closing does not place them again.
  EXPECT_EQ(Board(), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_EQ(player().totalmadepuff, made + 3);
  EXPECT_TRUE(SavedGame());
  Frames(60);
  EXPECT_EQ(Board(), (std::vector<int>{1, 5, 6, 7})) << "placed twice";
}

TEST_F(BoxPresentationTest, HeldPuffsAreNotLostWhenTheFocusGoesFirst) {
  EnterBasket("1,WORKING,0:");
  Box_Fabric& box = ShowHeld();
  // The focus change is queued and takes effect in the next frame. The app may not come back after
  // losing focus, so the Puffs must be placed and saved at that point.
  world->QueueFocus(false);
  Frames(1);
  EXPECT_EQ(Board(), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_EQ(List(), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_TRUE(SavedGame());
  EXPECT_TRUE(player().myBookInfo[7]);
  world->QueueFocus(true);
  Frames(200);
  // The box is still open after the focus returns, but it has already handed over its Puffs, so
  // closing it must add nothing.
  box.CloseBox();
  Frames(60);
  EXPECT_EQ(Board(), (std::vector<int>{1, 5, 6, 7})) << "closing placed them again";
}

TEST_F(BoxPresentationTest, HeldPuffsAreNotLostWhenTheSceneEndsFirst) {
  EnterBasket("1,WORKING,0:");
  ShowHeld();
  const int64_t made = player().totalmadepuff;
  world->LoadSceneNow("Scene_Tree");
  Frames(1);
  EXPECT_FALSE(gm().HasPopup());
  // The board no longer exists here, so the player's list is checked in its place.
  EXPECT_EQ(List(), (std::vector<int>{1, 5, 6, 7}));
  EXPECT_EQ(player().totalmadepuff, made + 3);
  EXPECT_TRUE(SavedGame());
}

}  // namespace
}  // namespace fw

// The focus handling of the played scenes: the pause-time store, the score report on pause and the
// credit of the time away with its popup, through the hooks each scene sets.
#include "player/scene_play.h"

#include <gtest/gtest.h>

#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/preferences.h"
#include "engine/ui/ui_panel.h"
#include "support/fake_game_services.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// A played scene with the hooks of the scene it stands for: the adventure reports no score and
// credits nothing; the tree grows its Puffs itself.
class TestScene : public Scene_Play {
 public:
  bool adventure = false;
  bool growsItsOwnPuffs = false;
  int treePuffsHanded = 0;

 protected:
  bool ReportsScoreOnPause() const override { return !adventure; }
  bool CreditsTimeAway() const override { return !adventure; }
  void CreditTreePuffs(int32_t count, int32_t treeCap) override {
    if (growsItsOwnPuffs) treePuffsHanded += count;
    else Scene_Play::CreditTreePuffs(count, treeCap);
  }
};


class ScenePlayTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    // The intro is a plain scene, as the game's is: no game is played there yet.
    world->RegisterScene("Scene_Intro", [](engine::World& w) {
      GameObject& root = w.CreateObject("Scene_Intro");
      root.AddComponent<engine::UIPanel>();
      root.AddComponent<Scene_Base>();
    });
    for (const char* name : {"Scene_Tree", "Scene_Basket", "Scene_Explore"})
      world->RegisterScene(name, [name](engine::World& w) {
        GameObject& root = w.CreateObject(name);
        root.AddComponent<engine::UIPanel>();
        auto& scene = root.AddComponent<TestScene>();
        scene.adventure = std::string(name) == "Scene_Explore";
        scene.growsItsOwnPuffs = std::string(name) == "Scene_Tree";
      });
    gm().isFromIntro = true;
  }
  void TearDown() override {
    GooglePlayServiceManager::Install(nullptr);
    GameFixture::TearDown();
  }
  // Loads the scene; its played controller, nullptr in the intro.
  TestScene* Enter(const char* name) {
    world->LoadSceneNow(name);
    Frames(1);
    return world->Find(name)->GetComponent<TestScene>();
  }
  // The player leaves for `seconds` and comes back.
  void Away(double seconds, bool setPauseTime = true) {
    if (setPauseTime) engine::Preferences::Get().SetString("PAUSE_TIME", engine::TicksToText(clock->NowTicks()));
    world->QueueFocus(false);
    Frames(1);
    clock->AdvanceSeconds(seconds);
    world->QueueFocus(true);
    Frames(1);
  }
  std::string PauseTime() { return engine::Preferences::Get().GetString("PAUSE_TIME", ""); }
  void AddBasketPuff(int level, STATE state, float rest = 60) {
    auto puff = std::make_shared<OneBasketPuff>();
    puff->MakeBasketPuff(level, state, true);
    puff->SetDeltaRecoverTime(rest);
    player().BasketPuff.push_back(puff);
  }
};

TEST_F(ScenePlayTest, ShortAbsencesCreditNothingButMoveThePauseTime) {
  Enter("Scene_Basket");
  player().treePuffCount = 5;
  AddBasketPuff(1, STATE::WORKING);
  Away(39);
  EXPECT_EQ(player().treePuffCount, 5);
  EXPECT_EQ(player().gold, 0);
  EXPECT_EQ(PauseTime(), engine::TicksToText(clock->NowTicks()));
}

TEST_F(ScenePlayTest, TheTreeFillsUpToItsCapacity) {
  Enter("Scene_Basket");
  player().treePuffCount = 10;
  Away(600);
  EXPECT_EQ(player().treePuffCount, 13);

  // A scene that grows them itself is handed them instead (the tree, a second later).
  TestScene& tree = *Enter("Scene_Tree");
  player().treePuffCount = 10;
  Away(600);
  EXPECT_EQ(player().treePuffCount, 10);
  EXPECT_EQ(tree.treePuffsHanded, 3);
}

TEST_F(ScenePlayTest, WorkingPuffsEarnForTheirAwayWindow) {
  struct Case {
    double away;
    int64_t gold;
  };
  for (const Case& c : {Case{3600, 600}, Case{100, 200}}) {
    Enter("Scene_Basket");
    player().gold = 0;
    player().BasketPuff.clear();
    AddBasketPuff(1, STATE::WORKING);  // a drop of 10 every 5 s, 300 s of away production
    gm().isWatchAD = true;             // no popup
    Away(c.away);
    EXPECT_EQ(player().gold, c.gold) << c.away;
    EXPECT_FALSE(gm().isWatchAD);
  }
}

TEST_F(ScenePlayTest, RestingPuffsRestWhileAway) {
  Enter("Scene_Basket");
  AddBasketPuff(1, STATE::RECOVER, 50);
  AddBasketPuff(1, STATE::RECOVER, 50);
  Away(60);
  EXPECT_EQ(player().BasketPuff[0]->state, STATE::WORKING);
  EXPECT_EQ(player().gold, 0);  // it earns nothing for this absence

  player().BasketPuff[1]->state = STATE::RECOVER;
  player().BasketPuff[1]->deltaRecoverTime = 50;
  player().BasketPuff.erase(player().BasketPuff.begin());
  Away(45);
  EXPECT_EQ(player().BasketPuff[0]->state, STATE::RECOVER);
  EXPECT_NEAR(player().BasketPuff[0]->deltaRecoverTime, 5, 0.1);
}

TEST_F(ScenePlayTest, TheGoldCreditShowsAPopupUnlessAnAdvertJustPlayed) {
  Enter("Scene_Basket");
  AddBasketPuff(1, STATE::WORKING);
  Away(3600);
  EXPECT_EQ(player().gold, 600);
  ASSERT_EQ(gm().alerts.size(), 1u);
  auto* confirm = dynamic_cast<Popup_Confirm*>(gm().alerts[0].get());
  ASSERT_NE(confirm, nullptr);
  EXPECT_NE(confirm->label_text->text.find("600"), std::string::npos);

  // Signed in: the pause reports the score, which marks the next credit as following an advert.
  testing::FakeGameServices::Record services;
  services.signedIn = true;
  GooglePlayServiceManager::Install(std::make_unique<testing::FakeGameServices>(&services));
  gm().isLoginGPGS = true;
  Away(3600);
  EXPECT_EQ(services.reports.size(), 1u);
  EXPECT_EQ(player().gold, 1200);
  EXPECT_EQ(gm().alerts.size(), 1u);
}

TEST_F(ScenePlayTest, TheTimeAwayIsMeasuredFromTheLossOfTheFocus) {
  Enter("Scene_Basket");
  AddBasketPuff(1, STATE::WORKING);  // a drop of 10 every 5 s, 300 s of away production
  gm().isWatchAD = true;
  Away(0, false);  // the reference point
  // Minutes of play, then 100 s away: the play is not paid again.
  for (double played : {240.0, 41.0}) {
    player().gold = 0;
    clock->AdvanceSeconds(played);
    Away(100, false);
    EXPECT_EQ(player().gold, 200) << played;
  }

  // Also while the basket is being built, the loss is the start of the time away.
  player().gold = 0;
  clock->AdvanceSeconds(500);
  gm().DontSaveLoad = true;
  world->QueueFocus(false);
  Frames(1);
  gm().DontSaveLoad = false;
  EXPECT_EQ(PauseTime(), engine::TicksToText(clock->NowTicks()));
  clock->AdvanceSeconds(100);
  world->QueueFocus(true);
  Frames(1);
  EXPECT_EQ(player().gold, 200);
}

TEST_F(ScenePlayTest, TheAdventureAndTheIntroCreditNothing) {
  Enter("Scene_Explore");
  AddBasketPuff(1, STATE::WORKING);
  engine::Preferences::Get().SetString("PAUSE_TIME", "636188256000000000");
  world->QueueFocus(false);
  Frames(1);
  const std::string lost = engine::TicksToText(clock->NowTicks());
  EXPECT_EQ(PauseTime(), lost);
  clock->AdvanceSeconds(3600);
  world->QueueFocus(true);
  Frames(1);
  EXPECT_EQ(player().gold, 0);
  EXPECT_EQ(PauseTime(), lost);  // the regain leaves it as it is

  Enter("Scene_Basket");  // the next absence counts from its own loss
  Away(10, false);
  EXPECT_EQ(player().gold, 0);
  Away(100, false);
  EXPECT_EQ(player().gold, 200);

  // In the intro neither the loss nor the regain touches the value.
  Enter("Scene_Intro");
  engine::Preferences::Get().SetString("PAUSE_TIME", "636188256000000000");
  Away(3600, false);
  EXPECT_EQ(player().gold, 200);
  EXPECT_EQ(PauseTime(), "636188256000000000");
  Scene_Base::StorePauseTime(*world);
  EXPECT_EQ(PauseTime(), "636188256000000000");
}

TEST_F(ScenePlayTest, BrokenPauseTimeOrAStartOutsideTheIntro) {
  Enter("Scene_Basket");
  AddBasketPuff(1, STATE::WORKING);
  engine::Preferences::Get().SetString("PAUSE_TIME", "yesterday");
  Away(3600, false);  // the loss leaves it too
  EXPECT_EQ(player().gold, 0);
  EXPECT_EQ(PauseTime(), "yesterday");
  Scene_Base::StorePauseTime(*world);
  EXPECT_EQ(PauseTime(), "yesterday");

  gm().isFromIntro = false;
  Away(100);
  Frames(1);
  EXPECT_EQ(world->activeSceneName(), "Scene_Intro");
}

}  // namespace
}  // namespace fw

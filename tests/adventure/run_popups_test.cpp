#include "adventure/run_popups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure/scene_explore.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/ui/ui_button.h"
#include "platform/advertisement.h"
#include "support/fake_game_services.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// An advertising service whose "rewardedVideo" readiness the test sets; it keeps the result
// callback so the test answers it.
class FakeAds : public AdvertisingService {
 public:
  bool rewardedReady = true;
  std::vector<std::string> shown;
  ResultCallback lastCallback;

  bool isInitialized() const override { return true; }
  bool IsReady(const std::string& placement) override { return placement == "rewardedVideo" && rewardedReady; }
  void Show(const std::string& placement, ResultCallback cb) override {
    shown.push_back(placement);
    lastCallback = std::move(cb);
  }
  void Show(const std::string& placement) override { shown.push_back(placement); }
  bool isShowing() const override { return false; }
};


bool Played(const std::vector<std::string>& sounds, const std::string& id) {
  return std::find(sounds.begin(), sounds.end(), id) != sounds.end();
}

class RunPopupsTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    RegisterGeneralPopups();
    auto fake = std::make_unique<FakeAds>();
    ads = fake.get();
    Advertisement::Install(std::move(fake));
    services.signedIn = true;
    GooglePlayServiceManager::Install(std::make_unique<testing::FakeGameServices>(&services));
    engine::Device::Get().networkReachable = true;
    world->RegisterScene("Scene_Explore", BuildSceneExplore);
    world->RegisterScene("Scene_Basket", [](engine::World& w) { w.CreateObject("basket"); });
  }
  void TearDown() override {
    Advertisement::Install(nullptr);
    GooglePlayServiceManager::Install(nullptr);
    GameFixture::TearDown();
  }

  // Starts a run of the Puff `id` with `gold`: the scene's start prices the items and decides on
  // the offer.
  Scene_Explore& Enter(const std::string& id, int64_t gold) {
    gm().exploer_charID = id;
    player().gold = gold;
    EXPECT_TRUE(world->LoadSceneNow("Scene_Explore"));
    Frames(1);
    Scene_Explore* run = Scene_Explore::Get();
    EXPECT_NE(run, nullptr);
    engine::Audio::Get().TakePlayed();
    return *run;
  }
  std::vector<std::string> Sounds() { return engine::Audio::Get().TakePlayed(); }
  // Ends the run at `resultDistance` with the given pickups: the course stops as at the run's end.
  void EndRun(Scene_Explore& run, double resultDistance, int coins, int leaves) {
    run.SetEnabled(false);
    run.isPauseGame = true;
    run.distance = run.baseBrickGap + resultDistance;
    run.goldCount = coins;
    run.leafCount = leaves;
  }
  // ... and opens the board.
  Popup_ScoreBoard& OpenBoard(Scene_Explore& run, double resultDistance, int coins, int leaves) {
    EndRun(run, resultDistance, coins, leaves);
    run.ShowScoreBoard();
    return *run.popup_score;
  }

  FakeAds* ads = nullptr;
  testing::FakeGameServices::Record services;
};

// --- the texts ---

TEST(ResultTexts, DistanceHasGroupsAndOneDecimalCountsHaveGroups) {
  const std::pair<double, const char*> distances[] = {
      {0, "0.0m"},       {0.04, "0.0m"},     {0.05, "0.1m"},         {9.96, "10.0m"},
      {12.34, "12.3m"},  {999.95, "1,000.0m"}, {1234567.89, "1,234,567.9m"},
  };
  for (const auto& [metres, text] : distances) EXPECT_EQ(ResultDistanceText(metres), text) << metres;
  EXPECT_EQ(ResultCountText(0), "0");
  EXPECT_EQ(ResultCountText(999), "999");
  EXPECT_EQ(ResultCountText(1234567), "1,234,567");
}

// --- start items ---

TEST_F(RunPopupsTest, TheOfferOpensOnlyWhenOnePriceIsWithinTheGold) {
  struct Case {
    const char* id;
    int64_t gold;
    bool offered;
  };
  const Case cases[] = {{"p1", 299, false}, {"p1", 300, true}, {"p5", 599, false}, {"p5", 600, true},
                        {"p5", 700, true}};
  for (const Case& c : cases) {
    Scene_Explore& run = Enter(c.id, c.gold);
    Popup_StartItem& offer = *run.popup_startItem;
    EXPECT_EQ(offer.Affordable(), c.offered) << c.id << " " << c.gold;
    EXPECT_EQ(run.isShowStartItem, c.offered) << c.id << " " << c.gold;
    Frames(70);
    EXPECT_EQ(offer.obj_product1->activeSelf(), c.offered) << c.id << " " << c.gold;
    EXPECT_EQ(offer.obj_asset->activeSelf(), c.offered) << c.id << " " << c.gold;
    if (c.offered) {
      // Slid home: the panel at its x, the buttons at their y.
      EXPECT_FLOAT_EQ(offer.obj_asset->localPosition.x, offer.p_asset);
      EXPECT_FLOAT_EQ(offer.obj_product3->localPosition.y, offer.p_product3);
    }
  }
}

TEST_F(RunPopupsTest, PricesFollowTheFlyingLevelInMoneyText) {
  Scene_Explore& run = Enter("p5", 0);
  Popup_StartItem& offer = *run.popup_startItem;
  EXPECT_EQ(offer.label_price1->text, "600");
  EXPECT_EQ(offer.label_price2->text, "1,000");
  EXPECT_EQ(offer.label_price3->text, "1,500");
  run.myPuff->char_value = 28;
  offer.CheckProductPrice();
  EXPECT_EQ(offer.price_product3, 35'700'000'000);
  EXPECT_EQ(offer.label_price1->text, "15B");
  EXPECT_EQ(offer.label_price3->text, "35B");
}

TEST_F(RunPopupsTest, BuyingTakesTheGoldReturningGivesItBackAndShortGoldRefuses) {
  Scene_Explore& run = Enter("p5", 700);
  Popup_StartItem& offer = *run.popup_startItem;

  // 700 gold: the magnet (1,000) is refused with the error sound, nothing changes.
  offer.ClickProduct("Btn_item2");
  EXPECT_TRUE(Played(Sounds(), "se_btn_error"));
  EXPECT_EQ(player().gold, 700);
  EXPECT_FALSE(run.isMagnet);
  EXPECT_FLOAT_EQ(offer.obj_content2->localPosition.y, 0);

  // Double HP (600) is bought: gold off at once, the flag set, the face pressed in, bought look.
  run.myPuff->CurrentHP = 20;
  offer.ClickProduct("Btn_item1");
  EXPECT_TRUE(Played(Sounds(), "se_base_btn"));
  EXPECT_EQ(player().gold, 100);
  EXPECT_TRUE(run.isDoubleHP);
  EXPECT_FLOAT_EQ(run.myPuff->CurrentHP, 180);  // refilled to the base HP
  EXPECT_FLOAT_EQ(offer.obj_content1->localPosition.y, -10);
  EXPECT_TRUE(offer.obj_onclick1->activeSelf());
  EXPECT_FALSE(offer.obj_default1->activeSelf());

  // Returned: the gold is where it was and the item looks as before.
  offer.ClickProduct("Btn_item1");
  EXPECT_TRUE(Played(Sounds(), "se_base_btn"));
  EXPECT_EQ(player().gold, 700);
  EXPECT_FALSE(run.isDoubleHP);
  EXPECT_FLOAT_EQ(offer.obj_content1->localPosition.y, 0);
  EXPECT_FALSE(offer.obj_onclick1->activeSelf());
  EXPECT_TRUE(offer.obj_default1->activeSelf());

  // Gold exactly at a price buys; other names do nothing.
  player().gold = 1500;
  offer.ClickProduct("Btn_item3");
  EXPECT_TRUE(run.isResume);
  EXPECT_EQ(player().gold, 0);
  Sounds();
  offer.ClickProduct("Btn_item4");
  offer.ClickProduct("");
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(player().gold, 0);
}

TEST_F(RunPopupsTest, TheOfferClosesWithTheCountdownAndBuysNothingMore) {
  Scene_Explore& run = Enter("p5", 3000);
  Popup_StartItem& offer = *run.popup_startItem;
  offer.ClickProduct("Btn_item2");
  ASSERT_TRUE(run.isMagnet);
  // The countdown (5.5 s), then the slide out (button 3 after 0.75 s, 0.3 s long).
  Frames(60 * 7);
  EXPECT_FALSE(offer.obj_asset->activeSelf());
  EXPECT_FALSE(offer.obj_product1->activeSelf());
  EXPECT_FALSE(offer.obj_product3->activeSelf());
  EXPECT_FLOAT_EQ(offer.obj_product3->localPosition.y, -300);
  // The flags stay for the run, and a click on a button reaches nothing.
  EXPECT_TRUE(run.isMagnet);
  offer.obj_product1->SetActive(true);
  auto* button = offer.obj_product1->GetComponent<engine::UIButton>();
  button->Click();
  EXPECT_FALSE(run.isDoubleHP);
  EXPECT_EQ(player().gold, 2000);
}

// --- pause ---

TEST_F(RunPopupsTest, PausePanelSlidesInAndOutAndQuitOpensTheBoard) {
  Scene_Explore& run = Enter("p5", 0);
  Popup_Pause& pause = *run.popup_pause;
  EXPECT_FLOAT_EQ(pause.gameObject().localPosition.y, 1200);
  pause.ShowPopupPause();
  Frames(62);
  EXPECT_FLOAT_EQ(pause.gameObject().localPosition.y, 0);
  pause.ClosePopupPause();
  Frames(62);
  EXPECT_FLOAT_EQ(pause.gameObject().localPosition.y, 1200);

  pause.ShowPopupPause();
  Frames(62);
  pause.QuitGame();
  EXPECT_TRUE(run.ResultShown());
  EXPECT_TRUE(run.popup_score->opened());
  Frames(62);
  EXPECT_FLOAT_EQ(pause.gameObject().localPosition.y, 1200);
  EXPECT_FLOAT_EQ(run.popup_score->gameObject().localPosition.y, 0);
}

// --- result board ---

TEST_F(RunPopupsTest, CountUpsEndOnTheResultInTheBoardsFormats) {
  struct Case {
    double distance;
    int coins, leaves;
    const char *score, *coin, *leaf;
  };
  const Case cases[] = {
      {-3.2, 0, 0, "0.0m", "0", "0"},
      {0, 5, 1, "0.0m", "5", "1"},
      {1234.56, 1234, 12, "1,234.6m", "1,234", "12"},
  };
  for (const Case& c : cases) {
    Scene_Explore& run = Enter("p5", 0);
    Popup_ScoreBoard& board = OpenBoard(run, c.distance, c.coins, c.leaves);
    Frames(60 * 3);
    EXPECT_EQ(board.label_score->text, c.score) << c.distance;
    EXPECT_EQ(board.label_coin->text, c.coin) << c.distance;
    EXPECT_EQ(board.label_leaf->text, c.leaf) << c.distance;
  }
}

TEST_F(RunPopupsTest, ACountingLabelIsLargerAndOutlinedAndComesBackAfterwards) {
  Scene_Explore& run = Enter("p5", 0);
  Popup_ScoreBoard& board = *run.popup_score;
  const int ownSize = board.label_score->fontSize;
  const auto ownEffect = board.label_score->effectStyle;
  OpenBoard(run, 500, 40, 3);
  Frames(90);  // half-way through the distance's count-up; the coins have not started
  EXPECT_EQ(board.label_score->fontSize, ownSize + 5);
  EXPECT_EQ(board.label_score->effectStyle, engine::UILabel::Effect::Outline);
  EXPECT_GT(board.label_score->effectColor.r, 0.9f);
  EXPECT_LT(board.label_score->effectColor.b, 0.1f);
  EXPECT_NE(board.label_score->text, "0.0m");
  EXPECT_NE(board.label_score->text, "500.0m");
  EXPECT_EQ(board.label_coin->fontSize, ownSize);
  Frames(60 * 2);
  EXPECT_EQ(board.label_score->text, "500.0m");
  EXPECT_EQ(board.label_score->fontSize, ownSize);
  EXPECT_EQ(board.label_score->effectStyle, ownEffect);
  EXPECT_EQ(board.label_coin->text, "40");
  EXPECT_EQ(board.label_coin->fontSize, board.label_leaf->fontSize);
}

TEST_F(RunPopupsTest, ABestDistanceIsStoredAtOnceAndReportedOnlyWhenBeaten) {
  struct Case {
    double stored;  // the stored best; a negative value: exactly the run's distance
    double score;
    bool loggedIn;
    double best;  // a negative value: the run's distance
    std::vector<int64_t> reported;
  };
  const Case cases[] = {
      {5, 10.7, true, -1, {10}},  // beaten: stored, reported without the fraction
      {-1, 10.7, true, -1, {}},   // equal: not reported
      {20, 10, true, 20, {}},     // below: the best stays
      {5, 10.7, false, -1, {}},   // not logged in: stored only
      {5, -4, true, 5, {}},       // no distance
      {0, -4, true, 0, {}},       // no distance, no best yet: 0 does not beat 0
  };
  for (const Case& c : cases) {
    services.reports.clear();
    Scene_Explore& run = Enter("p5", 0);
    EndRun(run, c.score, 0, 0);
    player().highestdistance = c.stored < 0 ? run.result_distance() : c.stored;
    gm().isLoginGPGS = c.loggedIn;
    run.ShowScoreBoard();
    // Before any frame: a save made now has it.
    EXPECT_DOUBLE_EQ(player().highestdistance, c.best < 0 ? run.result_distance() : c.best)
        << c.stored << " " << c.score;
    std::vector<int64_t> reported;
    for (const auto& r : services.reports) {
      EXPECT_EQ(r.leaderboardId, "GODOFADVENTURE");
      reported.push_back(r.score);
    }
    EXPECT_EQ(reported, c.reported) << c.stored << " " << c.score;
  }
}

TEST_F(RunPopupsTest, AFinishedAdvertPaysFourTimesTheCoinsOnceAndGoesToTheBasket) {
  Scene_Explore& run = Enter("p5", 100);
  Popup_ScoreBoard& board = OpenBoard(run, 30, 12, 0);
  LocalDataManager::TakeWritten();
  board.ReqeustBonus();
  board.ReqeustBonus();  // a second press while the first is under way
  EXPECT_TRUE(board.isAlreadyOpenAD);
  EXPECT_EQ(gm().alerts.size(), 1u);
  Frames(2);
  ASSERT_EQ(ads->shown, std::vector<std::string>{"rewardedVideo"});
  ASSERT_TRUE(ads->lastCallback);
  ads->lastCallback(ShowResult::Finished);
  EXPECT_EQ(player().gold, 148);
  EXPECT_FALSE(board.isAlreadyOpenAD);
  const auto written = LocalDataManager::TakeWritten();
  EXPECT_NE(std::find(written.begin(), written.end(), SaveFile::Adventure), written.end());
  EXPECT_TRUE(world->sceneLoadPending());
  // Whatever else answers, the bonus is not paid twice.
  board.MultipleRewardForAD();
  EXPECT_EQ(player().gold, 148);
  Frames(1);
  EXPECT_EQ(world->activeSceneName(), "Scene_Basket");
}

TEST_F(RunPopupsTest, NoBonusWithoutNetworkOrAfterASkippedAdvertAndTheButtonStaysUsable) {
  Scene_Explore& run = Enter("p5", 100);
  Popup_ScoreBoard& board = OpenBoard(run, 30, 12, 0);
  engine::Device::Get().networkReachable = false;
  Sounds();
  board.ReqeustBonus();
  EXPECT_TRUE(Played(Sounds(), "se_btn_error"));
  EXPECT_FALSE(board.isAlreadyOpenAD);
  EXPECT_FALSE(gm().HasPopup());

  engine::Device::Get().networkReachable = true;
  board.ReqeustBonus();
  Frames(2);
  ASSERT_TRUE(ads->lastCallback);
  ads->lastCallback(ShowResult::Skipped);
  EXPECT_EQ(player().gold, 100);
  EXPECT_FALSE(board.isAlreadyOpenAD);
  EXPECT_FALSE(world->sceneLoadPending());

  ads->lastCallback = nullptr;
  board.ReqeustBonus();
  Frames(2);
  ASSERT_TRUE(ads->lastCallback);
  ads->lastCallback(ShowResult::Finished);
  EXPECT_EQ(player().gold, 148);
}

TEST_F(RunPopupsTest, WithoutAnyAdvertTheWaitingPopupsTimeOutPaysTheBonus) {
  ads->rewardedReady = false;
  Scene_Explore& run = Enter("p5", 0);
  Popup_ScoreBoard& board = OpenBoard(run, 30, 12, 0);
  board.ReqeustBonus();
  Frames(60 * 15);
  EXPECT_TRUE(ads->shown.empty());
  EXPECT_EQ(player().gold, 48);
  // The bonus ends the board: the basket has replaced the run (and the board with it).
  EXPECT_EQ(world->activeSceneName(), "Scene_Basket");
  EXPECT_EQ(Scene_Explore::Get(), nullptr);
}

}  // namespace
}  // namespace fw

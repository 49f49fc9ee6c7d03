/*
 * Drives the shop popup through a running game world and checks its tabs, sliding, saving and the
 * free leaf earned by watching an advert. The fixture installs a scripted advertising service and
 * a small scene, and the tests open the popup, press its buttons by calling its methods and let
 * frames pass. Time matters throughout: the stored last watch time decides whether an advert may
 * be watched, and the frame counts are chosen to land just before or after a deadline. Sounds,
 * written saves and log lines gather in shared recorders that are emptied when taken, so tests
 * drain them before the step they want to judge.
 */
#include "shop/popup_shop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/general_popups.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/scene_base.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// Engine ticks in one minute, the unit in which the stored watch times below are shifted.
constexpr int64_t kMinute = 60 * engine::kTicksPerSecond;

// An advertising service the test answers by hand.
struct ScriptedAds : AdvertisingService {
  bool ready = true;
  std::vector<std::string> shown;
  // The callback of the latest rewarded advert. A test calls it with a result of its choice, which
  // lets it check the state between showing and answering.
  ResultCallback pending;
  bool isInitialized() const override { return true; }
  bool IsReady(const std::string&) override { return ready; }
  void Show(const std::string& placement, ResultCallback cb) override {
    shown.push_back(placement);
    pending = std::move(cb);
  }
  // Records the placement but leaves `pending` as it was, since there is no one to answer.
  void Show(const std::string& placement) override { shown.push_back(placement); }
  bool isShowing() const override { return false; }
};

bool Played(const std::vector<std::string>& sounds, const std::string& id) {
  return std::find(sounds.begin(), sounds.end(), id) != sounds.end();
}

// Sets up what the shop needs before it can open: data directory, language, registered popups, an
// advertising service and a loaded scene. The singletons touched here outlive a single test, so
// TearDown puts the service and the network flag back.
class PopupShopTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().SetLanguage("English");
    Localization::Get().Load();
    RegisterGeneralPopups();
    RegisterShopPopup();
    auto service = std::make_unique<ScriptedAds>();
    // The raw pointer is taken before the move, because afterwards the unique_ptr here is empty.
    // Advertisement owns the service; `ads` just lets the tests script it.
    ads = service.get();
    Advertisement::Install(std::move(service));
    engine::Device::Get().networkReachable = true;
    world->RegisterScene("Scene_Basket", [](engine::World& w) {
      GameObject& root = w.CreateObject("Scene_Basket");
      root.AddComponent<engine::UIPanel>();
      root.AddComponent<Scene_Base>();
    });
    world->LoadSceneNow("Scene_Basket");
    Frames(1);
  }
  void TearDown() override {
    Advertisement::Install(nullptr);
    // Some tests switch the network off, and the device is shared with the tests that run after
    // them.
    engine::Device::Get().networkReachable = true;
    GameFixture::TearDown();
  }
  // Opens the shop and lets it start.
  Popup_shop& Open(bool toLeaves = false) {
    auto* shop = dynamic_cast<Popup_shop*>(gm().ShowPopup("Popup_Shop"));
    // Throws because the ASSERT macros of gtest work only in functions returning void, and this
    // one returns a reference.
    if (!shop) throw std::runtime_error("no shop popup");
    // Must be set before the first frame, in which the shop starts and picks its opening tab.
    shop->goToLeafshop = toLeaves;
    Frames(1);
    // Empties the recorders of sounds, saves and log lines, so that a test sees just what its own
    // steps cause after opening.
    engine::Audio::Get().TakePlayed();
    LocalDataManager::TakeWritten();
    engine::Log::TakeCaptured();
    return *shop;
  }
  // The ids of the open popups.
  std::vector<std::string> Popups() {
    std::vector<std::string> ids;
    // Entries can be empty once their popup has been destroyed, hence the check.
    for (auto& a : gm().alerts)
      if (a) ids.push_back(a->gameObject().name);
    return ids;
  }
  // The stored text for a moment `ticks` before now; a negative value gives a moment in the
  // future.
  std::string Ago(int64_t ticks) { return engine::TicksToText(clock->NowTicks() - ticks); }

  ScriptedAds* ads = nullptr;
};

TEST_F(PopupShopTest, TabsShowExactlyTheirPanelAndMoveRightWhenSelected) {
  Popup_shop& shop = Open();
  struct Case {
    const char* name;
    MENU menu;
  };
  // Names are matched exactly, including case: "Shop" and "harvest" select MENU::NONE. No tab
  // equals NONE, so in those rounds all four panels must be hidden and all four buttons back at
  // their resting place.
  for (const Case& c : {Case{"Harvest", MENU::HARVEST}, Case{"Adventure", MENU::ADVENTURE}, Case{"Box", MENU::BOX},
                        Case{"Leaf", MENU::LEAF}, Case{"Shop", MENU::NONE}, Case{"harvest", MENU::NONE}}) {
    SCOPED_TRACE(c.name);
    shop.ClickMenu(c.name);
    EXPECT_EQ(shop.current_menu, c.menu);
    struct Tab {
      MENU menu;
      GameObject* panel;
      GameObject* button;
      // A reference into the shop's own list: index 0 is the resting position, index 1 the
      // selected one, `shift` further right.
      const std::vector<engine::Vec3>& at;
      float shift;
    };
    for (const Tab& t : {Tab{MENU::HARVEST, &shop.panelHarvest->gameObject(), shop.menu_harvest, shop.pHarvest, 10},
                         Tab{MENU::ADVENTURE, &shop.panelAdventure->gameObject(), shop.menu_adventure,
                             shop.pAdventure, 12},
                         Tab{MENU::BOX, shop.panelBox, shop.menu_box, shop.pBox, 14},
                         Tab{MENU::LEAF, shop.panelLeaf, shop.menu_leaf, shop.pLeaf, 16}}) {
      const bool selected = t.menu == c.menu;
      EXPECT_EQ(t.panel->activeSelf(), selected) << t.panel->name;
      ASSERT_EQ(t.at.size(), 2u);
      EXPECT_FLOAT_EQ(t.at[1].x - t.at[0].x, t.shift);
      EXPECT_FLOAT_EQ(t.button->localPosition.x, t.at[selected ? 1 : 0].x) << t.button->name;
    }
  }
  // The tab buttons send their own names.
  shop.menu_adventure->GetComponent<engine::UIButton>()->Click();
  EXPECT_EQ(shop.current_menu, MENU::ADVENTURE);
}

TEST_F(PopupShopTest, OpensOnTheHarvestTabUnlessSentToTheLeaves) {
  for (bool toLeaves : {false, true}) {
    Popup_shop& shop = Open(toLeaves);
    EXPECT_EQ(shop.current_menu, toLeaves ? MENU::LEAF : MENU::HARVEST);
    EXPECT_EQ(shop.panelLeaf->activeSelf(), toLeaves);
    EXPECT_EQ(shop.panelHarvest->gameObject().activeSelf(), !toLeaves);
    // The popup has to be gone before the next round opens another; the frame after Destroy lets
    // the removal take effect.
    shop.gameObject().Destroy();
    Frames(1);
  }
}

TEST_F(PopupShopTest, ARequestForAPageOpensTheShopThere) {
  // As the basket asks for it when the leaves are too few: by request, not knowing the shop's type.
  struct Case {
    const char* page;
    MENU menu;
  };
  // An unknown page such as "nowhere" still opens the shop, on its default harvest tab.
  for (const Case& c : {Case{"Leaf", MENU::LEAF}, Case{"Harvest", MENU::HARVEST}, Case{"nowhere", MENU::HARVEST}}) {
    auto* shop = dynamic_cast<Popup_shop*>(ShowPopupAtPage("Popup_Shop", c.page));
    ASSERT_NE(shop, nullptr) << c.page;
    Frames(1);
    EXPECT_EQ(shop->current_menu, c.menu) << c.page;
    shop->gameObject().Destroy();
    Frames(1);
  }
}

TEST_F(PopupShopTest, SlidesInFromTheLeftAndClosesToTheLeftOnce) {
  // Opened without the Open helper, since that runs a frame and the slide would already have left
  // its starting point at -700.
  auto* shop = dynamic_cast<Popup_shop*>(gm().ShowPopup("Popup_Shop"));
  ASSERT_NE(shop, nullptr);
  EXPECT_FLOAT_EQ(shop->gameObject().localPosition.x, -700);
  Frames(40);
  EXPECT_FLOAT_EQ(shop->gameObject().localPosition.x, 0);
  EXPECT_FLOAT_EQ(shop->gameObject().localPosition.y, 0);

  std::vector<int32_t> results;
  shop->Insert_callback([&](int32_t r) { results.push_back(r); });
  // The reference turns false once the popup is destroyed, whereas the plain pointer would dangle
  // after the closing slide.
  engine::Ref<Popup_shop> ref = shop->ref<Popup_shop>();
  shop->ClickClose();
  shop->ClickClose();
  // The second click must not report again: one result of 0 arrives, and it does so at once,
  // before the slide has run.
  EXPECT_EQ(results, std::vector<int32_t>{0});
  // Stops midway through the closing slide, where the popup still exists but is already left of
  // the centre.
  Frames(15);
  ASSERT_TRUE(ref);
  EXPECT_LT(ref->gameObject().localPosition.x, 0);
  EXPECT_FLOAT_EQ(ref->gameObject().localPosition.y, 0);
  Frames(30);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Popups().empty());
}

TEST_F(PopupShopTest, ClosingSavesTheShopOnlyAfterAPurchase) {
  for (bool bought : {false, true}) {
    Popup_shop& shop = Open();
    // Set by hand in place of a real purchase; closing reads it to decide whether to write the
    // shop and player saves.
    shop.isUpdate = bought;
    shop.ClickClose();
    EXPECT_EQ(LocalDataManager::TakeWritten(),
              bought ? std::vector<SaveFile>({SaveFile::Shop, SaveFile::Player}) : std::vector<SaveFile>());
    EXPECT_TRUE(Played(engine::Audio::Get().TakePlayed(), "se_base_btn"));
    // Lets the closing slide finish so the next round starts without this popup.
    Frames(40);
  }
}

TEST_F(PopupShopTest, TheFreeLeafStateFollowsTheLastWatchTime) {
  struct Case {
    const char* name;
    std::optional<int64_t> ago;  // else the text below
    std::string text;
    bool available;
    double left;  // deltaADTime while waiting
    bool resetToNow;
  };
  // The wait is 30 minutes from the stored time: watched 10 minutes ago leaves 20 minutes, or 1200
  // seconds, while exactly 30 minutes is already enough. A time two days ahead is replaced by the
  // current time and costs a full day, 86,400 seconds. Text that is no tick count makes the advert
  // available and stays as it is. The "never watched" entry copies the player's initial value
  // while the array is built, before the loop overwrites it.
  const Case cases[] = {
      {"watched 40 minutes ago", 40 * kMinute, "", true, 0, false},
      {"watched exactly 30 minutes ago", 30 * kMinute, "", true, 0, false},
      {"watched 10 minutes ago", 10 * kMinute, "", false, 1200, false},
      {"stored two days ahead", -2 * 1440 * kMinute, "", false, 86'400, true},
      {"never watched", std::nullopt, player().lastWatchAdTime, true, 0, false},
      {"not a tick count", std::nullopt, "soon", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lastWatch = c.ago ? Ago(*c.ago) : c.text;
    player().lastWatchAdTime = lastWatch;
    Popup_shop& shop = Open();  // its start looks at the time, its first frame counts down
    EXPECT_EQ(shop.canWatchAD, c.available);
    EXPECT_EQ(shop.waitForAD, !c.available);
    EXPECT_EQ(shop.label_ad_timer->gameObject().activeSelf(), !c.available);
    EXPECT_EQ(shop.freeAd_ani->GetInteger("show"), c.available ? 0 : 1);
    if (!c.available) {
      // The tolerance covers the one frame that Open has already counted down.
      EXPECT_NEAR(shop.deltaADTime, c.left, 0.05);
    }
    if (c.resetToNow) {
      const auto stored = engine::TicksFromText(player().lastWatchAdTime);
      ASSERT_TRUE(stored);
      EXPECT_NEAR(static_cast<double>(clock->NowTicks() - *stored), 0, engine::kTicksPerSecond);
    } else {
      EXPECT_EQ(player().lastWatchAdTime, lastWatch);
    }
    shop.gameObject().Destroy();
    Frames(1);
  }
}

TEST_F(PopupShopTest, TheCoolDownCountsDownAndFreesTheButtonWithoutReopening) {
  // Leaves two seconds of the 30 minutes. After the first frame slightly less than two remain, and
  // the label rounds down to "0:01".
  player().lastWatchAdTime = Ago(30 * kMinute - 2 * engine::kTicksPerSecond);
  Popup_shop& shop = Open(true);
  EXPECT_FALSE(shop.canWatchAD);
  EXPECT_EQ(shop.label_ad_timer->text, "0:01");
  shop.OnUnityAD();
  EXPECT_TRUE(Played(engine::Audio::Get().TakePlayed(), "se_btn_error"));
  // At sixty frames a second this is a little over two seconds, enough to pass the end of the
  // wait.
  Frames(125);
  EXPECT_TRUE(shop.canWatchAD);
  EXPECT_FALSE(shop.waitForAD);
  EXPECT_FALSE(shop.label_ad_timer->gameObject().activeSelf());
  EXPECT_EQ(shop.freeAd_ani->show, 0);
  shop.OnUnityAD();
  EXPECT_TRUE(shop.isAlreadyOpenAD);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popup_Shop", "Popup_Loading2D"}));
}

TEST_F(PopupShopTest, TheAdvertsResultDecidesTheFreeLeaf) {
  struct Case {
    ShowResult result;
    int64_t leaves;
    const char* line;
  };
  for (const Case& c : {Case{ShowResult::Finished, 1, "The ad was successfully shown."},
                        Case{ShowResult::Skipped, 0, "The ad was skipped before reaching the end."},
                        Case{ShowResult::Failed, 0, "The ad failed to be shown."}}) {
    SCOPED_TRACE(c.line);
    player().leaf = 0;
    player().lastWatchAdTime = Ago(60 * kMinute);
    // The flag is set to true further down in each round, so it has to be cleared for the later
    // check to mean something.
    gm().isWatchAD = false;
    ads->shown.clear();
    Popup_shop& shop = Open(true);
    shop.OnUnityAD();
    EXPECT_TRUE(shop.isAlreadyOpenAD);
    ASSERT_TRUE(shop.Loading);
    EXPECT_TRUE(shop.Loading->TimeSet);
    // The waiting popup's own limit in seconds; if it runs out without an advert, the leaf is
    // granted, as the last test shows.
    EXPECT_DOUBLE_EQ(shop.Loading->deltaTime, 14);
    EXPECT_TRUE(ads->shown.empty());  // the first look at the advert waits half a second
    Frames(35);
    ASSERT_EQ(ads->shown, std::vector<std::string>{"rewardedVideo"});
    EXPECT_TRUE(gm().isWatchAD);
    // Time for the waiting popup to disappear. The leaf count must still be 0 afterwards, because
    // from here the advert's result decides.
    Frames(40);
    EXPECT_EQ(Popups(), std::vector<std::string>{"Popup_Shop"});  // the waiting popup left untold
    EXPECT_EQ(player().leaf, 0);
    LocalDataManager::TakeWritten();
    engine::Log::TakeCaptured();

    // Taken right before the answer with no frame in between, so the stored watch time can be
    // compared for exact equality.
    const std::string answeredAt = engine::TicksToText(clock->NowTicks());
    ads->pending(c.result);
    EXPECT_EQ(player().leaf, c.leaves);
    EXPECT_FALSE(shop.isAlreadyOpenAD);
    EXPECT_TRUE(LogContains(c.line));
    const bool granted = c.leaves == 1;
    EXPECT_EQ(LocalDataManager::TakeWritten(),
              granted ? std::vector<SaveFile>({SaveFile::Ads, SaveFile::Player}) : std::vector<SaveFile>());
    EXPECT_EQ(shop.canWatchAD, !granted);
    if (granted) {
      EXPECT_EQ(player().lastWatchAdTime, answeredAt);
      Frames(1);
      // One frame into the new 30 minute wait, rounded down to whole seconds.
      EXPECT_EQ(shop.label_ad_timer->text, "29:59");
      EXPECT_TRUE(shop.label_ad_timer->gameObject().activeInHierarchy());
    }
    shop.gameObject().Destroy();
    Frames(1);
  }
}

TEST_F(PopupShopTest, RefusedFreeLeafRequestsPlayTheErrorSoundAndSayWhy) {
  struct Case {
    const char* name;
    bool network;
    int64_t watchedAgo;
    bool pressTwice;
    std::string_view message;
  };
  // The order of the checks shows in the second case: without network while also cooling down, the
  // network message wins.
  for (const Case& c : {Case{"no network", false, 60 * kMinute, false, RefusalKey::NO_NETWORK},
                        Case{"no network while cooling down", false, 5 * kMinute, false, RefusalKey::NO_NETWORK},
                        Case{"cooling down", true, 5 * kMinute, false, RefusalKey::FREE_LEAF_WAITING},
                        Case{"a request already running", true, 60 * kMinute, true, RefusalKey::VIDEO_LOADING}}) {
    SCOPED_TRACE(c.name);
    engine::Device::Get().networkReachable = c.network;
    player().leaf = 0;
    player().lastWatchAdTime = Ago(c.watchedAgo);
    Popup_shop& shop = Open(true);
    if (c.pressTwice) {
      shop.OnUnityAD();
      // Drops the sounds of the first, accepted press, so the error sound found below belongs to
      // the second one.
      engine::Audio::Get().TakePlayed();
    }
    shop.OnUnityAD();
    EXPECT_TRUE(Played(engine::Audio::Get().TakePlayed(), "se_btn_error"));
    GameObject* message = world->Find("Toast_Refusal");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetComponent<Toast_Refusal>()->key, c.message);
    // Removed so that the search by name in the next round finds that round's message and not this
    // one.
    message->Destroy();
    const auto open = Popups();
    // The second press must not open another waiting popup, and a request refused on its first
    // press opens none.
    EXPECT_EQ(std::count(open.begin(), open.end(), "Popup_Loading2D"), c.pressTwice ? 1 : 0);
    EXPECT_EQ(shop.isAlreadyOpenAD, c.pressTwice);
    EXPECT_EQ(player().leaf, 0);
    shop.gameObject().Destroy();
    // After the double press the waiting popup is still open and would otherwise carry on into the
    // next round.
    for (auto& a : gm().alerts)
      if (a) a->gameObject().Destroy();
    Frames(1);
  }
}

TEST_F(PopupShopTest, WithoutAnyAdvertTheWaitingPopupGrantsTheLeafAfterFourteenSeconds) {
  // With no advert ready, Show is not called, and the waiting popup is left to run to its limit.
  ads->ready = false;
  player().leaf = 0;
  Popup_shop& shop = Open(true);
  shop.OnUnityAD();
  // 13 seconds at sixty frames each, still short of the limit of 14; the 70 frames below bring the
  // total to 850, about 14.2 seconds.
  Frames(13 * 60);
  EXPECT_EQ(player().leaf, 0);
  EXPECT_TRUE(shop.isAlreadyOpenAD);
  Frames(70);
  EXPECT_EQ(player().leaf, 1);
  EXPECT_FALSE(shop.isAlreadyOpenAD);
  // A leaf granted this way starts the cool-down just as a finished advert does.
  EXPECT_FALSE(shop.canWatchAD);
  EXPECT_TRUE(ads->shown.empty());
}

}  // namespace
}  // namespace fw

#include "boxes/rewarded_ad.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/general_popups.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// An advertising service whose readiness the test sets per placement; it records every show.
class FakeAds : public AdvertisingService {
 public:
  std::map<std::string, bool> ready;
  std::map<std::string, int> readyChecks;
  std::vector<std::string> shown;  // placement, with "+callback" when one was given
  ResultCallback lastCallback;

  bool isInitialized() const override { return true; }
  bool IsReady(const std::string& placement) override {
    ++readyChecks[placement];
    return ready[placement];
  }
  void Show(const std::string& placement, ResultCallback cb) override {
    shown.push_back(placement + (cb ? "+callback" : ""));
    lastCallback = std::move(cb);
  }
  void Show(const std::string& placement) override { shown.push_back(placement); }
  bool isShowing() const override { return false; }
};

class Feature : public engine::Behaviour {};

class RewardedAdTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    RegisterGeneralPopups();
    auto fake = std::make_unique<FakeAds>();
    ads = fake.get();
    Advertisement::Install(std::move(fake));
    GameObject& obj = world->CreateObject("Feature");
    feature = &obj.AddComponent<Feature>();
    world->FlushAwake();
  }
  void TearDown() override {
    Advertisement::Install(nullptr);
    GameFixture::TearDown();
  }
  // The waiting popup as the features open it; its callback is the feature's grant.
  Popup_Loading2D* OpenLoading(bool countDown) {
    auto* popup = dynamic_cast<Popup_Loading2D*>(gm().ShowPopup("Popup_Loading2D"));
    if (countDown) popup->SetTime(14);
    popup->Insert_callback([this](int32_t) { ++popupGrants; });
    return popup;
  }
  RewardedAdRequest Request(Popup_Loading2D* loading) {
    RewardedAdRequest r;
    if (loading) r.loading = loading->ref<Popup_Loading2D>();
    r.grant = [this] { ++grants; };
    r.clearBusy = [this] { ++busyCleared; };
    r.onVideoMissing = [this] { ++videoMissing; };
    r.onResult = [this](ShowResult res) { results.push_back(res); };
    return r;
  }
  void Start(RewardedAdRequest r) { feature->StartCoroutine(RewardedAdRoutine(std::move(r))); }
  // Runs frames until the routine has ended (at most `seconds` of game time).
  void RunUntilDone(double seconds = 400) {
    for (int i = 0; i < seconds * 60 && world->routineCount() > 0; ++i) Frames(1);
  }

  FakeAds* ads = nullptr;
  Feature* feature = nullptr;
  int grants = 0, busyCleared = 0, videoMissing = 0, popupGrants = 0;
  std::vector<ShowResult> results;
};

TEST_F(RewardedAdTest, TheRoutineTakesTheFirstPathThatIsReady) {
  struct Case {
    const char* name;
    bool rewardedReady, videoReady, isAdAvailable, setWatchAD, countDown;
    std::vector<std::string> shown;
    int grants, busyCleared, videoMissing, popupGrants;
    bool watchAD;
  };
  const Case cases[] = {
      // The advert shows at once; the waiting popup is closed before its count-down can grant.
      {"rewarded ready", true, true, false, true, true, {"rewardedVideo+callback"}, 0, 0, 0, 0, true},
      // The paper box leaves the away-gold message alone.
      {"paper box", true, false, false, false, true, {"rewardedVideo+callback"}, 0, 0, 0, 0, false},
      // The fallback grants by itself, once, and closes the popup without its callback.
      {"fallback video", false, true, false, true, false, {"video"}, 1, 1, 0, 0, true},
      // Nothing ready: the popup's count-down is the only grant.
      {"nothing ready", false, false, false, true, true, {}, 0, 0, 1, 1, true},
      // The feature's advert setting ends the routine before the fallback.
      {"IsAdAvailable", false, true, true, true, false, {}, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads->ready = {{"rewardedVideo", c.rewardedReady}, {"video", c.videoReady}};
    ads->shown.clear();
    grants = busyCleared = videoMissing = popupGrants = 0;
    gm().isWatchAD = false;
    Popup_Loading2D* loading = OpenLoading(c.countDown);
    RewardedAdRequest r = Request(loading);
    r.IsAdAvailable = c.isAdAvailable;
    r.setWatchAD = c.setWatchAD;
    Start(std::move(r));
    RunUntilDone();
    ASSERT_EQ(world->routineCount(), 0u);
    Frames(20 * 60);  // past any count-down of the waiting popup
    EXPECT_EQ(ads->shown, c.shown);
    EXPECT_EQ(grants, c.grants);
    EXPECT_EQ(busyCleared, c.busyCleared);
    EXPECT_EQ(videoMissing, c.videoMissing);
    EXPECT_EQ(popupGrants, c.popupGrants);
    EXPECT_EQ(gm().isWatchAD, c.watchAD);
    EXPECT_FALSE(gm().HasPopup()) << "the waiting popup stayed open";
  }
}

TEST_F(RewardedAdTest, TheResultCallbackReachesTheFeature) {
  ads->ready["rewardedVideo"] = true;
  Start(Request(OpenLoading(true)));
  ASSERT_TRUE(ads->lastCallback);
  ads->lastCallback(ShowResult::Skipped);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
}

TEST_F(RewardedAdTest, EachHalfSecondWaitCountsOnlyTheFrameLength) {
  // Adding 0.5 per wait would reach the fallback after about 5 s; the frame's length makes the
  // rewarded placement's wait run 240 half-second waits at 60 frames per second.
  ads->ready["video"] = true;
  Start(Request(nullptr));
  Frames(100 * 60);
  EXPECT_TRUE(ads->shown.empty());
  EXPECT_GT(ads->readyChecks["rewardedVideo"], 200);
  RunUntilDone();
  EXPECT_EQ(ads->shown, std::vector<std::string>{"video"});
  EXPECT_EQ(grants, 1);
}

TEST_F(RewardedAdTest, TheFirstWaitComesBeforeTheFirstCheck) {
  ads->ready["rewardedVideo"] = true;
  RewardedAdRequest r = Request(nullptr);
  r.firstWait = 0.5;
  Start(std::move(r));
  EXPECT_TRUE(ads->shown.empty());
  Frames(30);
  EXPECT_EQ(ads->shown, std::vector<std::string>{"rewardedVideo+callback"});
}

TEST_F(RewardedAdTest, AWaitingPopupThatTimedOutEndsTheRequest) {
  // The waiting popup's count-down runs out and grants; an advert that becomes ready later must
  // not show, nor grant a second time.
  Popup_Loading2D* loading = OpenLoading(true);
  Start(Request(loading));
  Frames(15 * 60);
  EXPECT_EQ(popupGrants, 1);
  ads->ready["rewardedVideo"] = true;
  ads->ready["video"] = true;
  RunUntilDone();
  EXPECT_TRUE(ads->shown.empty());
  EXPECT_EQ(grants, 0);
  EXPECT_EQ(popupGrants, 1);
  EXPECT_TRUE(gm().isWatchAD);
}

TEST_F(RewardedAdTest, ADestroyedHostStopsTheRoutine) {
  ads->ready["video"] = true;
  Start(Request(OpenLoading(false)));
  Frames(5 * 60);
  feature->gameObject().Destroy();
  Frames(400 * 60);
  EXPECT_TRUE(ads->shown.empty());
  EXPECT_EQ(grants + busyCleared + videoMissing, 0);
  EXPECT_FALSE(gm().isWatchAD);
}

TEST_F(RewardedAdTest, FailingCallbacksAreLoggedAndTheRoutineGoesOn) {
  ads->ready["video"] = true;
  RewardedAdRequest r = Request(nullptr);
  r.grant = [] { throw std::runtime_error("no leaf"); };
  Start(std::move(r));
  RunUntilDone();
  EXPECT_TRUE(LogContains("grant failed: no leaf"));
  EXPECT_EQ(busyCleared, 1);
  EXPECT_TRUE(gm().isWatchAD);

  ads->ready["rewardedVideo"] = true;
  r = Request(nullptr);
  r.onResult = [](ShowResult) { throw std::runtime_error("no result"); };
  Start(std::move(r));
  ASSERT_TRUE(ads->lastCallback);
  EXPECT_NO_THROW(ads->lastCallback(ShowResult::Finished));
  EXPECT_TRUE(LogContains("result callback failed: no result"));
}

}  // namespace
}  // namespace fw

#include "platform/advert_stand_in.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/general_popups.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/ui/ui_label.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;
using Mode = StandInAdvertising::Mode;

class AdvertStandInTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Advertisement::Install(std::make_unique<StandInAdvertising>());
    ads = StandInAdvertising::Installed();
    ASSERT_NE(ads, nullptr);
  }
  void TearDown() override {
    // The installed service is reached through static functions and would otherwise carry over
    // into the next test in this process.
    Advertisement::Install(nullptr);
    GameFixture::TearDown();
  }
  // Shows an advert whose answers land in `results`, each with the frame it came in.
  void Show(const std::string& placement = "rewardedVideo") {
    ads->Show(placement, [this](ShowResult r) {
      results.push_back(r);
      answerFrames.push_back(world->frameCount());
    });
  }
  GameObject* Screen() { return world->Find("AdvertStandIn"); }
  std::string Countdown() {
    GameObject* label = world->Find("label_countdown");
    // A missing label gives a readable mismatch in the expectation instead of a null dereference.
    return label ? label->GetComponent<engine::UILabel>()->text : "(none)";
  }

  StandInAdvertising* ads = nullptr;
  std::vector<ShowResult> results;
  std::vector<int64_t> answerFrames;
};

TEST_F(AdvertStandInTest, EachModeAnswersOnceInItsFrameAndHoldsForTheNextRequests) {
  struct Case {
    Mode mode;
    bool ready;
    bool screen;       // an advert screen with its skip button is shown
    int answerFrame;   // frames after Show in which the answer comes
    ShowResult result;
  };
  // At 60 frames a second, 300 frames are the five seconds the countdown starts from, and 60
  // frames are one second.
  const Case cases[] = {
      {Mode::Ready, true, true, 300, ShowResult::Finished},
      {Mode::Skip, true, true, 60, ShowResult::Skipped},
      {Mode::Fail, true, false, 1, ShowResult::Failed},
      {Mode::NotReady, false, false, 1, ShowResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StandInAdvertising::ModeName(c.mode));
    ads->SetMode(c.mode);
    EXPECT_EQ(ads->IsReady("rewardedVideo"), c.ready);
    EXPECT_EQ(ads->IsReady("video"), c.ready);
    for (int request = 0; request < 2; ++request) {  // the mode holds for the following request
      results.clear();
      answerFrames.clear();
      // Taken before Show, so a Skip request made in frame N must still be unanswered after 59
      // more frames and answered in frame N + 60.
      const int64_t shownIn = world->frameCount();
      Show();
      EXPECT_TRUE(results.empty()) << "answered inside Show";
      EXPECT_EQ(world->Find("SkipAd") != nullptr, c.screen);
      Frames(c.answerFrame - 1);
      EXPECT_TRUE(results.empty()) << "answered early";
      Frames(1);
      ASSERT_EQ(results.size(), 1u);
      EXPECT_EQ(results[0], c.result);
      EXPECT_EQ(answerFrames[0], shownIn + c.answerFrame);
      // Runs past the longest wait of 300 frames, so a second answer from any mode would show up
      // here.
      Frames(400);
      EXPECT_EQ(results.size(), 1u) << "answered twice";
      EXPECT_EQ(Screen(), nullptr);
    }
  }
}

TEST_F(AdvertStandInTest, VideoOnlyReadiesOnlyTheFallbackPlacement) {
  ads->SetMode(Mode::VideoOnly);
  EXPECT_FALSE(ads->IsReady("rewardedVideo"));
  EXPECT_TRUE(ads->IsReady("video"));
  EXPECT_FALSE(ads->IsReady("interstitial"));

  // The fallback shows its screen and is watched to the end, with nobody told.
  ads->Show("video");
  ASSERT_NE(Screen(), nullptr);
  EXPECT_NE(world->Find("SkipAd"), nullptr);
  EXPECT_TRUE(ads->isShowing());
  Frames(299);
  EXPECT_NE(Screen(), nullptr);
  Frames(1);
  EXPECT_EQ(Screen(), nullptr);
  EXPECT_FALSE(ads->isShowing());

  // The rewarded placement, asked anyway, fails in the next frame without a screen.
  const int64_t shownIn = world->frameCount();
  Show("rewardedVideo");
  EXPECT_EQ(world->Find("SkipAd"), nullptr);
  Frames(1);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
  EXPECT_EQ(answerFrames, std::vector<int64_t>{shownIn + 1});
}

// Asks for an advert from inside a frame, in its first fixed step.
struct Requester : engine::Behaviour {
  std::function<void()> request;
  int64_t requestedIn = -1;
  void FixedUpdate() override {
    // Fixed steps keep coming while the object lives; the frame number stored before the request
    // limits it to one.
    if (requestedIn >= 0) return;
    requestedIn = gameObject().world().frameCount();
    request();
  }
};

TEST_F(AdvertStandInTest, AShowFromInsideAFrameAnswersInALaterFrame) {
  for (Mode mode : {Mode::Fail, Mode::Skip}) {
    SCOPED_TRACE(StandInAdvertising::ModeName(mode));
    ads->SetMode(mode);
    results.clear();
    answerFrames.clear();
    GameObject& obj = world->CreateObject("Requester");
    auto& requester = obj.AddComponent<Requester>();
    requester.request = [this] { Show(); };
    // A frame need not contain a fixed step, so a few frames are allowed. The loop stops right
    // after the frame that made the request, which the next check relies on.
    for (int i = 0; i < 5 && requester.requestedIn < 0; ++i) Frames(1);
    ASSERT_EQ(requester.requestedIn, world->frameCount());
    EXPECT_TRUE(results.empty()) << "answered in the frame of the request";
    Frames(mode == Mode::Fail ? 1 : 60);
    EXPECT_EQ(answerFrames, std::vector<int64_t>{requester.requestedIn + (mode == Mode::Fail ? 1 : 60)});
    obj.Destroy();
  }
}

TEST_F(AdvertStandInTest, TheCountdownShowsWholeSecondsLeft) {
  Show();
  struct Step {
    int frames;  // frames run since Show
    const char* label;
  };
  int run = 0;
  // The frame numbers are totals since Show, so each pass runs only the difference, such as 239 -
  // 60 = 179. Seconds are rounded up: after 59 frames 241 remain, a little over four seconds, and
  // the label still says 5; after 299 one frame remains and it says 1.
  for (const Step& s : {Step{0, "5"}, Step{59, "5"}, Step{60, "4"}, Step{239, "2"}, Step{299, "1"}}) {
    Frames(s.frames - run);
    run = s.frames;
    EXPECT_EQ(Countdown(), s.label) << s.frames;
  }
  EXPECT_TRUE(results.empty());
}

TEST_F(AdvertStandInTest, TheSkipButtonClosesWithSkippedAndNothingFollows) {
  Show();
  Frames(30);
  world->Find("SkipAd")->GetComponent<engine::UIButton>()->Click();
  // No frame runs between the click and this check, so the answer has to come from within Click.
  ASSERT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
  // Goes beyond frame 300, where the advert would have finished had it not been skipped.
  Frames(400);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(Screen(), nullptr);
}

TEST_F(AdvertStandInTest, TheScreenLiesAboveOpenPopupsAndTakesTheirTouches) {
  RegisterGeneralPopups();
  ASSERT_NE(gm().ShowPopup("Popup_Confirm"), nullptr);
  gm().ShowPopup("Popup_Confirm");  // two popups, the upper one at a higher depth
  Show();
  Frames(1);
  const auto order = engine::UIBuildDrawOrder(*world);
  GameObject* skip = world->Find("SkipAd");
  const engine::Vec3 at = skip->position();
  EXPECT_EQ(engine::UIHitTest(order, {at.x, at.y}), skip);
  // A point well away from the button must still hit a child of the advert screen, not one of the
  // popups beneath it.
  GameObject* elsewhere = engine::UIHitTest(order, {at.x + 200, at.y + 600});
  ASSERT_NE(elsewhere, nullptr);
  EXPECT_EQ(elsewhere->parent(), Screen());
}

TEST_F(AdvertStandInTest, TheAdvertSurvivesASceneChangeAndStillAnswers) {
  for (const char* name : {"SceneA", "SceneB"})
    world->RegisterScene(name, [name](engine::World& w) { w.CreateObject(name); });
  world->LoadSceneNow("SceneA");
  Show();
  Frames(100);
  // The change is only requested here and has happened by the end of the next frame, unlike with
  // LoadSceneNow.
  world->LoadScene("SceneB");
  Frames(1);
  ASSERT_NE(world->Find("SceneB"), nullptr);
  EXPECT_NE(world->Find("SkipAd"), nullptr);
  // 100 + 1 + 199 makes 300 frames, so the scene change neither restarts nor shortens the advert.
  Frames(199);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
}

TEST_F(AdvertStandInTest, ItShowsFromTheRequestUntilTheAnswerInEveryMode) {
  for (Mode mode : {Mode::Ready, Mode::Skip, Mode::Fail, Mode::NotReady}) {
    SCOPED_TRACE(StandInAdvertising::ModeName(mode));
    ads->SetMode(mode);
    results.clear();
    EXPECT_FALSE(ads->isShowing());
    Show();
    EXPECT_TRUE(ads->isShowing());
    // The bound on the world's frame count ends the loop if an answer never comes; the isShowing
    // check after it then fails instead of the test hanging.
    while (results.empty() && world->frameCount() < 10000) {
      EXPECT_TRUE(ads->isShowing());
      Frames(1);
    }
    EXPECT_FALSE(ads->isShowing());
  }
  // Two at once: it shows until both have answered.
  ads->SetMode(Mode::Ready);
  results.clear();
  // The first advert is due at frame 300 and the second, asked for at frame 100, at frame 400. At
  // frame 350 only the second is open, and at 450 neither is.
  Show();
  Frames(100);
  Show();
  Frames(250);
  EXPECT_TRUE(ads->isShowing());
  Frames(100);
  EXPECT_FALSE(ads->isShowing());
  EXPECT_EQ(results.size(), 2u);
}

TEST_F(AdvertStandInTest, AScreenClosedByOthersAnswersFailed) {
  Show();
  Frames(10);
  Screen()->Destroy();
  Frames(1);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
  Frames(400);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(AdvertStandInTest, AThrowingCallbackIsLoggedAndTheScreenStillCloses) {
  ads->SetMode(Mode::Skip);
  ads->Show("rewardedVideo", [](ShowResult) { throw std::runtime_error("boom"); });
  // Empties the captured log, so the message found below must come from the 60 frames that lead to
  // the callback.
  engine::Log::TakeCaptured();
  Frames(60);
  EXPECT_TRUE(LogContains("callback failed: boom"));
  EXPECT_EQ(Screen(), nullptr);
  Frames(1);  // the game goes on
}

TEST_F(AdvertStandInTest, ModesGoByTheDriversNames) {
  struct Case {
    const char* name;
    std::optional<Mode> mode;
  };
  // Names match whole and by case, so "Ready" and "skipped" give no mode. Valid names are also
  // turned back, which keeps ParseMode and ModeName in step.
  for (const Case& c : {Case{"ready", Mode::Ready}, Case{"notready", Mode::NotReady}, Case{"fail", Mode::Fail},
                        Case{"skip", Mode::Skip}, Case{"videoonly", Mode::VideoOnly}, Case{"Ready", std::nullopt},
                        Case{"", std::nullopt}, Case{"video", std::nullopt},
                        Case{"skipped", std::nullopt}}) {
    EXPECT_EQ(StandInAdvertising::ParseMode(c.name), c.mode) << c.name;
    if (c.mode) {
      EXPECT_STREQ(StandInAdvertising::ModeName(*c.mode), c.name);
    }
  }
}

TEST(AdvertisementTest, WithoutAnInstalledServiceNothingIsReadyAndAShowFailsInTheNextFrame) {
  engine::World world;
  // With nothing installed, Get still returns a usable service, so callers need no null check.
  Advertisement::Install(nullptr);
  AdvertisingService& ads = Advertisement::Get();
  EXPECT_FALSE(ads.isInitialized());
  EXPECT_FALSE(ads.IsReady("rewardedVideo"));
  std::vector<ShowResult> results;
  ads.Show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
  EXPECT_TRUE(results.empty());
  // Running more than one frame also shows that the failure is reported only once.
  for (int i = 0; i < 3; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
}

}  // namespace
}  // namespace fw

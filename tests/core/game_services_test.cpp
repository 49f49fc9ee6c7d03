/*
 * Drives the game services manager against a fake client that notes its calls in a record owned by
 * the fixture. A test sets the network and the fake's answers, calls the manager, then compares
 * the record, the captured log and the manager's flags. Loads are the asynchronous part: the
 * client's answer ends the processing, and the callback runs on a later frame, so those tests step
 * frames by hand. The manager, the device and the log outlive a single test, which is why they are
 * put back or drained around the checks.
 */
#include "core/game_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/device.h"
#include "support/fake_game_services.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using testing::FakeGameServices;
using TYPE = GooglePlayServiceManager::TYPE;
using SAVE_TYPE = GooglePlayServiceManager::SAVE_TYPE;

class GameServicesTest : public testing::GameFixture {
 protected:
  // The device and the manager's settings are reached through global access, so the network, the
  // leaderboard ids and the client are set again for every test. The fake gets the address of the
  // fixture's record, and the test reads the calls there after the manager has taken ownership of
  // the client.
  void SetUp() override {
    GameFixture::SetUp();
    engine::Device::Get().networkReachable = true;
    GooglePlayServiceManager::SetLeaderboardIds("", "");
    GooglePlayServiceManager::Install(std::make_unique<FakeGameServices>(&fake));
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("tree"); });
    world->RegisterScene("Scene_Basket", [](engine::World& w) { w.CreateObject("basket"); });
  }
  void TearDown() override {
    // The client goes before the fixture does, because it points at the record stored in the
    // fixture.
    GooglePlayServiceManager::Install(nullptr);
    engine::Device::Get().networkReachable = true;
    GameFixture::TearDown();
  }
  GooglePlayServiceManager& services() { return GooglePlayServiceManager::Get(); }
  // Takes the lines out of the capture, so a call whose result is ignored serves to drop what was
  // logged earlier.
  std::vector<std::string> Lines() { return engine::Log::TakeCaptured(); }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Starts a load whose callback writes into `got`.
  void Load(std::optional<std::string>& got, SAVE_TYPE type = SAVE_TYPE::PLAYER_DATA) {
    // The callback holds a reference, so the optional passed in must live until the load has
    // ended. It stays empty until the callback runs, which lets a test tell "not called" from
    // "called with an empty text".
    services().LoadFromCloud([&got](const std::string& text) { got = text; }, type);
  }

  // Both the fake's answers (signedIn, holdSaves, saved) and its notes (calls, reports, screens)
  // are kept here.
  FakeGameServices::Record fake;
};

// With a network, two logins in a row set the client up just once. The flag ends true even when
// the sign-in fails; without a network nothing is set up and the flag stays false.
TEST_F(GameServicesTest, LoginSetsTheClientUpOnceAndAlwaysEndsWithTheFlag) {
  struct Case {
    bool network, signedIn, signInSucceeds;
    bool flag;            // isLoginGPGS afterwards
    int signIns;          // sign-ins started
    const char* logLine;  // nullptr: nothing
  };
  const Case cases[] = {
      {false, false, true, false, 0, nullptr},
      {true, true, true, true, 0, "You already loged in"},
      {true, false, true, true, 1, "Login"},
      {true, false, false, true, 1, "Login Fail !!"},  // a failed attempt still ends the wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine ? c.logLine : "no network");
    fake = {};
    // A fresh client makes the manager start its set-up again; otherwise the third and fourth
    // cases would find it initialised and count no Configure.
    GooglePlayServiceManager::Install(std::make_unique<FakeGameServices>(&fake));
    fake.signedIn = c.signedIn;
    fake.signInSucceeds = c.signInSucceeds;
    engine::Device::Get().networkReachable = c.network;
    gm().isLoginGPGS = false;
    Lines();
    services().Login();
    services().Login();
    EXPECT_EQ(gm().isLoginGPGS, c.flag);
    EXPECT_EQ(services().isAlreadyInit, c.network);
    EXPECT_EQ(fake.Count("Configure(idToken)"), c.network ? 1 : 0);
    EXPECT_EQ(fake.Count("Activate"), c.network ? 1 : 0);
    // The second Login finds the user signed in after a successful first one.
    EXPECT_EQ(fake.Count("SignIn"), c.signIns * (c.signInSucceeds ? 1 : 2));
    const auto lines = Lines();
    if (c.logLine) EXPECT_TRUE(Has(lines, c.logLine));
    else EXPECT_TRUE(lines.empty());
    // In the offline case the fake would accept a sign-in, but none is started, so the id stays
    // empty.
    EXPECT_EQ(services().UserId(), c.network && (c.signedIn || c.signInSucceeds) ? "P_1" : "");
  }
}

// A report sets isWatchAD even without a network, while isLoginGPGS takes the report's result only
// when one was sent.
TEST_F(GameServicesTest, ReportsMarkTheAdvertFlagAndMirrorTheirResult) {
  struct Case {
    bool network, succeeds;
    bool flag;
    const char* logLine;
  };
  const Case cases[] = {
      {false, true, false, nullptr},
      {true, true, true, "Google Report Success"},
      {true, false, false, "Google Report Failed"},
  };
  GooglePlayServiceManager::SetLeaderboardIds("board_puffs", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine ? c.logLine : "no network");
    fake.reports.clear();
    fake.reportSucceeds = c.succeeds;
    engine::Device::Get().networkReachable = c.network;
    gm().isWatchAD = false;
    // Starts from the opposite of the expected value, so a flag that was not written shows up as a
    // failure.
    gm().isLoginGPGS = !c.flag;
    Lines();
    services().ReportScore(77, TYPE::GODOFPUFF);
    services().ReportScore(1234, TYPE::GODOFADVENTURE);
    EXPECT_TRUE(gm().isWatchAD);
    if (!c.network) {
      EXPECT_TRUE(fake.reports.empty());
      // Offline the starting value must survive: flag is false here, so true goes in and true
      // comes out.
      EXPECT_EQ(gm().isLoginGPGS, !c.flag);
      continue;
    }
    ASSERT_EQ(fake.reports.size(), 2u);
    EXPECT_EQ(fake.reports[0].leaderboardId, "board_puffs");
    EXPECT_EQ(fake.reports[0].score, 77);
    EXPECT_EQ(fake.reports[1].leaderboardId, "GODOFADVENTURE");  // no id set: the type's name
    EXPECT_EQ(gm().isLoginGPGS, c.flag);
    EXPECT_TRUE(Has(Lines(), c.logLine));
  }
}

// Unlike Login, a failed sign-in here leaves isLoginGPGS false and opens no board. isWatchAD
// follows the network alone, whether or not the board appears.
TEST_F(GameServicesTest, TheBoardSignsInFirstWhenNeeded) {
  struct Case {
    bool network, signedIn, signInSucceeds;
    int screens;
    const char* logLine;
  };
  const Case cases[] = {
      {false, true, true, 0, nullptr},
      {true, true, true, 1, nullptr},
      {true, false, true, 1, "ShowLeaderBoard True"},
      {true, false, false, 0, "ShowLeaderBoard False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine ? c.logLine : "");
    fake.leaderboardScreens = 0;
    fake.signedIn = c.signedIn;
    fake.signInSucceeds = c.signInSucceeds;
    engine::Device::Get().networkReachable = c.network;
    gm().isWatchAD = false;
    // Set to the opposite of the sign-in's result. It is checked only in the two cases with a log
    // line, as those are the ones that sign in.
    gm().isLoginGPGS = !c.signInSucceeds;
    Lines();
    services().ShowBoard();
    EXPECT_EQ(fake.leaderboardScreens, c.screens);
    EXPECT_EQ(gm().isWatchAD, c.network);
    if (c.logLine) {
      EXPECT_TRUE(Has(Lines(), c.logLine));
      EXPECT_EQ(gm().isLoginGPGS, c.signInSucceeds);
    }
  }
}

TEST_F(GameServicesTest, ALoadHandsOverTheSavedTextAfterItIsRead) {
  fake.signedIn = true;
  // The fake keeps its answer back until Release, which leaves the load pending for as long as the
  // test needs.
  fake.holdSaves = true;
  fake.saved["puff_save_data"] = GooglePlayServiceManager::StringToBytes("1,2,3 \xea\xb0\x80");
  std::optional<std::string> got;
  Load(got, SAVE_TYPE::PUFF_Data);
  EXPECT_TRUE(services().isProcessing);
  EXPECT_TRUE(Has(Lines(), "Loading game progress from the cloud."));
  // The load waits for its saved game across a scene change, a frame at a time.
  world->LoadSceneNow("Scene_Basket");
  Frames(3);
  EXPECT_FALSE(got);
  fake.Release();
  EXPECT_FALSE(services().isProcessing);
  EXPECT_FALSE(got);  // handed over by the next frame's check
  Frames(1);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "1,2,3 \xea\xb0\x80");
  // Waiting over several frames must not open or read the saved game again.
  EXPECT_EQ(fake.Count("Open(longest) puff_save_data"), 1);
  EXPECT_EQ(fake.Count("Read puff_save_data"), 1);
}

// The callback runs even when nothing useful was read, and gets the text already in loadedData. An
// empty saved game and an absent one differ only in what is logged.
TEST_F(GameServicesTest, AFailedOrEmptyLoadHandsOverTheTextHeldBefore) {
  struct Case {
    bool stored;  // the saved game has data
    bool empty;   // ... that is empty
    const char* logLine;
  };
  const Case cases[] = {
      {true, true, "No Data saved to the cloud"},
      {false, false, "could not be read: Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    fake.signedIn = true;
    fake.saved.clear();
    if (c.stored) fake.saved["player_save_data"] = {};
    services().loadedData = "before";
    Lines();
    std::optional<std::string> got;
    Load(got);
    // No answer is held back here, so one frame is enough for the callback.
    Frames(1);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "before");
    EXPECT_FALSE(services().isProcessing);
    EXPECT_TRUE(Has(Lines(), c.logLine));
  }
}

TEST_F(GameServicesTest, ALoadDuringALoadOrSignedOutSignsInAndNeverCallsBack) {
  fake.signedIn = true;
  fake.holdSaves = true;
  fake.saved["player_save_data"] = GooglePlayServiceManager::StringToBytes("first");
  std::optional<std::string> first, second;
  Load(first);
  Load(second);  // refused: a sign-in instead ("already signed in" here)
  EXPECT_TRUE(Has(Lines(), "You already loged in"));
  fake.Release();
  Frames(2);
  EXPECT_EQ(first, "first");
  EXPECT_FALSE(second);
  // The refused second load did not reach the saved game.
  EXPECT_EQ(fake.Count("Open(longest) player_save_data"), 1);

  fake.signedIn = false;
  fake.signInSucceeds = false;
  gm().isLoginGPGS = false;
  std::optional<std::string> signedOut;
  Load(signedOut);
  Frames(2);
  EXPECT_FALSE(signedOut);
  // Exactly one over the whole test: the refused load above found the user signed in and started
  // none.
  EXPECT_EQ(fake.Count("SignIn"), 1);
  EXPECT_TRUE(gm().isLoginGPGS);  // the failed attempt ended the wait all the same
}

// A save also replaces loadedData, the text a later failed load would hand over. When signed out,
// the text is dropped: a sign-in starts, and neither the saved game nor loadedData changes.
TEST_F(GameServicesTest, ASaveCommitsTheTextAndASignedOutSaveSignsIn) {
  fake.signedIn = true;
  services().SaveToCloud("save me", SAVE_TYPE::PLAYER_DATA);
  EXPECT_FALSE(services().isProcessing);
  EXPECT_EQ(GooglePlayServiceManager::BytesToString(fake.saved["player_save_data"]), "save me");
  EXPECT_EQ(services().loadedData, "save me");

  fake.signedIn = false;
  fake.signInSucceeds = false;
  services().SaveToCloud("not saved", SAVE_TYPE::PUFF_Data);
  // Counts the key instead of indexing, since indexing a map would create the entry.
  EXPECT_EQ(fake.saved.count("puff_save_data"), 0u);
  EXPECT_EQ(fake.Count("SignIn"), 1);
  EXPECT_EQ(services().loadedData, "save me");
}

// A load pending when its client is replaced still calls back, with the text held before. This
// differs from a refused load, whose callback does not run.
TEST_F(GameServicesTest, ReplacingTheClientGivesUpItsPendingLoad) {
  fake.signedIn = true;
  fake.holdSaves = true;
  std::optional<std::string> got;
  services().loadedData = "held";
  Load(got);
  GooglePlayServiceManager::Install(nullptr);
  // A late answer of the old client changes nothing now.
  fake.saved["player_save_data"] = GooglePlayServiceManager::StringToBytes("late");
  fake.Release();
  Frames(1);
  EXPECT_EQ(got, "held");
  // The record still says signed in; without a client the manager answers no.
  EXPECT_FALSE(services().IsSignedIn());
  EXPECT_EQ(services().UserId(), "");
}

}  // namespace
}  // namespace fw

/*
 * Checks the game services client that keeps its leaderboard and saved games in local files, then
 * the gateway and the leaderboard button that sit above such a client. The fixture gives the
 * client a temporary folder, a fixed machine name and a clock that moves only when a test adds to
 * nowMs. Its helpers turn callbacks into return values, which works because the client answers
 * before the call returns. A saved game is opened first, and the handle from Open is then passed
 * to Read and Commit. The last two tests install a client in the shared GooglePlayServiceManager
 * and take it out again at the end.
 */
#include "platform/local_game_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/temp_dir.h"
#include "core/game_services.h"
#include "engine/device.h"
#include "platform/game_center_api.h"
#include "support/fake_game_services.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using Status = GameServicesClient::Status;
using SavedGame = GameServicesClient::SavedGame;

std::vector<uint8_t> Bytes(const std::string& s) { return GooglePlayServiceManager::StringToBytes(s); }

// Gives 0 when the file cannot be examined, so a missing file fails a comparison with 0600. The
// mask drops the file type bits: a regular file's 0100600 becomes 0600.
unsigned Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class LocalGameServicesTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    engine::Device::Get().networkReachable = true;
    // The clock reads nowMs through the fixture at each call, so adding to nowMs moves the
    // client's time without waiting.
    client = std::make_unique<LocalGameServices>(dir.path(), "machine-0123", [this] { return nowMs; });
  }
  void TearDown() override {
    // The network flag belongs to the shared Device, and a test that stops early may have left it
    // off.
    engine::Device::Get().networkReachable = true;
    GameFixture::TearDown();
  }
  bool SignIn(LocalGameServices& c) {
    // The callback writes to this local by reference, so it must run before SignIn returns. If it
    // is not called at all, the result stays false and the test sees a failed sign-in.
    bool result = false;
    c.SignIn([&result](bool ok) { result = ok; });
    return result;
  }
  bool Report(int64_t score, const std::string& id) {
    bool result = false;
    client->ReportScore(score, id, [&result](bool ok) { result = ok; });
    return result;
  }
  std::pair<Status, SavedGame> Open(const std::string& name) {
    // Starting from Failed makes an answer that never comes look like a failure and not like an
    // empty saved game.
    std::pair<Status, SavedGame> out{Status::Failed, {}};
    client->OpenSavedGame(name, GameServicesClient::DataSource::ReadCacheOrNetwork,
                          GameServicesClient::ConflictResolution::UseLongestPlaytime,
                          [&out](Status s, const SavedGame& g) { out = {s, g}; });
    return out;
  }
  std::pair<Status, std::string> Read(const SavedGame& game) {
    std::pair<Status, std::string> out{Status::Failed, ""};
    client->ReadSavedGameData(game, [&out](Status s, const std::vector<uint8_t>& d) {
      out = {s, GooglePlayServiceManager::BytesToString(d)};
    });
    return out;
  }
  // Without `playedMs` the client counts the play time since the open.
  Status Commit(const SavedGame& game, const std::string& text, std::optional<int64_t> playedMs = std::nullopt) {
    Status out = Status::Failed;
    GameServicesClient::SavedGameUpdate update;
    // When no time is given the update stays as default-constructed, which is how the client
    // learns that it must count the time itself.
    if (playedMs) update = {true, *playedMs, false, ""};
    client->CommitUpdate(game, update, Bytes(text), [&out](Status s, const SavedGame&) { out = s; });
    return out;
  }
  std::string FileText(const std::string& path) {
    auto text = engine::ReadFile(path);
    // The placeholder turns a missing file into a readable mismatch in the test output.
    return text ? *text : "<missing>";
  }

  // Members are destroyed in reverse order, so the client goes before the clock value and the
  // folder it uses.
  engine::testing::TempDir dir;
  int64_t nowMs = 1000;
  std::unique_ptr<LocalGameServices> client;
};

TEST_F(LocalGameServicesTest, SignInNeedsANetworkAndGivesAStableIdOfThisUser) {
  EXPECT_EQ(client->UserId(), "");
  engine::Device::Get().networkReachable = false;
  EXPECT_FALSE(SignIn(*client));
  EXPECT_FALSE(client->IsSignedIn());
  // A refused sign-in must leave no id behind, just as before the first attempt.
  EXPECT_EQ(client->UserId(), "");
  engine::Device::Get().networkReachable = true;
  ASSERT_TRUE(SignIn(*client));
  const std::string id = client->UserId();
  EXPECT_EQ(id.rfind("L_", 0), 0u);
  // The id is derived from the machine name but must not show it.
  EXPECT_EQ(id.find("machine-0123"), std::string::npos);
  // A second client on the same folder and machine name must arrive at the same id, so the id does
  // not depend on the client object.
  LocalGameServices again(dir.path(), "machine-0123");
  ASSERT_TRUE(SignIn(again));
  EXPECT_EQ(again.UserId(), id);
  // Changing either argument alone changes the id: two users on one machine differ, and so does
  // the same user number on two machines.
  EXPECT_NE(LocalGameServices::LocalUserId("machine-0123", 1001), LocalGameServices::LocalUserId("machine-0123", 1002));
  EXPECT_NE(LocalGameServices::LocalUserId("machine-0123", 1001), LocalGameServices::LocalUserId("machine-4567", 1001));
}

TEST_F(LocalGameServicesTest, TheLeaderboardKeepsTheBestOfEachBoard) {
  EXPECT_FALSE(Report(5, "GODOFPUFF"));  // signed out
  // A report refused for being signed out must not even create the file.
  EXPECT_FALSE(engine::FileExists(client->LeaderboardPath()));
  ASSERT_TRUE(SignIn(*client));
  struct Case {
    int64_t score;
    const char* board;
    int64_t puffs, distance;  // the bests afterwards (-1: none)
  };
  const Case cases[] = {
      {5, "GODOFPUFF", 5, -1},
      {3, "GODOFPUFF", 5, -1},  // lower: the best stays
      {1234, "GODOFADVENTURE", 5, 1234},
      {9, "GODOFPUFF", 9, 1234},
  };
  for (const Case& c : cases) {
    // A lower score is still a successful report. After 5, reporting 3 answers true while the best
    // stays 5; the later 9 raises it and leaves the other board at 1234.
    EXPECT_TRUE(Report(c.score, c.board));
    auto bests = client->Bests();
    ASSERT_TRUE(bests);
    auto best = [&](const char* id) { return bests->count(id) ? bests->at(id) : -1; };
    EXPECT_EQ(best("GODOFPUFF"), c.puffs) << c.score;
    EXPECT_EQ(best("GODOFADVENTURE"), c.distance) << c.score;
  }
  // The file may be read and written by its owner only.
  EXPECT_EQ(Mode(client->LeaderboardPath()), 0600u);
}

TEST_F(LocalGameServicesTest, ADamagedFileIsLoggedKeptAndRefused) {
  ASSERT_TRUE(SignIn(*client));
  // Broken in two ways: the braces are never closed, and the score is a text where a number
  // belongs.
  const std::string damaged = "{\"boards\": {\"GODOFPUFF\": \"many\"";
  ASSERT_TRUE(engine::WriteFileAtomic(client->LeaderboardPath(), damaged));
  // Empties the captured log, so the "is damaged" line found below comes from this report.
  engine::Log::TakeCaptured();
  EXPECT_FALSE(Report(50, "GODOFPUFF"));
  EXPECT_TRUE(LogContains("is damaged"));
  EXPECT_EQ(FileText(client->LeaderboardPath()), damaged);
  client->ShowLeaderboards();  // logs, does not crash
  EXPECT_EQ(FileText(client->LeaderboardPath()), damaged);

  // No saved game has been committed yet, so the test makes the folder before it plants files
  // there.
  ASSERT_TRUE(engine::MakeDirs(dir.File("saved_games")));
  const std::string path = client->SavedGamePath("player_save_data");
  // Three kinds of damage: text that is not JSON, valid JSON whose data "zz" is not hexadecimal,
  // and a well-formed file that carries another saved game's name.
  for (const std::string& bad : {std::string("not json"),
                                std::string(R"({"name":"player_save_data","versions":[{"revision":1,)"
                                            R"("playedTimeMs":5,"data":"zz"}]})"),
                                std::string(R"({"name":"puff_save_data","versions":[]})")}) {
    ASSERT_TRUE(engine::WriteFileAtomic(path, bad));
    engine::Log::TakeCaptured();
    EXPECT_EQ(Open("player_save_data").first, Status::BadData) << bad;
    EXPECT_TRUE(LogContains("is damaged")) << bad;
    EXPECT_EQ(FileText(path), bad);
  }
  // A name that is not a file name is refused before any file is touched.
  EXPECT_EQ(Open("../leaderboards").first, Status::Failed);
  EXPECT_EQ(FileText(client->LeaderboardPath()), damaged);
}

TEST_F(LocalGameServicesTest, SavedGamesRoundTripAndCountThePlayTime) {
  EXPECT_EQ(Open("player_save_data").first, Status::NotSignedIn);
  ASSERT_TRUE(SignIn(*client));
  auto [status, game] = Open("player_save_data");
  ASSERT_EQ(status, Status::Success);
  // A saved game that was never written opens with Success and reads as empty text; it is not an
  // error.
  EXPECT_EQ(Read(game), std::make_pair(Status::Success, std::string()));  // nothing stored yet
  // The game was opened at 1000 and is committed at 61000 with no play time given, so the client
  // must record 60000.
  nowMs += 60000;
  // The text holds a three-byte UTF-8 letter and a control byte, so the file must carry arbitrary
  // bytes and not just plain ASCII.
  ASSERT_EQ(Commit(game, "level 3 \xea\xb0\x80\x01"), Status::Success);
  EXPECT_EQ(Mode(client->SavedGamePath("player_save_data")), 0600u);

  auto [status2, reopened] = Open("player_save_data");
  ASSERT_EQ(status2, Status::Success);
  EXPECT_EQ(reopened.playedTimeMs, 60000);
  EXPECT_EQ(Read(reopened), std::make_pair(Status::Success, std::string("level 3 \xea\xb0\x80\x01")));
  // The name is right, but this handle was built by hand and did not come from Open, so reading is
  // refused.
  EXPECT_EQ(Read(SavedGame{"player_save_data"}).first, Status::NotOpened);
}

TEST_F(LocalGameServicesTest, ConflictingVersionsKeepTheLongestPlayed) {
  ASSERT_TRUE(SignIn(*client));
  // Two copies of the game open the same saved game; the shorter session commits last.
  auto [s1, first] = Open("puff_save_data");
  auto [s2, second] = Open("puff_save_data");
  ASSERT_EQ(s1, Status::Success);
  ASSERT_EQ(s2, Status::Success);
  // Both handles were opened at 1000. The first commit counts 50000 ms, the second states 10000,
  // and both succeed: the conflict is settled at the next open.
  nowMs += 50000;
  ASSERT_EQ(Commit(first, "long session"), Status::Success);
  ASSERT_EQ(Commit(second, "short session", 10000), Status::Success);
  auto [s3, resolved] = Open("puff_save_data");
  ASSERT_EQ(s3, Status::Success);
  EXPECT_EQ(resolved.playedTimeMs, 50000);
  // Data is stored as hexadecimal, so the search below for 73686f7274 looks for the word "short"
  // of the losing version.
  EXPECT_EQ(Read(resolved).second, "long session");
  // Resolved for good: the file holds the kept version only.
  EXPECT_EQ(FileText(client->SavedGamePath("puff_save_data")).find("73686f7274"), std::string::npos);

  // A file with versions written elsewhere: the longest play time wins whatever the order.
  const std::string path = client->SavedGamePath("player_save_data");
  // The longest play time, 900, belongs to the middle entry with the lowest revision, so neither
  // position nor revision number can explain the choice. Its data 62 is the letter b.
  ASSERT_TRUE(engine::WriteFileAtomic(
      path, R"({"name":"player_save_data","versions":[{"revision":4,"playedTimeMs":10,"data":"61"},)"
            R"({"revision":2,"playedTimeMs":900,"data":"62"},{"revision":7,"playedTimeMs":30,"data":"63"}]})"));
  auto [s4, kept] = Open("player_save_data");
  ASSERT_EQ(s4, Status::Success);
  EXPECT_EQ(kept.revision, 2);
  EXPECT_EQ(Read(kept).second, "b");
}

// The gateway over the local client, as the game uses it.
TEST_F(LocalGameServicesTest, TheGatewaySavesAndLoadsThroughTheLocalClient) {
  // This is a second client on the fixture's folder, now owned by the gateway. Its clock captures
  // the fixture, so it has to be uninstalled before the test ends.
  GooglePlayServiceManager::Install(
      std::make_unique<LocalGameServices>(dir.path(), "machine-0123", [this] { return nowMs; }));
  auto& services = GooglePlayServiceManager::Get();
  services.Login();
  ASSERT_TRUE(services.IsSignedIn());
  services.SaveToCloud("[1,2,3]", GooglePlayServiceManager::SAVE_TYPE::PUFF_Data);
  EXPECT_FALSE(services.isProcessing);
  // Clearing what the gateway holds makes sure that the text below is fetched again through the
  // client.
  services.loadedData.clear();
  std::optional<std::string> got;
  services.LoadFromCloud([&got](const std::string& t) { got = t; }, GooglePlayServiceManager::SAVE_TYPE::PUFF_Data);
  // A frame runs before the check, so the callback may arrive during an update and need not come
  // inside the call.
  Frames(1);
  EXPECT_EQ(got, "[1,2,3]");
  GooglePlayServiceManager::Install(nullptr);
}

TEST_F(LocalGameServicesTest, TheLeaderboardButtonReportsBothScoresAndOpensTheScreen) {
  struct Case {
    bool signedIn, signInSucceeds, reportSucceeds;
    int screens;
    std::vector<std::string> logLines;
  };
  // The screen opens once even when sign-in fails, as the last row shows, and a sign-in that
  // succeeds adds a second opening. The middle row therefore expects 2.
  const Case cases[] = {
      {true, true, true, 1, {"Reports makepuff success", "Reports adventure success", "ShowLeaderBoardUI"}},
      {false, true, false, 2, {"Reports makepuff fail", "Reports adventure fail", "SocialAuthenticateSuccess"}},
      {false, false, false, 1, {"AuthenticateFail"}},
  };
  for (const Case& c : cases) {
    testing::FakeGameServices::Record fake;
    fake.signedIn = c.signedIn;
    fake.signInSucceeds = c.signInSucceeds;
    fake.reportSucceeds = c.reportSucceeds;
    GooglePlayServiceManager::Install(std::make_unique<testing::FakeGameServices>(&fake));
    player().makepuff = 4;
    player().highestdistance = 1234.99;
    auto& api = world->CreateObject("ShowLeaderBoard").AddComponent<GameCenterAPI>();
    // The component gets a frame to start, and by then it must have activated the services exactly
    // once.
    Frames(1);
    EXPECT_EQ(fake.Count("Activate"), 1);
    engine::Log::TakeCaptured();
    api.ShowLeaderboardUI();
    // Both scores are handed over in every row, even when the player is signed out and stays so.
    ASSERT_EQ(fake.reports.size(), 2u);
    EXPECT_EQ(fake.reports[0].score, 4);
    EXPECT_EQ(fake.reports[1].score, 1234);  // whole metres: the fraction is cut off
    EXPECT_EQ(fake.reports[1].leaderboardId, "GODOFADVENTURE");
    EXPECT_EQ(fake.leaderboardScreens, c.screens);
    const auto lines = engine::Log::TakeCaptured();
    for (const std::string& want : c.logLines) {
      bool found = false;
      for (const auto& l : lines) found = found || l.find(want) != std::string::npos;
      EXPECT_TRUE(found) << want;
    }
    // The object is destroyed and a frame run before the next row creates its own under the same
    // name.
    api.gameObject().Destroy();
    Frames(1);
  }
  GooglePlayServiceManager::Install(nullptr);
}

}  // namespace
}  // namespace fw

// The online game-services client under the real gateway and the real cloud account, against a
// stand-in of the token, user-info, scores and drive endpoints on 127.0.0.1.
#include "net/online_game_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cloud_stand_in.h"
#include "base/temp_dir.h"
#include "core/game_services.h"
#include "engine/device.h"
#include "net/cloud_account.h"
#include "net/http_connection.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using app::CloudStandIn;
using M = GooglePlayServiceManager;

class OnlineGameServicesTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    auto started = CloudStandIn::Start();
    ASSERT_TRUE(started) << started.error();
    stand = std::move(*started);
    engine::Device::Get().networkReachable = true;
    // A stalled request gives up soon.
    HttpConnection::SetTimeouts({1, 1.5});
    const std::string url = stand->Url();
    CloudAccount::Configure({"test-client", "", url + "/auth", url + "/token", url + "/userinfo", ""}, dir.path());
    CloudAccount::Get().UseRefreshToken("refresh-1");
    // The first id holds a blank and a slash, so the score path shows whether ids are escaped.
    M::SetLeaderboardIds("CgkI puffs/made", "CgkI_best");
    // One address ends in a slash, and the recorded paths must still show single slashes. The
    // clock reads nowMs through this fixture.
    M::Install(std::make_unique<OnlineGameServices>(
        OnlineGameServices::Endpoints{url + "/", url, url, url + "/userinfo"}, [this] { return nowMs; }));
  }
  void TearDown() override {
    M::Install(nullptr);
    CloudAccount::Get().SignOut();
    HttpConnection::SetTimeouts({10, 20});
    stand.reset();
    GameFixture::TearDown();
  }
  // Runs frames until `done` holds (the answers arrive in frames), at most a few seconds of real time.
  template <class F>
  bool Until(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // The condition is asked before any frame runs, so one that already holds returns at once;
    // callers therefore reset the flag they wait for.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      CloudAccount::Get().WaitForActivity(20);
      Frames(1);
    }
    return true;
  }
  // Signs in through the gateway, which names the player from the user info.
  void SignIn() {
    // Cleared so that the wait below ends on this login and not on an earlier one. A failed ASSERT
    // in a helper leaves only the helper.
    gm().isLoginGPGS = false;
    M::Get().Login();
    ASSERT_TRUE(Until([this] { return gm().isLoginGPGS; }));
    ASSERT_TRUE(M::Get().IsSignedIn());
  }
  void Save(const std::string& text) {
    M::Get().SaveToCloud(text, M::SAVE_TYPE::PUFF_Data);
    // The flag has to be up right after the call; otherwise the wait below would end at once
    // without a save having begun.
    ASSERT_TRUE(M::Get().isProcessing);
    ASSERT_TRUE(Until([] { return !M::Get().isProcessing; }));
  }
  std::optional<std::string> Load() {
    std::optional<std::string> got;
    M::Get().LoadFromCloud([&got](const std::string& text) { got = text; }, M::SAVE_TYPE::PUFF_Data);
    // No answer in time gives nullopt, which differs from an answer with an empty text.
    if (!Until([&got] { return got.has_value(); })) return std::nullopt;
    return got;
  }
  // The requests to the services since the last call (the account's own token and user-info
  // requests left out: they come when the account wants them).
  std::vector<CloudStandIn::Request> ServiceRequests() {
    auto requests = stand->TakeRequests();
    std::erase_if(requests, [](const auto& r) { return r.path == "/token" || r.path == "/userinfo"; });
    return requests;
  }
  std::vector<std::string> Lines(const std::vector<CloudStandIn::Request>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.method + " " + r.path);
    return out;
  }
  bool LogHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  engine::testing::TempDir dir;
  std::unique_ptr<CloudStandIn> stand;
  int64_t nowMs = 1000;
};

// The refresh token from SetUp is not enough to name a player: the id needs the subject from the
// user info, here 1184, which becomes O_1184. Signing out takes effect without a frame.
TEST_F(OnlineGameServicesTest, SignInNamesThePlayerByTheAccountsSubject) {
  stand->SetSubject("1184");
  EXPECT_FALSE(M::Get().IsSignedIn());  // the account has its sign-in, but not yet whose it is
  SignIn();
  EXPECT_EQ(M::Get().UserId(), "O_1184");
  CloudAccount::Get().SignOut();
  EXPECT_EQ(M::Get().UserId(), "");
  EXPECT_FALSE(M::Get().IsSignedIn());
}

TEST_F(OnlineGameServicesTest, ScoresOfBothBoardsArePostedToTheirLeaderboards) {
  SignIn();
  ServiceRequests();
  M::Get().ReportScore(321, M::TYPE::GODOFPUFF);
  ASSERT_TRUE(Until([this] { return stand->scores().size() == 1; }));
  ASSERT_TRUE(Until([] { return GameManager::Get().isLoginGPGS; }));
  // Lowered so that its rise can come only from the second report's answer; it was already up from
  // the sign-in when the first was sent.
  gm().isLoginGPGS = false;
  M::Get().ReportScore(4567, M::TYPE::GODOFADVENTURE);
  ASSERT_TRUE(Until([this] { return gm().isLoginGPGS; }));
  EXPECT_TRUE(LogContains("Google Report Success"));
  EXPECT_EQ(stand->scores(), (std::vector<std::string>{"CgkI%20puffs%2Fmade 321", "CgkI_best 4567"}));
  const auto requests = ServiceRequests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.headers.at("authorization"), "Bearer standin-access");
  }
  EXPECT_EQ(requests[0].path, "/games/v1/leaderboards/CgkI%20puffs%2Fmade/scores");
  EXPECT_EQ(requests[0].query, "score=321");
  EXPECT_EQ(requests[1].path, "/games/v1/leaderboards/CgkI_best/scores");
  EXPECT_EQ(requests[1].query, "score=4567");
}

// The prefix covers the score path alone, so the token endpoint still answers and the 401 round
// can fetch a new token for its second try.
TEST_F(OnlineGameServicesTest, AFailedReportReachesTheGatewayAsAFailure) {
  SignIn();
  for (int status : {401, 404, 500, -1, 0}) {
    stand->Fail("/games/", status);
    gm().isLoginGPGS = true;
    // Drops the lines of the round before, whose failure message would end the wait below at once.
    engine::Log::TakeCaptured();
    // requests() leaves the list in place, so this round's requests start at this index.
    const size_t before = stand->requests().size();
    M::Get().ReportScore(5, M::TYPE::GODOFPUFF);
    ASSERT_TRUE(Until([this] { return LogContains("Google Report Failed"); })) << status;
    EXPECT_FALSE(gm().isLoginGPGS) << status;
    EXPECT_TRUE(stand->scores().empty()) << status;
    // A 401 gets a new token and one more try; nothing else is sent twice.
    const auto requests = stand->requests();
    size_t reports = 0;
    for (size_t i = before; i < requests.size(); ++i) reports += requests[i].path.starts_with("/games/");
    EXPECT_EQ(reports, status == 401 ? 2u : 1u) << status;
  }
}

TEST_F(OnlineGameServicesTest, ASavedGameIsWrittenOnceAsAFileThenUpdatedAndReadBack) {
  SignIn();
  ServiceRequests();
  // The clock moves after SaveToCloud has returned, so the start must be read inside the call:
  // 6000 - 1000 gives the 5000 expected below.
  nowMs = 1000;
  M::Get().SaveToCloud("first text", M::SAVE_TYPE::PUFF_Data);
  nowMs = 6000;  // the play time counts from the open to the commit
  ASSERT_TRUE(Until([] { return !M::Get().isProcessing; }));
  auto files = stand->files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "puff_save_data");
  EXPECT_EQ(files[0].content, "first text");
  EXPECT_EQ(files[0].appProperties.at(OnlineGameServices::kPlaytimeProperty), "5000");
  auto requests = ServiceRequests();
  EXPECT_EQ(Lines(requests), (std::vector<std::string>{"GET /drive/v3/files", "POST /upload/drive/v3/files"}));
  EXPECT_NE(requests[0].query.find("spaces=appDataFolder"), std::string::npos) << requests[0].query;
  EXPECT_NE(requests[0].query.find("puff_save_data"), std::string::npos) << requests[0].query;

  // The second save finds the file and updates it: still one file, its play time grown.
  nowMs = 10000;
  // This session lasts 12000 - 10000 = 2000, which is added to the stored 5000 and gives 7000.
  M::Get().SaveToCloud("second text", M::SAVE_TYPE::PUFF_Data);
  nowMs = 12000;
  ASSERT_TRUE(Until([] { return !M::Get().isProcessing; }));
  files = stand->files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].content, "second text");
  EXPECT_EQ(files[0].appProperties.at(OnlineGameServices::kPlaytimeProperty), "7000");
  requests = ServiceRequests();
  EXPECT_EQ(Lines(requests),
            (std::vector<std::string>{"GET /drive/v3/files", "PATCH /upload/drive/v3/files/" + files[0].id}));
  for (const auto& r : requests) EXPECT_EQ(r.headers.at("authorization"), "Bearer standin-access");

  // Emptied so that the text can come only from the download, not from what the gateway still
  // holds.
  M::Get().loadedData.clear();
  EXPECT_EQ(Load(), "second text");
  EXPECT_EQ(Lines(ServiceRequests()),
            (std::vector<std::string>{"GET /drive/v3/files", "GET /drive/v3/files/" + files[0].id}));
}

TEST_F(OnlineGameServicesTest, AConflictKeepsTheLongestPlayedFileAndLeavesTheOthers) {
  SignIn();
  auto file = [](const std::string& id, const std::string& content, const std::string& playtime) {
    CloudStandIn::File f{id, "puff_save_data", content, {}};
    if (!playtime.empty()) f.appProperties[OnlineGameServices::kPlaytimeProperty] = playtime;
    return f;
  };
  // The play times are 100, 90000 and an unreadable one that counts 0, so the file named long
  // wins. The fourth file has the greatest time but another name and must not be chosen.
  stand->AddFile(file("short", "short text", "100"));
  stand->AddFile(file("long", "long text", "90000"));
  stand->AddFile(file("odd", "odd text", "lots"));
  stand->AddFile(CloudStandIn::File{"other", "player_save_data", "other text", {{"playtimeMs", "999999"}}});
  EXPECT_EQ(Load(), "long text");
  // A save goes into the kept file; nothing is deleted.
  ServiceRequests();
  Save("newer text");
  const auto requests = ServiceRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method + " " + requests.back().path, "PATCH /upload/drive/v3/files/long");
  const auto files = stand->files();
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].content, "short text");
  EXPECT_EQ(files[1].content, "newer text");
  EXPECT_EQ(files[2].content, "odd text");
}

TEST_F(OnlineGameServicesTest, ASavedGameFailureHandsTheGatewayTheTextItHad) {
  SignIn();
  stand->AddFile(CloudStandIn::File{"f1", "puff_save_data", "stored text", {{"playtimeMs", "10"}}});
  // The last two prefixes end in a slash: the list path has none there, so only the download by id
  // matches.
  struct Case {
    std::string prefix;
    int status;
  } cases[] = {
      {"/drive/v3/files", 401}, {"/drive/v3/files", 404}, {"/drive/v3/files", 500},
      {"/drive/v3/files", -1},  {"/drive/v3/files", 0},
      // The list succeeds, the download of the file fails.
      {"/drive/v3/files/", 500}, {"/drive/v3/files/", 0},
  };
  for (const Case& c : cases) {
    stand->Heal();
    stand->Fail(c.prefix, c.status);
    // Differs from the stored text, so the answer shows which of the two the gateway handed over.
    M::Get().loadedData = "held text";
    engine::Log::TakeCaptured();
    EXPECT_EQ(Load(), "held text") << c.prefix << " " << c.status;
    EXPECT_FALSE(M::Get().isProcessing);
  }
}

// Failing just the upload path lets the list succeed, so the save finds its file and breaks at the
// commit. Save also proves that a failed commit lowers isProcessing, or its wait would run out.
TEST_F(OnlineGameServicesTest, AFailedCommitEndsTheSaveAndChangesNoFile) {
  SignIn();
  stand->AddFile(CloudStandIn::File{"f1", "puff_save_data", "stored text", {{"playtimeMs", "10"}}});
  for (int status : {401, 404, 500, -1, 0}) {
    stand->Heal();
    stand->Fail("/upload/", status);
    engine::Log::TakeCaptured();
    Save("lost text");
    const auto lines = engine::Log::TakeCaptured();
    EXPECT_TRUE(LogHas(lines, "was not committed")) << status;
    const auto files = stand->files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].content, "stored text") << status;
  }
}

TEST_F(OnlineGameServicesTest, SignedOutEveryCallFailsWithoutARequest) {
  CloudAccount::Get().SignOut();
  ServiceRequests();
  gm().isLoginGPGS = true;
  M::Get().ReportScore(9, M::TYPE::GODOFPUFF);
  ASSERT_TRUE(Until([this] { return !gm().isLoginGPGS; }));
  M::Get().loadedData = "held";
  bool called = false;
  M::Get().LoadFromCloud([&called](const std::string&) { called = true; }, M::SAVE_TYPE::PUFF_Data);
  Frames(3);
  EXPECT_FALSE(called);  // signed out, a load signs in instead
  // Requests for a token or the user info are allowed, as the load may sign in; score and drive
  // paths are not.
  for (const auto& r : stand->requests()) EXPECT_FALSE(r.path.starts_with("/games/") || r.path.find("drive") != std::string::npos) << r.path;
}

}  // namespace
}  // namespace fw

/*
 * Runs the intro scene against a transport whose requests stay unanswered, and plays the server's
 * part by handing replies and failures straight to HttpConnection. The helpers that inject them
 * step two frames afterwards, so a test can then check the sent-request log, the confirm popup,
 * the loading label and the active scene. SetUp loads the intro, so a test body starts with one
 * Init sent and its InitResult awaited. The device, preferences and transport settings are reached
 * through static accessors, so they are set before the scene loads, and values left over could
 * carry into the next test.
 */
#include "net/scene_intro.h"

#include <gtest/gtest.h>

#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/device.h"
#include "engine/preferences.h"
#include "net/http_connection.h"
#include "net/silent_listener.h"
#include "net/packet_utility.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

class SceneIntroTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    world->RegisterScene("Scene_Intro", BuildSceneIntro);
    // One object is enough here, because the tests only ask whether the active scene became
    // Scene_Tree.
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("tree"); });
    // Requests are recorded and never answered; replies and failures come from the test.
    ASSERT_TRUE(silent.ok());
    HttpConnection::UseServer(silent.Url(), "");
    // The time-outs have to outlast a test, or the transport would report a failure of its own
    // beside those that Fail injects.
    HttpConnection::SetTimeouts({600, 600});
    // The log is static and may hold an earlier test's requests; clearing it before the scene
    // loads makes Sent() start with this scene's Init.
    HttpConnection::ResetSentLog();
    engine::Device::Get().networkReachable = true;
    engine::Device::Get().versionText = "1.2.3";
    // Loading comes last because the scene sends Init and shows the version as it starts, so the
    // server, log and device values must already be in place.
    world->LoadSceneNow("Scene_Intro");
    Frames(2);
  }
  void TearDown() override {
    engine::Device::Get().versionText.clear();
    engine::Device::Get().lastOpenedUrl.clear();
    GameFixture::TearDown();
    // The transport settings go back only after the base fixture has taken the world down, so the
    // running scene does not see them change.
    HttpConnection::SetTimeouts(RequestTimeouts{});
    HttpConnection::UseServer("", "");
  }
  // The type is that of the request that failed, such as Init, and not of the reply the scene
  // hoped for.
  void Fail(puff::Packet::Type type, FailureReason reason = FailureReason::TimedOut) {
    HttpConnection::Get().HandleFailure({type, reason, "from the test"});
    Frames(2);
  }
  std::string Loading() { return world->Find("label_loading")->GetComponent<engine::UILabel>()->text; }

  void Reply(puff::Packet::Type type, const google::protobuf::Message& payload) {
    auto packet = std::make_shared<puff::Packet>();
    packet->set_type(type);
    // A fatal assertion leaves only this helper: if the payload cannot be packed, the failure is
    // recorded and the test goes on without the reply.
    ASSERT_TRUE(PacketUtility::AppendValue(*packet, payload));
    HttpConnection::Get().HandlePacket(packet);
    Frames(2);
  }
  void InitReply(int status, int64_t latest = 0) {
    puff::InitResult r;
    r.mutable_common()->set_status(status);
    r.mutable_common()->set_latestandroidversion(latest);
    r.mutable_common()->set_androidlink("https://store.example/fernwick");
    Reply(puff::Packet::InitResult, r);
  }
  // The numbers differ from field to field (321, 5, 4, 3), so a value copied to the wrong place
  // shows. The basket text holds one entry, and its closing colon must not count as a second.
  puff::LoginResult Success() {
    puff::LoginResult r;
    r.set_status(puff::SUCCESS);
    r.mutable_player()->set_id(7);
    r.mutable_player()->set_platformid("G_abc");
    r.mutable_player()->set_gold(321);
    r.mutable_adventure()->set_totalmadepuff(5);
    r.mutable_adventure()->set_treepuffcount(4);
    r.mutable_basket()->set_basketpuff("2,WORKING,0:");
    r.mutable_shop()->set_makepuff(3);
    return r;
  }
  // As a member it listens before SetUp runs and closes after TearDown, so the port stays open as
  // long as the scene has requests under way.
  testing::SilentListener silent;
  // Joins the request names in sending order, with a comma before each name but the first, as in
  // "Init,Login".
  std::string Sent() {
    std::string s;
    for (auto& n : HttpConnection::SentTypeNames()) s += (s.empty() ? "" : ",") + n;
    return s;
  }
  // Looks only at the newest alert, and gives null both when there is none and when it is another
  // kind of popup. The alerts list owns the popup, so ask again after stepping frames.
  Popup_Confirm* OpenConfirm() {
    return gm().alerts.empty() ? nullptr : dynamic_cast<Popup_Confirm*>(gm().alerts.back().get());
  }
  // Closes the open confirm popup and tells whether the application then quits.
  bool CloseQuits() {
    Popup_Confirm* c = OpenConfirm();
    // False also means that no popup was open, so a test expecting no quit must first assert that
    // there is one.
    if (!c) return false;
    c->OnOK();
    Frames(2);
    return world->quitRequested();
  }
};

TEST_F(SceneIntroTest, TheServerRoadStartsWithInit) {
  EXPECT_EQ(Sent(), "Init");
  EXPECT_TRUE(gm().isFromIntro);
  EXPECT_EQ(world->Find("label_version")->GetComponent<engine::UILabel>()->text, "v1.2.3");
}

TEST_F(SceneIntroTest, MaintenanceTellsAndQuits) {
  InitReply(2);
  ASSERT_NE(OpenConfirm(), nullptr);
  EXPECT_FALSE(world->quitRequested());
  EXPECT_EQ(OpenConfirm()->label_text->text, Localization::Get().Text("S00201"));
  EXPECT_EQ(Sent(), "Init");
  EXPECT_TRUE(CloseQuits());
}

// Versions are compared as one number: 1.2.3 becomes 1 * 1000000 + 2 * 1000 + 3 = 1002003. The
// device's 1.2.3 equals it and logs in, while 1.2.2 gives 1002002, which is lower and brings up
// the update popup.
TEST_F(SceneIntroTest, AnUpdateIsRequiredOnlyForAnOlderVersion) {
  InitReply(1, 1002003);  // the same version: log in
  EXPECT_EQ(Sent(), "Init,Login");
  EXPECT_EQ(OpenConfirm(), nullptr);

  // The scene is already running, so this works only because it reads the device version when the
  // reply arrives.
  engine::Device::Get().versionText = "1.2.2";
  InitReply(1, 1002003);
  ASSERT_NE(OpenConfirm(), nullptr);
  EXPECT_EQ(OpenConfirm()->label_text->text, Localization::Get().Text("S00200"));
  EXPECT_TRUE(CloseQuits());
  EXPECT_EQ(engine::Device::Get().lastOpenedUrl, "https://store.example/fernwick");
}

// The three replies go to the same scene one after another, so a reaction to any of them would
// show in the checks at the end.
TEST_F(SceneIntroTest, IgnoredStatusesLeaveTheIntroWaiting) {
  InitReply(1, 0);  // no latest version
  InitReply(3);     // approval
  InitReply(-1);    // unknown
  EXPECT_EQ(Sent(), "Init");
  EXPECT_EQ(OpenConfirm(), nullptr);
}

struct Refusal {
  puff::STATUS status;
  const char* key;
};

class SceneIntroRefusalTest : public SceneIntroTest, public ::testing::WithParamInterface<Refusal> {};

// The LoginResult is handed over with no InitReply before it: the scene acts on a refusal even
// while it still waits for the InitResult.
TEST_P(SceneIntroRefusalTest, ARefusedLoginTellsWhyAndQuits) {
  puff::LoginResult r;
  r.set_status(GetParam().status);
  Reply(puff::Packet::LoginResult, r);
  ASSERT_NE(OpenConfirm(), nullptr);
  EXPECT_EQ(OpenConfirm()->label_text->text, Localization::Get().Text(GetParam().key));
  EXPECT_EQ(player().gold, 0);
  EXPECT_FALSE(world->quitRequested());
  EXPECT_TRUE(CloseQuits());
  EXPECT_EQ(world->activeSceneName(), "Scene_Intro");
}

INSTANTIATE_TEST_SUITE_P(Statuses, SceneIntroRefusalTest,
                         ::testing::Values(Refusal{puff::EXIST, "S00197"}, Refusal{puff::ERROR, "S00197"},
                                           Refusal{puff::NOT_FOUND, "S00198"},
                                           Refusal{puff::ALREADY_CONNECTED, "S00199"}));

TEST_F(SceneIntroTest, AFirstLoginFillsThePlayerAndSaves) {
  InitReply(0);
  auto sent = HttpConnection::LastSent();
  ASSERT_TRUE(sent);
  ASSERT_TRUE(sent->has_login());
  EXPECT_EQ(sent->login().platformid(), "");
  EXPECT_EQ(sent->login().clientos(), puff::ANDROID);
  EXPECT_EQ(sent->login().deviceuid(), engine::Device::Get().uniqueId);

  // Drops the writes recorded so far, so the list compared below begins with those the login reply
  // causes.
  LocalDataManager::TakeWritten();
  Reply(puff::Packet::LoginResult, Success());
  EXPECT_EQ(player().gold, 321);
  EXPECT_EQ(player().id, 7);
  EXPECT_EQ(player().makepuff, 3);
  EXPECT_EQ(player().treePuffCount, 4);
  EXPECT_EQ(player().BasketPuff.size(), 1u);
  EXPECT_EQ(player().tutorial, 10);
  EXPECT_EQ(engine::Preferences::Get().GetString("USER_PLATFORMID", ""), "G_abc");
  EXPECT_EQ(gm().myEventData.openCount, 30);  // the older data was looked for
  using F = SaveFile;
  // Comparing vectors checks order and repeats as well, so the four Player writes must fall
  // exactly between the others.
  EXPECT_EQ(LocalDataManager::TakeWritten(), (std::vector<F>{F::Adventure, F::Player, F::Shop, F::Player, F::Basket,
                                                              F::Player, F::Adventure, F::Ads, F::Player}));
  EXPECT_EQ(world->activeSceneName(), "Scene_Tree");
}

// The same successful reply as in the first login, but with a platform id already stored: the
// scene sends that id and moves on without saving a file.
TEST_F(SceneIntroTest, ALaterLoginSendsTheStoredIdAndWritesNothing) {
  engine::Preferences::Get().SetString("USER_PLATFORMID", "G_stored");
  InitReply(0);
  ASSERT_TRUE(HttpConnection::LastSent());
  EXPECT_EQ(HttpConnection::LastSent()->login().platformid(), "G_stored");
  LocalDataManager::TakeWritten();
  Reply(puff::Packet::LoginResult, Success());
  EXPECT_TRUE(LocalDataManager::TakeWritten().empty());
  EXPECT_EQ(world->activeSceneName(), "Scene_Tree");
}

TEST_F(SceneIntroTest, AFailureOfTheAwaitedRequestTellsThePlayerAndRetriesOnlyWhenAsked) {
  struct Case {
    const char* what;
    bool initAnswered;  // the intro waits for the LoginResult
    puff::Packet::Type failed;
    FailureReason reason;
    const char* sentBefore;
  };
  const Case cases[] = {
      {"Init timed out", false, puff::Packet::Init, FailureReason::TimedOut, "Init"},
      {"no connection for Init", false, puff::Packet::Init, FailureReason::NoConnection, "Init"},
      {"Init refused", false, puff::Packet::Init, FailureReason::Refused, "Init"},
      {"Login timed out", true, puff::Packet::Login, FailureReason::TimedOut, "Init,Login"},
      {"Login's reply did not decode", true, puff::Packet::Login, FailureReason::BadReply, "Init,Login"},
  };
  const std::string unreachable = Localization::Get().Text("UI_SERVER_UNREACHABLE");
  // If the text came back as its own key, the comparisons below would hold without any real
  // message, so that is ruled out first.
  ASSERT_NE(unreachable, "UI_SERVER_UNREACHABLE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpConnection::ResetSentLog();
    world->LoadSceneNow("Scene_Intro");
    Frames(2);
    if (c.initAnswered) InitReply(0);
    // A case means something only if the intro now waits for the request that is about to fail.
    ASSERT_EQ(Sent(), c.sentBefore);
    ASSERT_EQ(OpenConfirm(), nullptr);

    Fail(c.failed, c.reason);
    ASSERT_NE(OpenConfirm(), nullptr);
    EXPECT_EQ(OpenConfirm()->label_text->text, unreachable);
    EXPECT_EQ(OpenConfirm()->label_yes->text, Localization::Get().Text("UI_RETRY"));
    EXPECT_EQ(Loading(), unreachable);
    Frames(30);
    EXPECT_EQ(Sent(), c.sentBefore) << "nothing is sent again by itself";

    // The same button that quits after a refusal starts a retry here, so the application must
    // still be running.
    EXPECT_FALSE(CloseQuits());
    Frames(40);  // the popup slides away
    EXPECT_EQ(OpenConfirm(), nullptr);
    // After a failed Login the log reads "Init,Login,Init": the retry goes through the version and
    // maintenance check again and does not repeat the Login alone.
    EXPECT_EQ(Sent(), std::string(c.sentBefore) + ",Init") << "the retry starts from Init";
    EXPECT_EQ(Loading(), Localization::Get().Text("S00202"));
    InitReply(0);
    Reply(puff::Packet::LoginResult, Success());
    EXPECT_EQ(world->activeSceneName(), "Scene_Tree");
    // The successful login stored a platform id; removing it makes the next case a first login
    // again.
    engine::Preferences::Get().DeleteKey("USER_PLATFORMID");
  }
}

// Failures are matched by request type against the one request awaited, so a Login failure that
// opens a popup in the test above passes unnoticed while Init is pending.
TEST_F(SceneIntroTest, FailuresOfRequestsTheIntroDoesNotWaitForChangeNothing) {
  // Waiting for the InitResult: a failed Login or ranking request is someone else's.
  Fail(puff::Packet::Login);
  Fail(puff::Packet::Ranking);
  EXPECT_EQ(OpenConfirm(), nullptr);
  EXPECT_EQ(Loading(), Localization::Get().Text("S00202"));
  // Waiting for the LoginResult: the Init that was answered cannot fail any more.
  InitReply(0);
  Fail(puff::Packet::Init);
  EXPECT_EQ(OpenConfirm(), nullptr);
  EXPECT_EQ(Loading(), "Logging in...");
  // Nothing awaited after the login went through.
  Reply(puff::Packet::LoginResult, Success());
  ASSERT_EQ(world->activeSceneName(), "Scene_Tree");
  EXPECT_TRUE(gm().alerts.empty());
  EXPECT_EQ(Sent(), "Init,Login");
}

TEST_F(SceneIntroTest, AnIntroEnteredAgainKeepsTheOneTransport) {
  HttpConnection* first = HttpConnection::Instance();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) {
    world->LoadSceneNow("Scene_Intro");
    Frames(2);
    EXPECT_EQ(HttpConnection::Instance(), first);
  }
  // One Init from SetUp and three from the loop make four. They are all still in flight because
  // the listener does not answer, and entering the scene again does not cancel the earlier ones.
  EXPECT_EQ(first->inFlight(), 4u) << "every Init went through the one transport";
  EXPECT_EQ(Sent(), "Init,Init,Init,Init");
}

}  // namespace
}  // namespace fw

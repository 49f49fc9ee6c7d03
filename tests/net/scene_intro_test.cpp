#include "net/scene_intro.h"

#include <gtest/gtest.h>

#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/device.h"
#include "engine/preferences.h"
#include "net/http_connection.h"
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
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("tree"); });
    HttpConnection::UseServer("", "");  // requests are recorded and dropped; replies come from the test
    HttpConnection::ResetSentLog();
    engine::Device::Get().networkReachable = true;
    engine::Device::Get().versionText = "1.2.3";
    world->LoadSceneNow("Scene_Intro");
    Frames(2);
  }
  void TearDown() override {
    engine::Device::Get().versionText.clear();
    engine::Device::Get().lastOpenedUrl.clear();
    GameFixture::TearDown();
  }

  void Reply(puff::Packet::Type type, const google::protobuf::Message& payload) {
    auto packet = std::make_shared<puff::Packet>();
    packet->set_type(type);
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
  std::string Sent() {
    std::string s;
    for (auto& n : HttpConnection::SentTypeNames()) s += (s.empty() ? "" : ",") + n;
    return s;
  }
  Popup_Confirm* OpenConfirm() {
    return gm().alerts.empty() ? nullptr : dynamic_cast<Popup_Confirm*>(gm().alerts.back().get());
  }
  // Closes the open confirm popup and tells whether the application then quits.
  bool CloseQuits() {
    Popup_Confirm* c = OpenConfirm();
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

TEST_F(SceneIntroTest, AnUpdateIsRequiredOnlyForAnOlderVersion) {
  InitReply(1, 1002003);  // the same version: log in
  EXPECT_EQ(Sent(), "Init,Login");
  EXPECT_EQ(OpenConfirm(), nullptr);

  engine::Device::Get().versionText = "1.2.2";
  InitReply(1, 1002003);
  ASSERT_NE(OpenConfirm(), nullptr);
  EXPECT_EQ(OpenConfirm()->label_text->text, Localization::Get().Text("S00200"));
  EXPECT_TRUE(CloseQuits());
  EXPECT_EQ(engine::Device::Get().lastOpenedUrl, "https://store.example/fernwick");
}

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
  EXPECT_EQ(LocalDataManager::TakeWritten(), (std::vector<F>{F::Adventure, F::Player, F::Shop, F::Player, F::Basket,
                                                              F::Player, F::Adventure, F::Ads, F::Player}));
  EXPECT_EQ(world->activeSceneName(), "Scene_Tree");
}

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

}  // namespace
}  // namespace fw

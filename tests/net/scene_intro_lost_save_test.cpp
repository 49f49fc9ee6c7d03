// The intro's start when one of the five save files cannot be read, nor its backup: the other
// four records are kept as read, and the lost one comes from the backup record, the server's copy
// (when a platform id is stored) or the values of a new player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/device.h"
#include "engine/preferences.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "net/player_records.h"
#include "net/scene_intro.h"
#include "player/local_data_manager.h"
#include "player/local_records.h"
#include "player/player_state_local.h"
#include "player/save_files_fixture.h"

namespace fw {
namespace {

using F = SaveFile;
constexpr F kAllFiles[] = {F::Player, F::Shop, F::Basket, F::Adventure, F::Ads};

// Where the lost record comes from.
enum class Source { BackupRecord, Server, NewPlayer };

// The state the five files were saved from.
void FillSaved(PlayerState& p) {
  p.id = 4242;
  p.csCode = "CS-1";
  p.gold = 1500;
  p.leaf = 30;
  p.platformID = "G_stored";
  p.nickName = "Fern";
  p.makepuff = 4;
  p.poopspeed = 3;
  p.deltaAutoMergeTime = 12.5f;
  p.LoadPuffInfo("3,WORKING,0:5,RECOVER,12.5:");
  p.highestpufflevel = 5;
  p.highestdistance = 812.5;
  p.totalmadepuff = 42;
  p.treePuffCount = 2;
  p.myBookInfo[0] = p.myBookInfo[4] = true;
  p.FreeAdCount = 3;
  p.lastWatchAdTime = "639000000000000000";
}

// An older copy of the account, as a backup upload keeps it.
void FillBackedUp(PlayerState& p) {
  FillSaved(p);
  p.gold = 900;
  p.nickName = "Fern (backup)";
  p.makepuff = 2;
  p.LoadPuffInfo("2,WORKING,0:");
  p.totalmadepuff = 30;
  p.FreeAdCount = 1;
}

// The server's copy of the account in the login reply.
puff::LoginResult ServerCopy() {
  puff::LoginResult r;
  r.set_status(puff::SUCCESS);
  puff::TPlayer* player = r.mutable_player();
  player->set_id(4242);
  player->set_platformid("G_stored");
  player->set_gold(321);
  player->set_nickname("Fern (server)");
  player->set_cscode("CS-1");
  puff::TPlayerShop* shop = r.mutable_shop();
  using S = puff::TPlayerShop;
  for (auto set : {&S::set_makepuff, &S::set_automerge, &S::set_treelevel, &S::set_basketcap, &S::set_poopspeed,
                   &S::set_poopofftime, &S::set_heartprobability, &S::set_leafprobability, &S::set_reduceblockdamage,
                   &S::set_reduceplanedamage, &S::set_reducebirddamage, &S::set_plusheart})
    (shop->*set)(6);
  r.mutable_basket()->set_basketpuff("9,WORKING,0:");
  r.mutable_basket()->set_highestpufflevel(9);
  r.mutable_adventure()->set_totalmadepuff(7);
  r.mutable_adventure()->set_treepuffcount(1);
  r.mutable_adventure()->set_highestdistance(55);
  r.mutable_ad()->set_freeadcount(5);
  r.mutable_ad()->set_lastwatchadtime("638000000000000000");
  r.mutable_ad()->set_lastfreepaperboxtime("638000000000000001");
  r.mutable_ad()->set_lastfreefebricboxtime("638000000000000002");
  return r;
}

// Whether the record of file `f` in the state `got` is the one the state `want` makes.
bool SameRecord(F f, const PlayerState& got, const PlayerState& want) {
  switch (f) {
    case F::Player: return MakeLocalPlayerData(got) == MakeLocalPlayerData(want);
    case F::Shop: return MakeLocalShopData(got) == MakeLocalShopData(want);
    case F::Basket: return MakeLocalBasketData(got) == MakeLocalBasketData(want);
    case F::Adventure: return MakeLocalAdventureData(got) == MakeLocalAdventureData(want);
    case F::Ads: return MakeLocalAdsData(got) == MakeLocalAdsData(want);
  }
  return false;
}

template <class T>
bool Holds(const std::string& bytes, const T& want) {
  auto record = Decode<T>(bytes);
  return record.ok() && *record == want;
}

// Whether file `f` holds the record the state `want` makes.
bool FileHolds(F f, const std::string& bytes, const PlayerState& want) {
  switch (f) {
    case F::Player: return Holds(bytes, MakeLocalPlayerData(want));
    case F::Shop: return Holds(bytes, MakeLocalShopData(want));
    case F::Basket: return Holds(bytes, MakeLocalBasketData(want));
    case F::Adventure: return Holds(bytes, MakeLocalAdventureData(want));
    case F::Ads: return Holds(bytes, MakeLocalAdsData(want));
  }
  return false;
}

// The lost file, whether the backup record reads, whether a platform id is stored.
using Case = std::tuple<F, bool, bool>;

class IntroSaveTest : public testing::SaveFilesFixture {
 protected:
  void SetUp() override {
    SaveFilesFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    world->RegisterScene("Scene_Intro", BuildSceneIntro);
    world->RegisterScene("Scene_Tree", [](engine::World& w) { w.CreateObject("tree"); });
    HttpConnection::UseServer("", "");  // requests are recorded and dropped; replies come from the test
    HttpConnection::ResetSentLog();
    engine::Device::Get().networkReachable = true;
  }
  void Reply(puff::Packet::Type type, const google::protobuf::Message& payload) {
    auto packet = std::make_shared<puff::Packet>();
    packet->set_type(type);
    ASSERT_TRUE(PacketUtility::AppendValue(*packet, payload));
    HttpConnection::Get().HandlePacket(packet);
    Frames(2);
  }
  std::string Sent() {
    std::string s;
    for (auto& n : HttpConnection::SentTypeNames()) s += (s.empty() ? "" : ",") + n;
    return s;
  }
};

class IntroLostSaveTest : public IntroSaveTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IntroLostSaveTest, TheOtherFourRecordsSurviveAndTheLostOneIsRepaired) {
  const auto [lost, withBackupRecord, withPlatformId] = GetParam();
  PlayerState saved, backedUp, server;
  FillSaved(saved);
  FillBackedUp(backedUp);
  const puff::LoginResult reply = ServerCopy();
  server.SetADInfo(FromProto(reply.ad()));
  server.SetAdventureInfo(FromProto(reply.adventure()));
  server.SetBasketInfo(FromProto(reply.basket()));
  server.SetPlayerInfo(FromProto(reply.player()));
  server.SetShopInfo(FromProto(reply.shop()));
  const PlayerState newPlayer;

  LocalDataManager::Save(saved, {F::Player, F::Shop, F::Basket, F::Adventure, F::Ads});
  if (withBackupRecord)
    LocalDataManager::SaveData(MakeFernwickPlayerData(backedUp), LocalDataManager::fernwickPlayerDataPath());
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  std::ofstream(LocalDataManager::PathOf(lost), std::ios::binary | std::ios::trunc) << "unreadable";
  if (withPlatformId) engine::Preferences::Get().SetString("USER_PLATFORMID", "G_stored");
  LocalDataManager::TakeWritten();

  world->LoadSceneNow("Scene_Intro");
  Frames(2);
  Source source = withBackupRecord ? Source::BackupRecord : Source::NewPlayer;
  if (!withBackupRecord && withPlatformId) {
    source = Source::Server;
    EXPECT_EQ(Sent(), "Init");
    puff::InitResult init;
    init.mutable_common()->set_status(0);
    Reply(puff::Packet::InitResult, init);
    ASSERT_TRUE(HttpConnection::LastSent() && HttpConnection::LastSent()->has_login());
    EXPECT_EQ(HttpConnection::LastSent()->login().platformid(), "G_stored");
    Reply(puff::Packet::LoginResult, reply);
  } else {
    EXPECT_EQ(Sent(), "");  // no server contact
  }
  ASSERT_EQ(world->activeSceneName(), "Scene_Tree");
  // The tutorial step follows the Puffs ever made: none for a new player's adventure record.
  EXPECT_EQ(player().tutorial, lost == F::Adventure && source == Source::NewPlayer ? 0 : 10);

  const PlayerState& repaired = source == Source::BackupRecord ? backedUp
                                : source == Source::Server     ? server
                                                               : newPlayer;
  for (F f : kAllFiles) EXPECT_TRUE(SameRecord(f, player(), f == lost ? repaired : saved)) << SaveFileName(f);
  EXPECT_EQ(engine::Preferences::Get().GetString("USER_PLATFORMID", ""), withPlatformId ? "G_stored" : "");

  // Nothing is written before the tree starts; its start writes all five, the four that read
  // with the contents they had.
  EXPECT_TRUE(LocalDataManager::TakeWritten().empty());
  LocalDataManager::Save(player(), {F::Player, F::Adventure, F::Shop, F::Ads, F::Basket});
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  for (F f : kAllFiles)
    EXPECT_TRUE(FileHolds(f, Bytes(LocalDataManager::PathOf(f)), f == lost ? repaired : saved)) << SaveFileName(f);
  EXPECT_EQ(Bytes(LocalDataManager::PathOf(lost) + ".corrupt-1"), "unreadable");  // kept, never deleted
}

INSTANTIATE_TEST_SUITE_P(EachFile, IntroLostSaveTest,
                         ::testing::Combine(::testing::ValuesIn(kAllFiles), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = SaveFileName(std::get<0>(info.param));
                           name = name.substr(0, name.find('.'));
                           name += std::get<1>(info.param) ? "_BackupRecord" : "_NoBackupRecord";
                           name += std::get<2>(info.param) ? "_PlatformId" : "_NoPlatformId";
                           return name;
                         });

// With no record readable the server gives the whole state: a new player on a new device, or the
// account of the stored platform id, as before.
TEST_F(IntroSaveTest, WhenNoRecordReadsTheServerGivesTheWholeState) {
  for (bool withPlatformId : {false, true}) {
    SCOPED_TRACE(withPlatformId ? "platform id" : "no platform id");
    ASSERT_TRUE(LocalDataManager::Flush().ok());
    for (F f : kAllFiles) {
      std::filesystem::remove(LocalDataManager::PathOf(f) + ".bak");
      std::ofstream(LocalDataManager::PathOf(f), std::ios::binary | std::ios::trunc) << "unreadable";
    }
    engine::Preferences::Get().Clear();
    if (withPlatformId) engine::Preferences::Get().SetString("USER_PLATFORMID", "G_stored");
    GameManager::Reset();
    HttpConnection::ResetSentLog();
    world->LoadSceneNow("Scene_Intro");
    Frames(2);
    EXPECT_EQ(Sent(), "Init");
    puff::InitResult init;
    init.mutable_common()->set_status(0);
    Reply(puff::Packet::InitResult, init);
    ASSERT_TRUE(HttpConnection::LastSent() && HttpConnection::LastSent()->has_login());
    EXPECT_EQ(HttpConnection::LastSent()->login().platformid(), withPlatformId ? "G_stored" : "");
    Reply(puff::Packet::LoginResult, ServerCopy());
    ASSERT_EQ(world->activeSceneName(), "Scene_Tree");
    EXPECT_EQ(player().gold, 321);
    EXPECT_EQ(player().makepuff, 6);
    EXPECT_EQ(player().SaveBasketPuffInfo(), std::optional<std::string>("9,WORKING,0:"));
  }
}

}  // namespace
}  // namespace fw

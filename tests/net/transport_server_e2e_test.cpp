// End to end over real HTTPS on 127.0.0.1: the game's own transport, inside an engine world whose
// frames the test steps, against the game server on either backend (a temporary SQLite file, or a
// schema of its own in the PostgreSQL that FW_TEST_PG_URL names). Every request kind of the
// protocol goes the whole way: encoded by the game, verified TLS, the server's handlers and
// storage, and back to a listener of the game manager, which reads it as the game's screens do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device.h"
#include "base/log.h"
#include "engine/preferences.h"
#include "engine/temp_dir.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "server/admin.h"
#include "server/crypto.h"
#include "server/handlers.h"
#include "server/http_server.h"
#include "server/storage/pg_db.h"
#include "server/storage/storage.h"
#include "server/tls.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using puff::Packet;

enum class Backend { Sqlite, Postgres };

// An unset variable and an empty one both give "", which SetUp takes to mean that there is no
// PostgreSQL to test against.
std::string PgUrl() {
  const char* url = std::getenv("FW_TEST_PG_URL");
  return url ? url : "";
}

// Only the exact value "true" counts; with any other value a missing PostgreSQL skips the tests
// instead of failing them.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Every reply the game manager's listeners are given, in dispatch order.
struct Listener : EventListener {
  // Holds copies, so Ask can read a reply after its dispatch is over.
  std::vector<Packet> heard;
  void HandleEvent(const GameEvent& e) override {
    if (const Packet* p = PacketOf(e)) heard.push_back(*p);
  }
};

// The game server on a free port of 127.0.0.1 with its own certificate authority, on a clock the
// test moves.
class GameServer {
 public:
  // The HTTP server refers to the handler and the storage, and the handler to the storage, so they
  // go in that order. The explicit resets also end the storage before its schema is dropped.
  ~GameServer() {
    if (http_) http_->Stop();
    http_.reset();
    handler_.reset();
    storage_.reset();
    if (!schema_.empty()) {
      // Errors are ignored because a destructor has nobody to report them to; a schema left behind
      // has a random name and does not clash with a later run's.
      if (auto c = server::db::OpenPostgres(PgUrl())) (void)c.value()->ExecScript("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
  }

  // Empty when started, else why not.
  std::string Start(Backend backend, const std::string& dir) {
    std::string db;
    if (backend == Backend::Sqlite) {
      db = "sqlite:" + dir + "/server.db";
    } else {
      // A schema of its own: test processes run in parallel against one PostgreSQL.
      schema_ = "e2e_" + server::ToHex(server::SecureRandomBytes(8));
      // The schema name is already recorded at this point, so the destructor tries to drop it even
      // if a step below fails; IF EXISTS covers a schema that was not created.
      auto admin = server::db::OpenPostgres(PgUrl());
      if (!admin) return admin.error().message;
      if (auto s = admin.value()->ExecScript("CREATE SCHEMA " + schema_); !s) return s.error().message;
      const std::string url = PgUrl();
      // Makes each pooled connection look for its tables in the new schema. The option joins an
      // existing query with "&" and otherwise opens one with "?"; %3D is the encoded "=" of
      // search_path=. The local url hides the member, which is set only once the server runs.
      db = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    }
    server::StorageOptions so;
    so.poolSize = 4;
    // Storage and handler share one clock, so a single AdvanceSeconds moves time for both.
    auto storage = server::OpenStorage(db, clock, so);
    if (!storage) return storage.error();
    storage_ = std::move(storage.value());
    // The certificate and key go to the server and the authority's file to the game, which needs
    // it to verify the connection.
    auto tls = server::EnsureServerCertificate(dir + "/tls", {});
    if (!tls) return tls.error();
    caFile = tls->caFile;
    handler_ = std::make_unique<server::RequestHandler>(*storage_, clock);
    server::HttpServerConfig config;
    // Port 0 lets the system pick a free port, so test processes can run side by side; the address
    // is therefore known only after Start.
    config.port = 0;
    config.certFile = tls->certFile;
    config.keyFile = tls->keyFile;
    config.threads = 4;
    // The ranking test asks right after its saves and expects to find them counted, without
    // waiting for a refresh.
    config.rankRefreshSeconds = 0;
    http_ = std::make_unique<server::HttpServer>(*storage_, *handler_, config);
    if (auto port = http_->Start(); !port) return port.error();
    url = http_->Url();
    return "";
  }

  // Runs one operator command (the words after "admin"); gives its exit code.
  int Admin(const std::vector<std::string>& words) {
    // RunAdmin expects the word "admin" first, so callers leave it out. The command works directly
    // on the running server's storage and not over HTTPS.
    std::vector<std::string> args{"admin"};
    args.insert(args.end(), words.begin(), words.end());
    // Both streams are emptied, so the text printed with a failed assertion comes from the latest
    // command alone.
    out.str("");
    err.str("");
    return server::RunAdmin(*storage_, *clock, args, out, err);
  }

  std::shared_ptr<server::ManualClock> clock = std::make_shared<server::ManualClock>();
  std::string url;
  std::string caFile;
  std::ostringstream out, err;

 private:
  // Declared in the order they depend on each other: the handler uses the storage, and the server
  // uses both.
  std::unique_ptr<server::Storage> storage_;
  std::unique_ptr<server::RequestHandler> handler_;
  std::unique_ptr<server::HttpServer> http_;
  // Stays empty for SQLite, which tells the destructor that there is no schema to drop.
  std::string schema_;
};

// Pairs a real server with the game's transport for each backend. Tests talk through Ask when a
// reply is due and through Store for saves; both use Send and then step frames until the transport
// is idle.
class TransportServerE2eTest : public testing::GameFixture, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    if (GetParam() == Backend::Postgres && PgUrl().empty()) {
      // On CI a missing database is a failure, because a skip would let the PostgreSQL half go
      // untested unnoticed.
      if (InCi()) FAIL() << "FW_TEST_PG_URL is not set on CI";
      GTEST_SKIP() << "FW_TEST_PG_URL is not set";
    }
    ASSERT_TRUE(dir.ok());
    server = std::make_unique<GameServer>();
    // The server must run before the transport is pointed at it, since its port and authority file
    // exist only then.
    const std::string why = server->Start(GetParam(), dir.path());
    ASSERT_EQ(why, "");
    HttpConnection::UseServer(server->url, server->caFile);
    engine::Device::Get().uniqueId = "e2e-device-1";
    gm().AddListener(&listener);
  }
  // Also runs after a skipped or failed SetUp, when server may still be null; resetting a null
  // pointer does nothing. The game's side goes first, so the transport does not outlive the server
  // it talks to.
  void TearDown() override {
    GameFixture::TearDown();  // the transport goes with the world
    server.reset();
    HttpConnection::UseEmbeddedServer();
    HttpConnection::SetEmbeddedServerUrl("", "");
    engine::Device::Get().uniqueId = "headless-device";
  }

  HttpConnection& net() { return HttpConnection::Get(); }
  engine::Preferences& prefs() { return engine::Preferences::Get(); }
  // Reads what the transport itself stored in the preferences, so tests can compare it with the
  // token in a reply.
  std::string Token() { return prefs().GetString(HttpConnection::kSessionTokenKey); }

  void Send(Packet::Type type, const google::protobuf::Message& payload) {
    Packet p;
    p.set_type(type);
    // If the payload cannot be packed, Send returns here and nothing goes out; Ask then finds no
    // reply and reports that too.
    ASSERT_TRUE(PacketUtility::AppendValue(p, payload).ok());
    net().SendPacket(p);
  }

  // Runs frames, giving the network real time between them, until nothing is in flight or waiting
  // for dispatch (false after a generous bound).
  bool RunUntilSettled() {
    // The limit is real time from the steady clock, so moving the server's manual clock neither
    // shortens nor extends it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Both counts matter: a reply that has arrived is no longer in flight but may still wait in
    // the queue for a frame to hand it to the listeners.
    while (net().inFlight() > 0 || net().queuedCount() > 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Waits for the network before stepping, so the loop does not spin through frames while the
      // server works.
      net().WaitForActivity(20);
      Frames(1);
    }
    return true;
  }

  // Sends the request and gives the payload of its one reply, which must be of `replyType`.
  template <class T>
  std::optional<T> Ask(Packet::Type type, const google::protobuf::Message& payload, Packet::Type replyType) {
    // Cleared first, so the count below covers this request alone.
    listener.heard.clear();
    Send(type, payload);
    if (!RunUntilSettled()) {
      ADD_FAILURE() << PacketUtility::TypeName(type) << " never settled";
      return std::nullopt;
    }
    // Exactly one reply is allowed, which also catches a LoginResult slipping through when the
    // transport renews the session by itself.
    if (listener.heard.size() != 1) {
      ADD_FAILURE() << listener.heard.size() << " replies to " << PacketUtility::TypeName(type);
      return std::nullopt;
    }
    const Packet& reply = listener.heard[0];
    if (reply.type() != replyType) {
      ADD_FAILURE() << PacketUtility::TypeName(type) << " answered with " << PacketUtility::TypeName(reply.type());
      return std::nullopt;
    }
    auto value = PacketUtility::GetExtensible<T>(reply);
    EXPECT_TRUE(value.has_value()) << "the reply carries its payload";
    return value;
  }

  // A save: stored by the server, answered with no reply of its own.
  void Store(Packet::Type type, const google::protobuf::Message& payload) {
    listener.heard.clear();
    // Drops older log lines, so the "stored" line checked below can only come from this save.
    engine::Log::TakeCaptured();
    Send(type, payload);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_TRUE(listener.heard.empty()) << PacketUtility::TypeName(type) << " has no reply kind";
    EXPECT_TRUE(LogContains("HttpConnection : " + PacketUtility::TypeName(type) + " stored"));
  }

  // Logs in as the intro does and, on success, stores the platform id the way it does.
  puff::LoginResult LoginAs(const std::string& platformID) {
    puff::Login login;
    login.set_platformid(platformID);
    login.set_deviceuid(engine::Device::Get().uniqueId);
    auto r = Ask<puff::LoginResult>(Packet::Login, login, Packet::LoginResult);
    // Ask has already recorded the failure, so the empty result only lets the test carry on.
    if (!r) return {};
    // Only the platform id is stored here; the session token is kept by the transport.
    if (r->status() == puff::SUCCESS) prefs().SetString(HttpConnection::kPlatformIdKey, r->player().platformid());
    return *r;
  }

  puff::STATUS Nickname(int64_t playerID, const std::string& nick) {
    puff::NickNameChange m;
    m.set_playerid(playerID);
    m.set_nickname(nick);
    auto r = Ask<puff::NickNameChangeResult>(Packet::NickNameChange, m, Packet::NickNameChangeResult);
    // The zero status stands in when there was no proper reply. The test fails whatever zero
    // means, because Ask has recorded the failure.
    return r ? r->status() : puff::STATUS{};
  }

  std::vector<puff::TGiftBox> GiftBoxes(int64_t playerID) {
    puff::LoadGiftBox m;
    m.set_playerid(playerID);
    auto r = Ask<puff::LoadGiftBoxResult>(Packet::LoadGiftBox, m, Packet::LoadGiftBoxResult);
    // An empty list can mean an empty mailbox or a failed request, but the latter has already been
    // recorded by Ask.
    if (!r) return {};
    return {r->giftboxes().begin(), r->giftboxes().end()};
  }

  std::optional<puff::RankingResult> Rank(puff::RANKING_TYPE type, int page, int64_t playerID) {
    puff::Ranking m;
    m.set_type(type);
    m.set_page(page);
    // With 0 the field stays unset, as the two total rankings are asked for without naming a
    // player.
    if (playerID) m.set_playerid(playerID);
    return Ask<puff::RankingResult>(Packet::Ranking, m, Packet::RankingResult);
  }

  // Lines logged since the last look that start a request.
  int PostsLogged(const std::vector<std::string>& lines) {
    int n = 0;
    // rfind with position 0 matches only at the start of the line, so a line that merely mentions
    // a POST further on is not counted.
    for (const std::string& l : lines) n += l.rfind("HttpConnection : POST ", 0) == 0 ? 1 : 0;
    return n;
  }

  // Holds the SQLite file and the certificates. It is declared before the server, so it is removed
  // after the server is gone.
  engine::testing::TempDir dir;
  std::unique_ptr<GameServer> server;
  Listener listener;
};

TEST_P(TransportServerE2eTest, InitReportsTheOperatorsSettingsAndLoginOpensASession) {
  ASSERT_EQ(server->Admin({"status", "set", "--status", "update", "--android-version", "1.2.3", "--android-link",
                           "market://details?id=fernwick", "--inspection", "back soon"}),
            0)
      << server->err.str();
  auto init = Ask<puff::InitResult>(Packet::Init, puff::Init(), Packet::InitResult);
  ASSERT_TRUE(init.has_value());
  ASSERT_TRUE(init->has_common());
  EXPECT_EQ(init->common().status(), 1);
  // The operator's "1.2.3" arrives as 1 * 1000000 + 2 * 1000 + 3 = 1002003, the form the intro
  // compares with its own version.
  EXPECT_EQ(init->common().latestandroidversion(), 1002003);
  EXPECT_EQ(init->common().androidlink(), "market://details?id=fernwick");
  EXPECT_EQ(init->common().inspection(), "back soon");
  ASSERT_EQ(server->Admin({"status", "set", "--status", "maintenance"}), 0);
  // Asked again with the server still running: an operator's change shows in the next reply
  // without a restart.
  init = Ask<puff::InitResult>(Packet::Init, puff::Init(), Packet::InitResult);
  ASSERT_TRUE(init.has_value());
  EXPECT_EQ(init->common().status(), 2);

  // A first login: a new guest and a session.
  const puff::LoginResult guest = LoginAs("");
  ASSERT_EQ(guest.status(), puff::SUCCESS);
  EXPECT_GT(guest.player().id(), 0);
  EXPECT_EQ(guest.player().platformid().rfind("G_", 0), 0u) << guest.player().platformid();
  EXPECT_EQ(guest.player().cscode().size(), 10u);
  const std::string first = Token();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(guest.sessiontoken(), first);

  // The same account again, from another device: the same player and a new session.
  engine::Device::Get().uniqueId = "e2e-device-2";
  const puff::LoginResult again = LoginAs(guest.player().platformid());
  ASSERT_EQ(again.status(), puff::SUCCESS);
  EXPECT_EQ(again.player().id(), guest.player().id());
  EXPECT_EQ(again.player().cscode(), guest.player().cscode());
  // Each login opens a session of its own, even for the same player.
  EXPECT_NE(Token(), first);

  // An id that names no account: refused, and the old session is gone.
  const puff::LoginResult unknown = LoginAs("gpgs-nobody-has-this");
  EXPECT_EQ(unknown.status(), puff::NOT_FOUND);
  EXPECT_FALSE(unknown.has_player());
  // LoginAs does not touch the token on a refusal, so its removal is the transport's doing.
  EXPECT_FALSE(prefs().HasKey(HttpConnection::kSessionTokenKey));
  // The first session's token must not appear in any captured log line.
  for (const std::string& line : engine::Log::TakeCaptured()) EXPECT_EQ(line.find(first), std::string::npos) << line;
}

TEST_P(TransportServerE2eTest, RankingsOfEveryKind) {
  struct Made {
    const char* nick;
    int64_t madePuff;
    double distance;
    int64_t id = 0;
  };
  // The figures make the two rankings differ: by puffs 900, 500, 100 gives Birch, Alder, Cedar,
  // and by distance 300, 120, 80 gives Cedar, Alder, Birch. A reply sorted by the wrong column
  // therefore fails.
  std::vector<Made> players = {{"Alder", 500, 120.0}, {"Birch", 900, 80.0}, {"Cedar", 100, 300.0}};
  // Taken by reference because the server's id is filled in. Each player logs in before saving, so
  // the saves and the nickname go out under that player's own session.
  for (Made& m : players) {
    const puff::LoginResult login = LoginAs("");
    ASSERT_EQ(login.status(), puff::SUCCESS);
    m.id = login.player().id();
    puff::SaveGame game;
    *game.mutable_player() = login.player();
    game.set_totalmadepuff(m.madePuff);
    Store(Packet::SaveGame, game);
    puff::SaveAdventure adventure;
    *adventure.mutable_player() = login.player();
    adventure.mutable_adventure()->set_highestdistance(m.distance);
    adventure.mutable_adventure()->set_totalmadepuff(m.madePuff);
    Store(Packet::SaveAdventure, adventure);
    ASSERT_EQ(Nickname(m.id, m.nick), puff::SUCCESS);
  }
  const int64_t alder = players[0].id, birch = players[1].id, cedar = players[2].id;
  const int64_t me = cedar;  // the session is the last login's

  struct Case {
    puff::RANKING_TYPE type;
    int page;
    int64_t playerID;
    std::vector<int64_t> order;  // the rows' players, first row first
  };
  // Page 2 is empty with three players, yet the total count checked below must still be 3.
  const std::vector<Case> cases = {
      {puff::MADE_PUFF_TOT, 1, 0, {birch, alder, cedar}},
      {puff::ADVENTURE_LEVEL_TOT, 1, 0, {cedar, alder, birch}},
      {puff::MADE_PUFF_ME, 1, me, {birch, alder, cedar}},
      {puff::ADVENTURE_LEVEL_ME, 1, me, {cedar, alder, birch}},
      {puff::MADE_PUFF_TOT, 2, 0, {}},
      {puff::ADVENTURE_LEVEL_TOT, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(puff::RANKING_TYPE_Name(c.type) + " page " + std::to_string(c.page));
    auto r = Rank(c.type, c.page, c.playerID);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->type(), c.type) << "the reply echoes the kind";
    EXPECT_EQ(r->totalcount(), 3);
    // Fatal on purpose: the loop indexes the expected order by row, and extra rows would read past
    // its end.
    ASSERT_EQ(r->ranklist_size(), static_cast<int>(c.order.size()));
    for (int i = 0; i < r->ranklist_size(); ++i) {
      const puff::TRanking& row = r->ranklist(i);
      EXPECT_EQ(row.playerid(), c.order[static_cast<size_t>(i)]) << "row " << i;
      // Ranks count from 1, so row 0 holds rank 1.
      EXPECT_EQ(row.rank(), i + 1);
      const Made* who = nullptr;
      for (const Made& m : players) {
        if (m.id == row.playerid()) who = &m;
      }
      ASSERT_NE(who, nullptr);
      EXPECT_EQ(row.nickname(), who->nick);
      EXPECT_EQ(row.totalmadepuff(), who->madePuff);
      EXPECT_EQ(row.highestdistance(), static_cast<int>(who->distance));
    }
  }
}

TEST_P(TransportServerE2eTest, CouponsAndOperatorGiftsReachTheMailboxAndAreClaimedOnce) {
  const puff::LoginResult me = LoginAs("");
  ASSERT_EQ(me.status(), puff::SUCCESS);
  const int64_t id = me.player().id();
  EXPECT_TRUE(GiftBoxes(id).empty());

  ASSERT_EQ(server->Admin({"giftbox", "send", "--player", std::to_string(id), "--type", "leaf", "--amount", "30",
                           "--icon", "leaf", "--key", "S00301", "--value", "welcome", "--days", "2"}),
            0)
      << server->err.str();
  std::vector<puff::TGiftBox> boxes = GiftBoxes(id);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rewardtype(), puff::LEAF);
  EXPECT_EQ(boxes[0].icontype(), puff::ICON_LEAF);
  EXPECT_EQ(boxes[0].rewardamount(), 30);
  EXPECT_EQ(boxes[0].localizekey(), "S00301");
  EXPECT_EQ(boxes[0].localizevalue(), "welcome");
  // Two days are 2 * 86400 = 172800 seconds on the server's manual clock, with 5 seconds of slack.
  EXPECT_NEAR(static_cast<double>(boxes[0].expiredat()), static_cast<double>(server->clock->NowSeconds() + 2 * 86400), 5);

  // A gift is written as type, amount and an optional text key, so this coupon puts two boxes in
  // the mailbox: 500 gold with a key and 5 leaves without one.
  ASSERT_EQ(server->Admin({"coupon", "create", "SPRING2026AB", "--gift", "gold:500:S00190", "--gift", "leaf:5",
                           "--uses", "10", "--expires-in", "30d", "--box-days", "3"}),
            0)
      << server->err.str();
  struct Typed {
    const char* code;
    puff::STATUS status;
  };
  // The order matters: the lower-case code is redeemed first, so the same code in capitals is
  // already used by this player although ten uses were allowed. The last one shows that the
  // beginning of a code is not enough.
  for (const Typed& t : std::vector<Typed>{{"spring2026ab", puff::SUCCESS},
                                           {"SPRING2026AB", puff::EXIST},
                                           {"NOSUCHCODE12", puff::NOT_FOUND},
                                           {"SPRING", puff::NOT_FOUND}}) {
    SCOPED_TRACE(t.code);
    puff::Coupon coupon;
    coupon.set_playerid(id);
    coupon.set_couponno(t.code);
    auto r = Ask<puff::CouponResult>(Packet::Coupon, coupon, Packet::CouponResult);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status(), t.status);
  }

  // The coupon's gifts arrive as gift boxes, next to the operator's.
  boxes = GiftBoxes(id);
  // One box from the operator and two from the coupon.
  ASSERT_EQ(boxes.size(), 3u);
  // Boxes are recognised by type and amount, not by position, so the test does not depend on their
  // order; 5 leaves cannot be confused with the operator's 30.
  int gold500 = 0, leaf5 = 0;
  for (const puff::TGiftBox& b : boxes) {
    if (b.rewardtype() == puff::GOLD && b.rewardamount() == 500 && b.localizekey() == "S00190") ++gold500;
    if (b.rewardtype() == puff::LEAF && b.rewardamount() == 5) {
      ++leaf5;
      EXPECT_NEAR(static_cast<double>(b.expiredat()), static_cast<double>(server->clock->NowSeconds() + 3 * 86400), 5);
    }
  }
  EXPECT_EQ(gold500, 1);
  EXPECT_EQ(leaf5, 1);

  // The request names only the box, so the server has to know the player from the session.
  auto claim = [&](int64_t box) {
    puff::GiftBoxReward m;
    m.set_id(box);
    return Ask<puff::GiftBoxRewardResult>(Packet::GiftBoxReward, m, Packet::GiftBoxRewardResult);
  };
  for (const puff::TGiftBox& b : boxes) {
    auto first = claim(b.id());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->status(), puff::SUCCESS);
    EXPECT_EQ(first->id(), b.id()) << "the reply names the box";
    auto second = claim(b.id());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->status(), puff::EXIST) << "a box is claimed once";
  }
  // An id far above the ones handed out in this test's own database names no box at all.
  auto none = claim(boxes.back().id() + 1000);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->status(), puff::NOT_FOUND);
  EXPECT_TRUE(GiftBoxes(id).empty()) << "claimed boxes leave the mailbox";
}

TEST_P(TransportServerE2eTest, NicknamesAreUniqueAndAnAccountBindsOnce) {
  const puff::LoginResult a = LoginAs("");
  ASSERT_EQ(a.status(), puff::SUCCESS);
  EXPECT_EQ(Nickname(a.player().id(), "Fernling"), puff::SUCCESS);
  EXPECT_EQ(Nickname(a.player().id(), ""), puff::ERROR);
  // The name has thirteen characters and is refused for its length.
  EXPECT_EQ(Nickname(a.player().id(), "ThirteenChars"), puff::ERROR);

  const puff::LoginResult b = LoginAs("");
  ASSERT_EQ(b.status(), puff::SUCCESS);
  EXPECT_EQ(Nickname(b.player().id(), "FERNLING"), puff::EXIST) << "nicknames are unique in any case";
  // The spaces around the name are trimmed before it is stored; the login at the end of the test
  // reads back "Moss".
  EXPECT_EQ(Nickname(b.player().id(), "  Moss  "), puff::SUCCESS);

  auto bind = [&](int64_t playerID, const std::string& platformID) {
    puff::AccountChange m;
    m.set_playerid(playerID);
    m.set_platformid(platformID);
    return Ask<puff::AccountChangeResult>(Packet::AccountChange, m, Packet::AccountChangeResult);
  };
  auto bound = bind(b.player().id(), "gpgs-0042");
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(bound->status(), puff::SUCCESS);
  EXPECT_EQ(bound->platformid(), "gpgs-0042");
  auto guestId = bind(b.player().id(), a.player().platformid());
  ASSERT_TRUE(guestId.has_value());
  EXPECT_EQ(guestId->status(), puff::ERROR) << "a guest id is never bound";

  // The session belongs to the last login, which was the second player's, so the first player must
  // log in again before asking for a binding.
  ASSERT_EQ(LoginAs(a.player().platformid()).status(), puff::SUCCESS);
  auto taken = bind(a.player().id(), "gpgs-0042");
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->status(), puff::EXIST);

  // Logging in with the bound id must lead to the second player, which shows that the refused
  // attempt of the first one changed nothing.
  const puff::LoginResult viaAccount = LoginAs("gpgs-0042");
  ASSERT_EQ(viaAccount.status(), puff::SUCCESS);
  EXPECT_EQ(viaAccount.player().id(), b.player().id());
  EXPECT_EQ(viaAccount.player().nickname(), "Moss");
}

TEST_P(TransportServerE2eTest, ALoginOnANewDeviceGivesBackWhatTheSavesStored) {
  const puff::LoginResult me = LoginAs("");
  ASSERT_EQ(me.status(), puff::SUCCESS);
  // Every save below carries this changed copy. One sent with the login's original player could
  // put the old gold and leaves back.
  puff::TPlayer player = me.player();
  player.set_gold(12345);
  player.set_leaf(678);

  puff::SaveGame game;
  *game.mutable_player() = player;
  game.mutable_basket()->set_highestpufflevel(7);
  game.mutable_basket()->set_basketpuff("3:2,5:1");
  // The adventure save repeats this count and the total with the same values, so the result does
  // not depend on which save wrote last.
  game.set_treepuffcount(9);
  game.set_totalmadepuff(4321);
  Store(Packet::SaveGame, game);

  puff::SaveAdventure adventure;
  *adventure.mutable_player() = player;
  puff::TPlayerAdventure* a = adventure.mutable_adventure();
  a->set_highestdistance(987.5);
  a->set_treepuffcount(9);
  a->set_totalmadepuff(4321);
  a->set_mybookinfo("1,1,0,1");
  Store(Packet::SaveAdventure, adventure);

  puff::SaveShop shop;
  *shop.mutable_player() = player;
  // Every upgrade level different, so a level stored in the wrong place shows.
  const auto* d = puff::TPlayerShop::descriptor();
  // Each field gets 10 plus its number, so field 3 holds 13. Reflection picks up new fields too,
  // but only int32 ones: SetInt32 on another type aborts.
  for (int i = 0; i < d->field_count(); ++i)
    shop.mutable_shop()->GetReflection()->SetInt32(shop.mutable_shop(), d->field(i), 10 + d->field(i)->number());
  Store(Packet::SaveShop, shop);

  puff::SaveAd ad;
  *ad.mutable_player() = player;
  // The three times differ only in their last digit, so two swapped columns or a value rounded on
  // the way would show.
  ad.mutable_ad()->set_lastfreepaperboxtime("639000000000000001");
  ad.mutable_ad()->set_lastwatchadtime("639000000000000002");
  ad.mutable_ad()->set_lastfreefebricboxtime("639000000000000003");
  ad.mutable_ad()->set_freeadcount(3);
  Store(Packet::SaveAd, ad);

  // A new device: no session, another device id, the account's platform id.
  prefs().DeleteKey(HttpConnection::kSessionTokenKey);
  engine::Device::Get().uniqueId = "e2e-new-device";
  const puff::LoginResult back = LoginAs(me.player().platformid());
  ASSERT_EQ(back.status(), puff::SUCCESS);
  EXPECT_EQ(back.player().id(), me.player().id());
  EXPECT_EQ(back.player().gold(), 12345);
  EXPECT_EQ(back.player().leaf(), 678);
  EXPECT_EQ(back.basket().highestpufflevel(), 7);
  EXPECT_EQ(back.basket().basketpuff(), "3:2,5:1");
  EXPECT_DOUBLE_EQ(back.adventure().highestdistance(), 987.5);
  EXPECT_EQ(back.adventure().treepuffcount(), 9);
  EXPECT_EQ(back.adventure().totalmadepuff(), 4321);
  EXPECT_EQ(back.adventure().mybookinfo(), "1,1,0,1");
  // Comparing the whole messages as text covers every set field without listing them.
  EXPECT_EQ(PacketUtility::ToText(back.shop()), PacketUtility::ToText(shop.shop()));
  EXPECT_EQ(PacketUtility::ToText(back.ad()), PacketUtility::ToText(ad.ad()));
}

TEST_P(TransportServerE2eTest, TheCrossPromotionRewardIsOncePerPlayerAndPerDevice) {
  const puff::LoginResult first = LoginAs("");
  ASSERT_EQ(first.status(), puff::SUCCESS);
  // Player and device are passed separately, so each of the two limits can be tried with the other
  // one still unused.
  auto ask = [&](int64_t playerID, const std::string& device) {
    puff::CPStatus m;
    m.set_deviceuid(device);
    m.set_playerid(playerID);
    auto r = Ask<puff::CPStatusResult>(Packet::CPStatus, m, Packet::CPStatusResult);
    return r ? r->cpstatus() : puff::CP_STATUS{};
  };
  EXPECT_EQ(ask(first.player().id(), "device-a"), puff::NOW_RECEIVED);
  EXPECT_EQ(ask(first.player().id(), "device-a"), puff::ALREADY_RECEIVED);
  EXPECT_EQ(ask(first.player().id(), "device-b"), puff::ALREADY_RECEIVED) << "once per player";
  const puff::LoginResult second = LoginAs("");
  ASSERT_EQ(second.status(), puff::SUCCESS);
  EXPECT_EQ(ask(second.player().id(), "device-a"), puff::ALREADY_RECEIVED) << "once per device";
  // The refusal just before did not use up the second player's reward: with a device not seen yet
  // it is granted.
  EXPECT_EQ(ask(second.player().id(), "device-c"), puff::NOW_RECEIVED);
}

// A game that started from its local files has a platform id but maybe no valid session: the
// transport logs in by itself and the player's request is still answered.
TEST_P(TransportServerE2eTest, ARequestWithoutAValidSessionIsAnsweredAfterARenewal) {
  const puff::LoginResult me = LoginAs("");
  ASSERT_EQ(me.status(), puff::SUCCESS);
  const int64_t id = me.player().id();

  struct Case {
    const char* what;
    std::function<void()> breakSession;
  };
  // The lambdas only run inside the loop, one per case, so each breaks the session that the case
  // before it renewed.
  const std::vector<Case> cases = {
      {"no token stored", [&] { prefs().DeleteKey(HttpConnection::kSessionTokenKey); }},
      {"the session expired", [&] { server->clock->AdvanceSeconds(31LL * 24 * 3600); }},
      {"a token the server never issued",
       [&] { prefs().SetString(HttpConnection::kSessionTokenKey, std::string(64, 'a')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before the session is broken, so it is the token that the renewal has to replace.
    const std::string before = Token();
    c.breakSession();
    engine::Log::TakeCaptured();
    auto r = Rank(puff::MADE_PUFF_ME, 1, id);  // exactly one reply, a RankingResult: no LoginResult
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->ranklist_size(), 1);
    EXPECT_EQ(r->ranklist(0).playerid(), id);
    const std::string renewed = Token();
    EXPECT_EQ(renewed.size(), 64u);
    EXPECT_NE(renewed, before);
    const std::vector<std::string> lines = engine::Log::TakeCaptured();
    EXPECT_EQ(PostsLogged(lines), 3) << "the request, one login, the request again";
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(renewed), std::string::npos) << line;
      // Searching for an empty string succeeds at position 0, so without a former token every line
      // would seem to contain it.
      if (!before.empty()) {
        EXPECT_EQ(line.find(before), std::string::npos) << line;
      }
    }
  }

  // A request the server refuses whatever the session (it names another player) is sent once
  // more after the new login and then dropped: no loop.
  engine::Log::TakeCaptured();
  listener.heard.clear();
  puff::LoadGiftBox other;
  other.set_playerid(id + 1000);
  Send(Packet::LoadGiftBox, other);
  ASSERT_TRUE(RunUntilSettled());
  // A few more frames give a further attempt the chance to show itself before the counts are
  // checked.
  Frames(3);
  EXPECT_EQ(net().inFlight(), 0u);
  EXPECT_TRUE(listener.heard.empty());
  std::vector<std::string> lines = engine::Log::TakeCaptured();
  // The same three posts as in a successful renewal: the request, one login and the request again.
  // A fourth would mean that it keeps retrying.
  EXPECT_EQ(PostsLogged(lines), 3);
  bool dropped = false;
  for (const std::string& l : lines) dropped = dropped || l.find("LoadGiftBox refused again") != std::string::npos;
  EXPECT_TRUE(dropped);

  // Without a platform id there is nobody to log in as: the refusal is logged and that is all.
  prefs().DeleteKey(HttpConnection::kPlatformIdKey);
  prefs().DeleteKey(HttpConnection::kSessionTokenKey);
  Send(Packet::LoadGiftBox, puff::LoadGiftBox());
  ASSERT_TRUE(RunUntilSettled());
  EXPECT_TRUE(listener.heard.empty());
  lines = engine::Log::TakeCaptured();
  // Only the request itself is posted; with no platform id the transport does not even try a
  // login.
  EXPECT_EQ(PostsLogged(lines), 1);
  bool logged = false;
  for (const std::string& l : lines) logged = logged || l.find("no platform id is stored") != std::string::npos;
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransportServerE2eTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           // Names the tests after their backend instead of an index, so a failure
                           // shows at once which database it concerns. GoogleTest accepts only
                           // letters, digits and underscores here.
                           return info.param == Backend::Sqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
}  // namespace fw

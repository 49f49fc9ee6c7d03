/*
 * Opens a private database for one test, drives a request handler in process and sums up stored
 * state for comparison. TestDb::Open picks a temporary file or a new schema, then opens the
 * storage on it with a manual clock, which OpenAgain shares with further storages. Requests pass
 * from MakePacket through Encode to the handler, and replies come back through DecodeReply; a
 * login comes first, because later requests carry its token. Helpers that return values record
 * failures without stopping the test, so callers may receive an empty result.
 */
#include "server_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "net/packet_serializer.h"
#include "server/crypto.h"
#include "server/storage/pg_db.h"

namespace fw::server::testing {

std::string BackendName(Backend b) { return b == Backend::Sqlite ? "sqlite" : "postgresql"; }

std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "fw-server-test-XXXXXX").string();
  // mkdtemp fills in the X characters within the string's own buffer, so the path is complete only
  // after this call.
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code does not throw, which matters in a destructor.
  std::filesystem::remove_all(path_, ec);
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

namespace {
std::string PgUrl() {
  // An unset and an empty variable both count as no PostgreSQL.
  const char* url = std::getenv("FW_TEST_PG_URL");
  return url ? url : "";
}
}  // namespace

bool BackendMissing(Backend b) { return b == Backend::Postgres && PgUrl().empty(); }

TestDb::~TestDb() {
  // The storage has to close before its database goes: before the schema is dropped below, and
  // before dir_, destroyed after this body, deletes the SQLite file.
  storage_.reset();
  if (!schema_.empty()) {
    auto c = db::OpenPostgres(PgUrl());
    if (c) (void)c.value()->ExecScript("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
}

std::unique_ptr<Storage> TestDb::OpenAgain(const StorageOptions& options) {
  // The caller owns the result and should let go of it before this TestDb, whose destructor
  // removes the database under it.
  auto s = OpenStorage(dbName_, clock_, options);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
  return s.ok() ? std::move(s.value()) : nullptr;
}

std::unique_ptr<TestDb> TestDb::Open(Backend backend, const StorageOptions& options) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<TestDb> t(new TestDb());
  t->clock_ = std::make_shared<ManualClock>();
  if (backend == Backend::Sqlite) {
    t->dir_ = std::make_unique<TempDir>();
    t->dbName_ = "sqlite:" + t->dir_->path() + "/server.db";
  } else {
    // A schema of its own: tests run in parallel against one server.
    t->schema_ = "t_" + ToHex(SecureRandomBytes(8));
    // The schema must exist before OpenStorage connects with it as search path. When a later step
    // fails, t is destroyed on return, and its destructor drops the schema if it was made.
    auto admin = db::OpenPostgres(PgUrl());
    if (!admin) {
      ADD_FAILURE() << admin.error().message;
      return nullptr;
    }
    if (auto s = admin.value()->ExecScript("CREATE SCHEMA " + t->schema_); !s) {
      ADD_FAILURE() << s.error().message;
      return nullptr;
    }
    const std::string url = PgUrl();
    // Joins with "?" or "&" depending on whether the URL already has parameters. %3D is an encoded
    // equals sign, so the server receives -csearch_path=t_ and the random hex digits.
    t->dbName_ = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + t->schema_;
  }
  auto s = OpenStorage(t->dbName_, t->clock_, options);
  if (!s) {
    ADD_FAILURE() << s.error();
    return nullptr;
  }
  t->storage_ = std::move(s.value());
  return t;
}

puff::Packet MakePacket(puff::Packet::Type type, const google::protobuf::Message& payload) {
  puff::Packet p;
  p.set_type(type);
  // The type's number doubles as the number of the payload's field. A type without such a field
  // gives an envelope with no payload; otherwise the payload must be of that field's message type,
  // as CopyFrom demands.
  const auto* field = puff::Packet::descriptor()->FindFieldByNumber(static_cast<int>(type));
  if (field) p.GetReflection()->MutableMessage(&p, field)->CopyFrom(payload);
  return p;
}

std::string Encode(const puff::Packet& packet) {
  auto bytes = PacketSerializer::Shared().Encode(packet);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error());
  return bytes.ok() ? bytes.value() : std::string();
}

puff::Packet DecodeReply(const std::string& body) {
  auto p = PacketSerializer::Shared().Decode<puff::Packet>(body);
  EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error());
  return p.ok() ? p.value() : puff::Packet();
}

Player LoginAs(RequestHandler& handler, const std::string& platformID) {
  puff::Login login;
  login.set_platformid(platformID);
  // Guests have an empty platform id, so all of them log in from the one device "device-".
  login.set_deviceuid("device-" + platformID);
  // The authorization is empty because there is no session yet.
  HttpReply r = handler.Handle(Encode(MakePacket(puff::Packet::Login, login)), "");
  EXPECT_EQ(r.status, 200) << r.refusal;
  Player p;
  const puff::Packet reply = DecodeReply(r.body);
  EXPECT_EQ(reply.type(), puff::Packet::LoginResult);
  p.login = reply.loginresult();
  p.id = p.login.player().id();
  p.platformID = p.login.player().platformid();
  p.token = p.login.sessiontoken();
  return p;
}

Player LoginGuest(RequestHandler& handler) { return LoginAs(handler, ""); }

HttpReply Send(RequestHandler& handler, const Player& player, puff::Packet::Type type,
               const google::protobuf::Message& payload) {
  return handler.Handle(Encode(MakePacket(type, payload)), "Bearer " + player.token);
}

puff::Packet Ask(RequestHandler& handler, const Player& player, puff::Packet::Type type,
                 const google::protobuf::Message& payload) {
  HttpReply r = Send(handler, player, type, payload);
  EXPECT_EQ(r.status, 200) << r.refusal;
  return DecodeReply(r.body);
}

StateDigest Digest(Storage& storage, const std::vector<int64_t>& playerIDs) {
  StateDigest d;
  auto count = storage.PlayerCount();
  // A failed count becomes -1, which no real count equals.
  d.players = count.ok() ? count.value() : -1;
  std::ostringstream out;
  for (int64_t id : playerIDs) {
    auto p = storage.FindPlayer(id);
    if (!p.ok() || !p.value()) {
      // A missing player is written into the text, so that its disappearance changes the digest.
      out << "no player " << id << ";";
      continue;
    }
    const PlayerRecord& r = *p.value();
    // Only the fields written here take part in the comparison; others, such as the shop levels,
    // can differ unnoticed.
    out << r.id << "|" << r.platformID << "|" << r.nickName << "|" << r.gold << "|" << r.leaf << "|"
        << r.highestDistance << "|" << r.totalMadePuff << "|" << r.myBookInfo << "|" << r.basketPuff << ";";
    auto boxes = storage.AllGiftBoxes(id);
    if (boxes.ok()) {
      for (const GiftBox& b : boxes.value()) out << "box" << b.id << ":" << (b.claimedAt ? "claimed" : "open") << ";";
    }
  }
  auto coupons = storage.ListCoupons();
  if (coupons.ok()) {
    for (const CouponRecord& c : coupons.value()) out << c.terms.code << "=" << c.usedCount << ";";
  }
  d.text = out.str();
  return d;
}

}  // namespace fw::server::testing

#pragma once
// Shared set-up of the server tests: a storage on either backend (a temporary SQLite file, or a
// schema of its own in the PostgreSQL named by FW_TEST_PG_URL), a manual clock, and helpers that
// build, send and read protocol envelopes through the request handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "puff.pb.h"
#include "server/handlers.h"
#include "server/storage/clock.h"
#include "server/storage/storage.h"

namespace fw::server::testing {

enum class Backend { Sqlite, Postgres };

std::string BackendName(Backend b);
// For INSTANTIATE_TEST_SUITE_P names.
std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info);

// A folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One database for one test: dropped when the object goes.
class TestDb {
 public:
  ~TestDb();
  Storage& storage() { return *storage_; }
  ManualClock& clock() { return *clock_; }
  std::shared_ptr<ManualClock> clockPtr() { return clock_; }
  // The database as OpenStorage names it.
  const std::string& dbName() const { return dbName_; }
  // Opens a second storage on the same database (another "process").
  std::unique_ptr<Storage> OpenAgain(const StorageOptions& options = {});

  static std::unique_ptr<TestDb> Open(Backend backend, const StorageOptions& options = {});

 private:
  TestDb() = default;
  std::shared_ptr<ManualClock> clock_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<TempDir> dir_;
  std::string dbName_;
  std::string schema_;  // PostgreSQL only
};

// Skips the test when the backend is PostgreSQL and FW_TEST_PG_URL is unset, unless CI=true, where
// it fails instead. Use as: FW_REQUIRE_BACKEND(GetParam());
bool BackendMissing(Backend b);
#define FW_REQUIRE_BACKEND(b)                                                                   \
  do {                                                                                          \
    if (::fw::server::testing::BackendMissing(b)) {                                             \
      if (::fw::server::testing::InCi()) FAIL() << "FW_TEST_PG_URL is not set on CI";           \
      GTEST_SKIP() << "FW_TEST_PG_URL is not set";                                              \
    }                                                                                           \
  } while (0)
bool InCi();

// The envelope of one request: `type` and the payload in the field of that number.
puff::Packet MakePacket(puff::Packet::Type type, const google::protobuf::Message& payload);
std::string Encode(const puff::Packet& packet);
// Decodes a reply body; fails the test when it does not decode.
puff::Packet DecodeReply(const std::string& body);

// A player as the game would be: logged in through the handler, holding its session token.
struct Player {
  int64_t id = 0;
  std::string platformID;
  std::string token;
  puff::LoginResult login;
};

// A fresh guest (empty platform id).
Player LoginGuest(RequestHandler& handler);
Player LoginAs(RequestHandler& handler, const std::string& platformID);
// Sends `payload` as `type` with the player's session.
HttpReply Send(RequestHandler& handler, const Player& player, puff::Packet::Type type,
               const google::protobuf::Message& payload);
// The same, for replies of status 200: the decoded envelope.
puff::Packet Ask(RequestHandler& handler, const Player& player, puff::Packet::Type type,
                 const google::protobuf::Message& payload);

// What a request could have changed, to check that a refused one changed nothing.
struct StateDigest {
  int64_t players = 0;
  std::string text;  // everything else, in one comparable text
  bool operator==(const StateDigest& o) const { return players == o.players && text == o.text; }
};
StateDigest Digest(Storage& storage, const std::vector<int64_t>& playerIDs);

}  // namespace fw::server::testing

#pragma once
// The sessions this process looked up within the last second, so that a player's requests in a row
// ask the database for their session once a second instead of once each (on PostgreSQL a round
// trip per request). Entries hold the expiry, so an expired session is refused at once; a session
// this process removes (the pruning at a login) leaves the cache at once too. One that another
// process removes is still honoured here for up to a second.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/storage/records.h"

namespace fw::server {

class SessionCache {
 public:
  static constexpr int64_t kMaxAgeMicros = 1000000;

  // The session of `tokenHash` as read less than a second before `nowMicros`, if any.
  std::optional<SessionRecord> Find(const std::string& tokenHash, int64_t nowMicros);
  void Put(const std::string& tokenHash, const SessionRecord& session, int64_t nowMicros);
  // A later expiry of a session this process renewed.
  void Extend(const std::string& tokenHash, int64_t expiresAt);
  void Forget(const std::vector<std::string>& tokenHashes);

 private:
  struct Entry {
    SessionRecord session;
    int64_t readAt = 0;
  };
  // Sharded, so that request threads seldom meet on one lock.
  static constexpr size_t kShards = 16;
  static constexpr size_t kEntriesPerShard = 4096;
  struct alignas(64) Shard {
    std::mutex mu;
    std::unordered_map<std::string, Entry> entries;
  };
  Shard& ShardOf(const std::string& tokenHash);

  std::array<Shard, kShards> shards_;
};

}  // namespace fw::server

/*
 * Spreads session copies over shards by token hash, each shard a map under its own lock. Put
 * stores a copy with the time it was read, Find answers from it until it is too old, and Extend
 * and Forget adjust copies already held.
 */
#include "server/storage/session_cache.h"

#include <functional>

namespace fw::server {

SessionCache::Shard& SessionCache::ShardOf(const std::string& tokenHash) {
  return shards_[std::hash<std::string>{}(tokenHash) % kShards];
}

std::optional<SessionRecord> SessionCache::Find(const std::string& tokenHash, int64_t nowMicros) {
  Shard& s = ShardOf(tokenHash);
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.entries.find(tokenHash);
  if (it == s.entries.end()) return std::nullopt;
  // A copy read at 5,000,000 is served up to 5,999,999 and erased from 6,000,000 on. One that
  // seems read in the future, after the clock stepped back, goes too, or it could outlive its
  // second. The session's own expiry is returned unchecked.
  if (nowMicros - it->second.readAt >= kMaxAgeMicros || nowMicros < it->second.readAt) {
    s.entries.erase(it);
    return std::nullopt;
  }
  return it->second.session;
}

void SessionCache::Put(const std::string& tokenHash, const SessionRecord& session, int64_t nowMicros) {
  Shard& s = ShardOf(tokenHash);
  std::lock_guard<std::mutex> lock(s.mu);
  // Replacing an entry does not grow the map, so it needs no room made.
  if (s.entries.size() >= kEntriesPerShard && !s.entries.contains(tokenHash)) {
    // Full: the entries past their second go; if every one is younger, all of them.
    std::erase_if(s.entries, [&](const auto& e) { return nowMicros - e.second.readAt >= kMaxAgeMicros; });
    if (s.entries.size() >= kEntriesPerShard) s.entries.clear();
  }
  s.entries[tokenHash] = Entry{session, nowMicros};
}

void SessionCache::Extend(const std::string& tokenHash, int64_t expiresAt) {
  Shard& s = ShardOf(tokenHash);
  std::lock_guard<std::mutex> lock(s.mu);
  // Only a later expiry is taken, and `readAt` stays, so extending does not prolong the copy's
  // second.
  if (auto it = s.entries.find(tokenHash); it != s.entries.end() && it->second.session.expiresAt < expiresAt) {
    it->second.session.expiresAt = expiresAt;
  }
}

void SessionCache::Forget(const std::vector<std::string>& tokenHashes) {
  // One shard lock is held at a time, so two calls cannot deadlock.
  for (const std::string& h : tokenHashes) {
    Shard& s = ShardOf(h);
    std::lock_guard<std::mutex> lock(s.mu);
    s.entries.erase(h);
  }
}

}  // namespace fw::server

#pragma once
// Ranking pages as this process last read them, answered again for up to a second: the top pages
// are asked far more often than the ranking changes. This process's own changes to a ranking (a
// save, a nickname, a new player, renewed marks) drop every copy at once; another process's show
// within the second.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "server/storage/records.h"

namespace fw::server {

class RankPageCache {
 public:
  static constexpr int64_t kMaxAgeMicros = 1000000;

  // The copy of the page read less than a second before `nowMicros`, if any.
  std::optional<RankPage> Find(RankKind kind, int64_t page, int pageSize, int64_t nowMicros);
  // Keeps a page read at `readMicros` unless a change was noted since `generation` was taken.
  void Put(RankKind kind, int64_t page, int pageSize, const RankPage& value, int64_t readMicros, uint64_t generation);
  uint64_t Generation() const { return generation_.load(); }
  // This process changed a ranking.
  void Drop();

 private:
  struct Key {
    int kind;
    int pageSize;
    int64_t page;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      // Unsigned arithmetic: any page number a request names (up to the largest) hashes without
      // overflow.
      const uint64_t mixed = static_cast<uint64_t>(k.page) * 4u + static_cast<uint64_t>(k.kind);
      return std::hash<uint64_t>{}(mixed) ^ (static_cast<size_t>(k.pageSize) << 40);
    }
  };
  struct Entry {
    RankPage page;
    int64_t readAt = 0;
  };
  static constexpr size_t kEntries = 4096;

  std::mutex mu_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::atomic<uint64_t> generation_{0};
};

// Drops the copies when it goes out of scope: declared first in a write that may change a
// ranking, so that the drop comes after the write's commit.
class RankingChange {
 public:
  explicit RankingChange(RankPageCache& cache) : cache_(cache) {}
  ~RankingChange() { cache_.Drop(); }
  RankingChange(const RankingChange&) = delete;
  RankingChange& operator=(const RankingChange&) = delete;

 private:
  RankPageCache& cache_;
};

}  // namespace fw::server

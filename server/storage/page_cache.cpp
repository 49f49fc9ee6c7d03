#include "server/storage/page_cache.h"

#include <functional>

namespace fw::server {

std::optional<RankPage> RankPageCache::Find(RankKind kind, int64_t page, int pageSize, int64_t nowMicros) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = entries_.find(Key{static_cast<int>(kind), pageSize, page});
  if (it == entries_.end()) return std::nullopt;
  if (nowMicros - it->second.readAt >= kMaxAgeMicros || nowMicros < it->second.readAt) {
    entries_.erase(it);
    return std::nullopt;
  }
  return it->second.page;
}

void RankPageCache::Put(RankKind kind, int64_t page, int pageSize, const RankPage& value, int64_t readMicros,
                        uint64_t generation) {
  std::lock_guard<std::mutex> lock(mu_);
  // Checked under the lock that Drop takes: a page read before a change is never kept after it.
  if (generation != generation_.load()) return;
  if (entries_.size() >= kEntries) {
    // Full: the copies past their second go; if every one is younger, all of them.
    std::erase_if(entries_, [&](const auto& e) { return readMicros - e.second.readAt >= kMaxAgeMicros; });
    if (entries_.size() >= kEntries) entries_.clear();
  }
  entries_[Key{static_cast<int>(kind), pageSize, page}] = Entry{value, readMicros};
}

void RankPageCache::Drop() {
  std::lock_guard<std::mutex> lock(mu_);
  ++generation_;
  entries_.clear();
}

}  // namespace fw::server

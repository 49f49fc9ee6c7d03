#include "server/limits.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "server/server_log.h"

namespace fw::server {

std::string ClientKey(std::string_view address) {
  const std::string text(address);
  unsigned char v6[16];
  if (inet_pton(AF_INET6, text.c_str(), v6) != 1) return text;
  const bool mapped = std::all_of(v6, v6 + 10, [](unsigned char b) { return b == 0; }) && v6[10] == 0xFF &&
                      v6[11] == 0xFF;
  char out[64];
  if (mapped) {
    std::snprintf(out, sizeof out, "%u.%u.%u.%u", v6[12], v6[13], v6[14], v6[15]);
  } else {
    std::snprintf(out, sizeof out, "%x:%x:%x:%x::/64", (v6[0] << 8) | v6[1], (v6[2] << 8) | v6[3],
                  (v6[4] << 8) | v6[5], (v6[6] << 8) | v6[7]);
  }
  return out;
}

GuestLimiter::GuestLimiter(GuestLimitOptions options) : options_(options) {}

double GuestLimiter::Refilled(const Bucket& b, int64_t nowMicros) const {
  const double elapsed = static_cast<double>(std::max<int64_t>(0, nowMicros - b.atMicros));
  return std::min(static_cast<double>(options_.burst), b.tokens + elapsed * options_.perMinute / 60e6);
}

bool GuestLimiter::Take(std::string_view address, int64_t nowMicros) {
  if (address.empty() || options_.perMinute <= 0) return true;
  if (options_.burst <= 0) return false;
  const std::string key = ClientKey(address);
  std::lock_guard<std::mutex> lock(mu_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= options_.maxAddresses) {
      // A full bucket says nothing that a new one would not: drop those.
      for (auto b = buckets_.begin(); b != buckets_.end();) {
        b = Refilled(b->second, nowMicros) >= options_.burst ? buckets_.erase(b) : std::next(b);
      }
      // Still full: more addresses make guests within a minute than the table holds. Refusing the
      // newcomers keeps both the memory and the limit of those already counted.
      if (buckets_.size() >= options_.maxAddresses) return false;
    }
    it = buckets_.emplace(key, Bucket{static_cast<double>(options_.burst), nowMicros}).first;
  }
  Bucket& b = it->second;
  b.tokens = Refilled(b, nowMicros);
  b.atMicros = std::max(b.atMicros, nowMicros);
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

RefusalLog::RefusalLog(int64_t windowSeconds) : windowMicros_(std::max<int64_t>(0, windowSeconds) * 1000000) {}

RefusalLog::~RefusalLog() {
  std::lock_guard<std::mutex> lock(mu_);
  FlushLocked(0, true);
}

void RefusalLog::Note(int status, std::string_view reason, int64_t nowMicros) {
  std::lock_guard<std::mutex> lock(mu_);
  if (nowMicros >= nextFlushMicros_) FlushLocked(nowMicros, false);
  std::string key = std::to_string(status) + " " + std::string(reason);
  if (windows_.size() >= kMaxReasons && windows_.find(key) == windows_.end()) {
    key = "other";
    reason = "other reasons";
    status = 0;
  }
  auto [it, fresh] = windows_.try_emplace(key);
  Window& w = it->second;
  if (fresh) {
    w.status = status;
    w.reason = std::string(reason);
    w.startMicros = nowMicros;
    nextFlushMicros_ = std::min(nextFlushMicros_.load(), nowMicros + windowMicros_);
    LogWarning((status ? "refused (" + std::to_string(status) + "): " : std::string("refused: ")) + w.reason);
  } else {
    ++w.more;
  }
}

void RefusalLog::Flush(int64_t nowMicros) {
  std::lock_guard<std::mutex> lock(mu_);
  FlushLocked(nowMicros, false);
}

void RefusalLog::FlushLocked(int64_t nowMicros, bool all) {
  int64_t next = INT64_MAX;
  const int64_t seconds = windowMicros_ / 1000000;
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& w = it->second;
    if (!all && nowMicros < w.startMicros + windowMicros_) {
      next = std::min(next, w.startMicros + windowMicros_);
      ++it;
      continue;
    }
    if (w.more > 0) {
      LogWarning((w.status ? "refused (" + std::to_string(w.status) + ")" : std::string("refused")) + " " +
                 std::to_string(w.more) + " more time" + (w.more == 1 ? "" : "s") + " within " +
                 std::to_string(seconds) + " s: " + w.reason);
    }
    it = windows_.erase(it);
  }
  nextFlushMicros_ = next;
}

}  // namespace fw::server

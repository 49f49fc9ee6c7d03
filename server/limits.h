#pragma once
// The server's limits on what one client may cost it: guest accounts made per client address (a
// token bucket per address), and the log of refused requests summarised per reason, so that a
// flood of bad requests does not become a flood of log lines.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fw::server {

struct GuestLimitOptions {
  int burst = 10;           // guest accounts one address may make at once
  int perMinute = 10;       // and then this many per minute; 0 turns the limit off
  size_t maxAddresses = 65536;  // addresses tracked at once (an address with a full bucket is dropped)
};

class GuestLimiter {
 public:
  explicit GuestLimiter(GuestLimitOptions options = {});
  // Takes one guest account for the client at `address` at time `nowMicros`; false when its
  // bucket is empty. An empty address (a caller in the same process) is never limited. IPv6
  // addresses count per /64 network, which is what one client usually holds.
  bool Take(std::string_view address, int64_t nowMicros);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t atMicros = 0;
  };
  double Refilled(const Bucket& b, int64_t nowMicros) const;

  GuestLimitOptions options_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// The form of a client address under which it is limited: IPv4 as written, IPv4-mapped IPv6 as
// IPv4, other IPv6 as its /64 network ("2001:db8:1:2::/64"); anything else as given.
std::string ClientKey(std::string_view address);

// Refused requests in the log: the first refusal of a reason is written at once; further ones
// within `windowSeconds` are counted and written as one line when the window is over (at the next
// refusal of any reason, or when the log goes).
class RefusalLog {
 public:
  explicit RefusalLog(int64_t windowSeconds = 10);
  ~RefusalLog();
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  void Note(int status, std::string_view reason, int64_t nowMicros);
  // Writes the counts of the windows that are over at `nowMicros`.
  void Flush(int64_t nowMicros);
  // The same, cheap enough for every request: nothing is locked until a window is over.
  void Tick(int64_t nowMicros) {
    if (nowMicros >= nextFlushMicros_.load(std::memory_order_relaxed)) Flush(nowMicros);
  }

  static constexpr size_t kMaxReasons = 64;  // past that, refusals count under "other reasons"

 private:
  struct Window {
    int status = 0;
    std::string reason;
    int64_t startMicros = 0;
    int64_t more = 0;  // refusals after the first, not yet written
  };
  void FlushLocked(int64_t nowMicros, bool all);

  int64_t windowMicros_;
  std::mutex mu_;
  std::map<std::string, Window> windows_;
  std::atomic<int64_t> nextFlushMicros_{INT64_MAX};
};

}  // namespace fw::server

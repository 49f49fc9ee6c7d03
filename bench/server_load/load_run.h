#pragma once
// The timed part of `fernwick-server-load run`: keep-alive TLS connections driven by a few
// event-loop threads, each connection sending a request, reading the whole response and sending
// the next, on a fixed schedule when paced. Prints one line:
//
//   mode=M players=N connections=C requests=R errors=E rps=X p50_ms=A p99_ms=B avg_body=S
//
// (requests: the answers with status 200, whose latencies and body sizes the figures give).
#include <cstdint>
#include <string>
#include <vector>

#include "bench/server_load/load_common.h"

namespace fw::load {

struct RunOptions {
  Url url;
  std::string ca;    // the authority the server's certificate is checked against
  std::string mode;  // static | init | login | ranking | ranking-me | giftbox | mix
  int64_t players = 10000;
  int connections = 64;
  int threads = 2;
  double seconds = 10;
  int64_t maxRequests = 1000000;
  double rate = 0;  // requests per second in all; 0: as fast as answered
};

// True for the modes whose requests carry a logged-in session.
bool NeedsSessions(const std::string& mode);

// Runs the load; 0 when it ran (failed requests are counted in the line, not fatal), 1 when it
// could not start, 2 for a bad option.
int RunLoad(const RunOptions& options, const std::vector<Session>& sessions);

}  // namespace fw::load

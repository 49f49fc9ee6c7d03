#pragma once
// The request handlers: one encoded `Packet` in, an HTTP status and an encoded `Packet` out.
// Independent of HTTP itself, so tests drive every request kind without a socket.
//
// Every request but `Init` and `Login` needs the session of a player, passed as the value of the
// "Authorization" header ("Bearer <token>"); a request without a valid session, or one that names
// another player by its `playerID`, is refused with 401 and changes nothing. A claim of another
// player's gift box is answered as one of a box that does not exist, so that box ids tell nothing.
// A body that does not decode as a request is refused with 400. Guest accounts are limited per
// client address; refusals are logged as a summary per reason.
#include <memory>
#include <string>
#include <string_view>

#include "server/limits.h"
#include "server/storage/clock.h"
#include "server/storage/storage.h"

namespace fw::server {

struct HandlerOptions {
  int64_t sessionSeconds = 30LL * 24 * 3600;  // a session's lifetime from its login
  int rankingPageSize = 30;
  int rankingAroundRows = 30;  // rows of the rankings around the player
  int giftBoxLimit = 100;      // most gift boxes listed at once
  GuestLimitOptions guests;    // new guest accounts per client address
  int64_t refusalLogSeconds = 10;  // a reason of refusal is logged at most once in this time
  // The database is in this process (SQLite): its reads take microseconds, less than handing a
  // request to a worker and back, so the read-only kinds may run on the io threads.
  bool quickReads = false;
};

struct HttpReply {
  int status = 200;
  std::string body;      // an encoded Packet for 200; empty otherwise
  std::string refusal;   // why a request was refused (for the log), also on a 200 that refuses; empty otherwise
};

class RequestHandler {
 public:
  RequestHandler(Storage& storage, std::shared_ptr<Clock> clock, HandlerOptions options = {});

  // Never throws; a refusal is logged here. `clientAddress` is the peer's IP address as text
  // (empty for a caller in the same process, which no per-address limit applies to).
  HttpReply Handle(std::string_view body, std::string_view authorization, std::string_view clientAddress = {});

  // Whether a request is answered without waiting on anything, so that the front may run it on
  // its io thread: Init (from the settings kept for a second) and, with `quickReads`, the kinds
  // that only read (a ranking, the gift-box list). Looks at the envelope's type only; anything it
  // cannot tell goes to the workers.
  bool AnswersAtOnce(std::string_view body) const;

 private:
  struct Impl;
  Storage& storage_;
  std::shared_ptr<Clock> clock_;
  HandlerOptions options_;
  GuestLimiter guests_;
  RefusalLog refusals_;
};

// The token of an "Authorization: Bearer <token>" value, or empty.
std::string BearerToken(std::string_view authorization);

}  // namespace fw::server

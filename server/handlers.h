#pragma once
// The request handlers: one encoded `Packet` in, an HTTP status and an encoded `Packet` out.
// Independent of HTTP itself, so tests drive every request kind without a socket.
//
// Every request but `Init` and `Login` needs the session of a player, passed as the value of the
// "Authorization" header ("Bearer <token>"); a request without a valid session, or one that names
// another player (its `playerID`, or the owner of a gift box), is refused with 401 and changes
// nothing. A body that does not decode as a request is refused with 400.
#include <memory>
#include <string>
#include <string_view>

#include "server/storage/clock.h"
#include "server/storage/storage.h"

namespace fw::server {

struct HandlerOptions {
  int64_t sessionSeconds = 30LL * 24 * 3600;  // a session's lifetime from its login
  int rankingPageSize = 30;
  int rankingAroundRows = 30;  // rows of the rankings around the player
  int giftBoxLimit = 100;      // most gift boxes listed at once
};

struct HttpReply {
  int status = 200;
  std::string body;      // an encoded Packet for 200; empty otherwise
  std::string refusal;   // why a request was refused (for the log); empty when answered
};

class RequestHandler {
 public:
  RequestHandler(Storage& storage, std::shared_ptr<Clock> clock, HandlerOptions options = {});

  // Never throws; a refusal is logged here.
  HttpReply Handle(std::string_view body, std::string_view authorization, std::string_view clientAddress = {});

 private:
  struct Impl;
  Storage& storage_;
  std::shared_ptr<Clock> clock_;
  HandlerOptions options_;
};

// The token of an "Authorization: Bearer <token>" value, or empty.
std::string BearerToken(std::string_view authorization);

}  // namespace fw::server

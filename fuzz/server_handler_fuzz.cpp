// Fuzzes the server's request handler over a SQLite database in a temporary folder. The first
// input byte chooses the request's session (none, one of two logged-in players, a made-up token);
// the rest is the request body. Every reply is a known status, and a 200 reply decodes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "net/packet_serializer.h"
#include "puff.pb.h"
#include "server/handlers.h"
#include "server/storage/clock.h"
#include "server/storage/storage.h"

using fw::fuzz::Require;

namespace {

struct Server {
  std::shared_ptr<fw::server::ManualClock> clock = std::make_shared<fw::server::ManualClock>();
  std::unique_ptr<fw::server::Storage> storage;
  std::unique_ptr<fw::server::RequestHandler> handler;
  std::string sessions[2];
};

std::string LogIn(fw::server::RequestHandler& handler, const std::string& platformID) {
  puff::Packet packet;
  packet.set_type(puff::Packet::Login);
  packet.mutable_login()->set_platformid(platformID);
  packet.mutable_login()->set_deviceuid("device-" + platformID);
  auto body = fw::PacketSerializer::Shared().Encode(packet);
  Require(body.ok(), "a login encodes");
  const fw::server::HttpReply reply = handler.Handle(*body, "");
  auto decoded = fw::PacketSerializer::Shared().Decode<puff::Packet>(reply.body);
  Require(reply.status == 200 && decoded.ok(), "a fresh player logs in");
  return decoded->loginresult().sessiontoken();
}

Server& TheServer() {
  static Server* server = [] {
    auto* s = new Server;
    auto storage = fw::server::OpenStorage("sqlite:" + fw::fuzz::ScratchFolder() + "/server.db", s->clock);
    Require(storage.ok(), "the database opens");
    s->storage = std::move(storage.value());
    s->handler = std::make_unique<fw::server::RequestHandler>(*s->storage, s->clock);
    s->sessions[0] = LogIn(*s->handler, "");
    s->sessions[1] = LogIn(*s->handler, "platform-two");
    return s;
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  if (size == 0) return 0;
  Server& server = TheServer();
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string authorization;
  switch (data[0] % 4) {
    case 0: break;
    case 1: authorization = "Bearer " + server.sessions[0]; break;
    case 2: authorization = "Bearer " + server.sessions[1]; break;
    default: authorization = "Bearer " + std::string(body.substr(0, 40)); break;
  }
  server.clock->AdvanceSeconds(1);  // a second a request, so time-bound rules move on
  const fw::server::HttpReply reply = server.handler->Handle(body, authorization, data[0] & 4 ? "10.0.0.1" : "");
  // 200 with a reply, 204 for a stored save, 400 and 401 refusals. A 500 is a fault of the
  // storage, which no request may cause.
  Require(reply.status == 200 || reply.status == 204 || reply.status == 400 || reply.status == 401, "a known status");
  if (reply.status == 200) {
    Require(fw::PacketSerializer::Shared().Decode<puff::Packet>(reply.body).ok(), "a 200 reply decodes");
  } else {
    Require(reply.body.empty(), "only a 200 reply has a body");
  }
  return 0;
}

#pragma once
// What the load generator's commands share: the seeded players' platform ids, the encoding of one
// request body, the parts of a url, and a logged-in session.
#include <cstdint>
#include <string>

#include "net/packet_serializer.h"
#include "puff.pb.h"

namespace fw::load {

inline std::string PlatformID(int64_t i) { return "BENCH" + std::to_string(i); }

// The wire bytes of a packet of `type` carrying m.
inline std::string Encode(puff::Packet::Type type, const google::protobuf::Message& m) {
  puff::Packet p;
  p.set_type(type);
  p.GetReflection()->MutableMessage(&p, puff::Packet::descriptor()->FindFieldByNumber(type))->CopyFrom(m);
  return fw::PacketSerializer::Shared().Encode(p).value();
}

struct Url {
  std::string host;
  int port = 443;
  std::string path = "/";
};

inline Url ParseUrl(const std::string& url) {
  Url u;
  const size_t scheme = url.find("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  const size_t slash = rest.find('/');
  std::string hostport = rest.substr(0, slash);
  u.path = slash == std::string::npos ? "/" : rest.substr(slash);
  const size_t colon = hostport.rfind(':');
  const bool hasPort = colon != std::string::npos && hostport.find(']', colon) == std::string::npos;
  u.host = hasPort ? hostport.substr(0, colon) : hostport;
  if (hasPort) u.port = std::stoi(hostport.substr(colon + 1));
  return u;
}

inline bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// A seeded player logged in during the untimed set-up.
struct Session {
  int64_t id;
  std::string token;
};

}  // namespace fw::load

#pragma once
// The envelope operations of Utility. They live here, beside the protocol, so that core (and the
// Utility struct in core/utility.h) does not depend on protobuf; PacketUtility derives from Utility,
// so code of the server link reaches the formats and the envelope through one name:
//
//   puff::Packet packet;
//   packet.set_type(puff::Packet::Ranking);
//   puff::Ranking request;
//   request.set_type(puff::ADVENTURE_LEVEL_TOT);
//   PacketUtility::AppendValue(packet, request);
//   HttpConnection::Get().SendPacket(packet);
//   ...
//   if (auto reply = PacketUtility::GetExtensible<puff::RankingResult>(*packet)) ...
//
// All four use the shared PacketSerializer (created the first time one of them is used).
#include <optional>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "base/result.h"
#include "core/utility.h"
#include "puff.pb.h"

namespace fw {

struct PacketUtility : Utility {
  // The envelope, its type and its payload, encoded. Fails (the reason as the error) for an
  // enumeration value outside its list anywhere in the envelope.
  static engine::Result<std::string> SerializePacket(const puff::Packet& packet);

  // Decodes the whole byte string as one envelope. Fails for data that is not a valid encoding and
  // for an enumeration value outside its list anywhere in it, the envelope's type and its payload
  // included. Fields of kinds this build does not know are kept and written back on encoding.
  static engine::Result<puff::Packet> DeserializePacket(std::string_view bytes);

  // Puts the message into the envelope as the payload field whose number equals the envelope's
  // current type (so set the type first); a payload already there is replaced. Fails, changing
  // nothing, when the message is not of the kind that the type names.
  static engine::Status AppendValue(puff::Packet& packet, const google::protobuf::Message& value);

  // The payload field whose number equals the envelope's type, as a T; nullopt when the envelope has
  // no such field, or when it does not read as a T.
  template <class T>
  static std::optional<T> GetExtensible(const puff::Packet& packet) {
    T out;
    if (!ExtractPayload(packet, out)) return std::nullopt;
    return out;
  }

  // The name of an envelope type ("Init"), or its number for a value outside the list.
  static std::string TypeName(int type);
  // The envelope as protobuf text format on one line (diagnostics, the scenario driver).
  static std::string ToText(const google::protobuf::Message& message);

 private:
  static bool ExtractPayload(const puff::Packet& packet, google::protobuf::Message& out);
};

}  // namespace fw

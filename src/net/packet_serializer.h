#pragma once
// PacketSerializer: encodes and decodes the protocol's messages (namespace puff, proto/puff.proto)
// with the rules of our wire format on top of the standard proto2 encoding:
//
//   - An optional field equal to its default is left out; a required number or enumeration is
//     always written (its default when unset); a required text or record only when set.
//   - Enumerations are closed: a value outside its list, met anywhere in a message, makes the whole
//     encode or decode fail. Standard proto2 readers keep such a value among the unknown fields, so
//     after parsing every message is checked for unknown fields that carry the number of one of its
//     defined fields (a foreign enumeration value, or a defined field sent with the wrong wire type).
//   - Fields whose numbers the message does not define are kept and written back unchanged, after
//     the defined fields.
//   - Absent fields read as their defaults; missing required fields are not an error.
//
// Only the 43 types of the protocol (31 messages, 12 enumerations) are served; the registry gives
// each a key 0..42 in the case-insensitive order of its name. The keys never travel on the wire.
//
// This library needs nothing but the protocol library, so the server links it too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

#include "base/result.h"

namespace fw {

class PacketSerializer {
 public:
  static constexpr int kTypeCount = 43;

  // The shared instance, created on first use.
  static const PacketSerializer& Shared();

  PacketSerializer();

  // The encoding of the message. Fails for a message whose type is not one of the protocol's and for
  // an enumeration value outside its list anywhere in the message.
  engine::Result<std::string> Encode(const google::protobuf::Message& message) const;

  // Decodes the whole byte string as one message of T; a new message with all defaults when the
  // bytes are empty.
  template <class T>
  engine::Result<T> Decode(std::string_view bytes) const {
    T out;
    if (engine::Status st = DecodeInto(bytes, out); !st) return engine::Error{st.error()};
    return out;
  }

  // Decodes the bytes and merges what they hold into target: scalars replaced, records merged into
  // the existing record, lists appended, unknown fields appended. On failure target is unchanged.
  engine::Status DecodeInto(std::string_view bytes, google::protobuf::Message& target) const;

  // The closed-enumeration check of a message and every record below it, also used before writing:
  // fails naming the first offending field ("puff.LoginResult.status: 7 is not a STATUS").
  static engine::Status CheckEnumerations(const google::protobuf::Message& message);

  // Registry: the key of a type name ("AccountChange" = 0 .. "TRanking" = 42; the envelope's
  // enumeration is "Packet.Type"), or nullopt for a name that is not one of the 43.
  std::optional<int> TypeKey(std::string_view name) const;
  // The name of key 0..42; empty outside.
  std::string_view TypeName(int key) const;
  // The key of a message's type, or nullopt when it is not a protocol message (also for a message of
  // the same name built from another schema).
  std::optional<int> MessageKey(const google::protobuf::Descriptor* descriptor) const;

 private:
  struct Entry {
    std::string name;
    const google::protobuf::Descriptor* message = nullptr;
    const google::protobuf::EnumDescriptor* enumeration = nullptr;
  };
  std::vector<Entry> registry_;  // in key order
};

}  // namespace fw

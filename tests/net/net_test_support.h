#pragma once
// Helpers of the server-link tests: hexadecimal byte strings and messages with every field set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "puff.pb.h"

namespace fw::testing {

// "08 E6 07" -> the three bytes.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  int nibbles = 0;
  unsigned value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    value = value * 16 + static_cast<unsigned>(v);
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(value));
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

// The bytes as upper-case hexadecimal pairs separated by blanks.
inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Sets every field of the message (and of every record below it) to a value that is not its
// default; lists get two elements. Numbers depend on `seed` so list elements differ.
inline void FillAllFields(google::protobuf::Message& m, int seed = 1) {
  namespace gp = google::protobuf;
  const gp::Descriptor& d = *m.GetDescriptor();
  const gp::Reflection& r = *m.GetReflection();
  for (int i = 0; i < d.field_count(); ++i) {
    const gp::FieldDescriptor& f = *d.field(i);
    const int n = f.number();
    if (f.cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (f.is_repeated()) {
        FillAllFields(*r.AddMessage(&m, &f), seed * 10 + 1);
        FillAllFields(*r.AddMessage(&m, &f), seed * 10 + 2);
      } else {
        FillAllFields(*r.MutableMessage(&m, &f), seed + n);
      }
      continue;
    }
    switch (f.cpp_type()) {
      // Even field numbers get negative numbers (the ten-byte varints of negative int32 values).
      case gp::FieldDescriptor::CPPTYPE_INT32: r.SetInt32(&m, &f, (n % 2 ? 1 : -1) * (seed * 100 + n)); break;
      case gp::FieldDescriptor::CPPTYPE_INT64: r.SetInt64(&m, &f, (int64_t{1} << 40) * seed + n); break;
      case gp::FieldDescriptor::CPPTYPE_DOUBLE: r.SetDouble(&m, &f, seed * 1000.25 + n); break;
      case gp::FieldDescriptor::CPPTYPE_STRING: r.SetString(&m, &f, f.name() + "-\xC3\xA9-" + std::to_string(seed)); break;
      case gp::FieldDescriptor::CPPTYPE_ENUM:
        // The last value: never the default, which is the first.
        r.SetEnum(&m, &f, f.enum_type()->value(f.enum_type()->value_count() - 1));
        break;
      default: break;
    }
  }
}

// A new message of the protocol type with this descriptor.
inline std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* d) {
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// Every message type of the protocol.
inline std::vector<const google::protobuf::Descriptor*> AllMessageTypes() {
  std::vector<const google::protobuf::Descriptor*> out;
  const google::protobuf::FileDescriptor& file = *puff::Packet::descriptor()->file();
  for (int i = 0; i < file.message_type_count(); ++i) out.push_back(file.message_type(i));
  return out;
}

// One envelope per type value, carrying that type's payload with every field set.
inline std::vector<puff::Packet> FullEnvelopes() {
  std::vector<puff::Packet> out;
  const google::protobuf::EnumDescriptor& types = *puff::Packet_Type_descriptor();
  for (int i = 0; i < types.value_count(); ++i) {
    puff::Packet p;
    p.set_type(static_cast<puff::Packet_Type>(types.value(i)->number()));
    const auto* field = puff::Packet::descriptor()->FindFieldByNumber(types.value(i)->number());
    FillAllFields(*p.GetReflection()->MutableMessage(&p, field), i + 1);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace fw::testing

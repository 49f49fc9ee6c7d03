/*
 * Packs and unpacks the protocol's envelope, a Packet whose type number is also the field number
 * of its payload. Whole packets go through the shared PacketSerializer, while AppendValue and
 * ExtractPayload find the payload field by reflection. A packet's type must be set before
 * AppendValue, since it decides which field is filled.
 */
#include "net/packet_utility.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>

#include "base/log.h"
#include "net/packet_serializer.h"

namespace fw {

namespace gp = google::protobuf;
using engine::Log;

namespace {

// protobuf's own warnings (for instance a text field that is not UTF-8) go to the diagnostic log
// instead of stderr.
void ProtobufLog(gp::LogLevel level, const char* filename, int line, const std::string& message) {
  std::string text = "protobuf: " + message + " (" + (filename ? filename : "?") + ":" + std::to_string(line) + ")";
  if (level >= gp::LOGLEVEL_ERROR) Log::Error(text);
  else Log::Warning(text);
}

const PacketSerializer& Serializer() {
  // The static initializer runs once, so the log handler is in place before the serializer is
  // first used from here. The handler applies to the whole process.
  static const PacketSerializer& shared = [] () -> const PacketSerializer& {
    gp::SetLogHandler(&ProtobufLog);
    return PacketSerializer::Shared();
  }();
  return shared;
}

// A packet of type 12, for example, has its payload in field 12. The result is null when the
// message defines no field of that number.
const gp::FieldDescriptor* PayloadField(const puff::Packet& packet) {
  return puff::Packet::descriptor()->FindFieldByNumber(static_cast<int>(packet.type()));
}

}  // namespace

engine::Result<std::string> PacketUtility::SerializePacket(const puff::Packet& packet) {
  return Serializer().Encode(packet);
}

engine::Result<puff::Packet> PacketUtility::DeserializePacket(std::string_view bytes) {
  return Serializer().Decode<puff::Packet>(bytes);
}

engine::Status PacketUtility::AppendValue(puff::Packet& packet, const gp::Message& value) {
  // Called for its side effect of installing the log handler.
  Serializer();
  const gp::FieldDescriptor* field = PayloadField(packet);
  if (!field || field->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)
    return engine::Status::Fail("AppendValue: the envelope type " + TypeName(packet.type()) + " has no payload field");
  // CopyFrom needs both messages to have the same descriptor, so another type is refused here.
  if (field->message_type() != value.GetDescriptor())
    return engine::Status::Fail("AppendValue: a " + value.GetDescriptor()->name() + " cannot travel as " +
                                TypeName(packet.type()));
  packet.GetReflection()->MutableMessage(&packet, field)->CopyFrom(value);
  return engine::Status::Ok();
}

bool PacketUtility::ExtractPayload(const puff::Packet& packet, gp::Message& out) {
  const PacketSerializer& serializer = Serializer();
  const gp::FieldDescriptor* field = PayloadField(packet);
  if (!field || field->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) return false;
  const gp::Reflection& r = *packet.GetReflection();
  // Reading an unset field would give the default instance, and a missing payload would pass for
  // an empty one.
  if (!r.HasField(packet, field)) return false;
  const gp::Message& payload = r.GetMessage(packet, field);
  if (payload.GetDescriptor() == out.GetDescriptor()) {
    out.CopyFrom(payload);
    return true;
  }
  // Asked for another type than the one the envelope's type names: read the payload's bytes as that
  // type, the way a reader that keeps the payload undecoded would.
  std::string bytes;
  if (!payload.SerializePartialToString(&bytes)) return false;
  // DecodeInto merges, so old contents must go first. If it fails, out is left empty.
  out.Clear();
  if (engine::Status st = serializer.DecodeInto(bytes, out); !st) {
    Log::Warning("GetExtensible: " + st.error());
    return false;
  }
  return true;
}

std::string PacketUtility::TypeName(int type) {
  if (puff::Packet_Type_IsValid(type)) return puff::Packet_Type_Name(static_cast<puff::Packet_Type>(type));
  return std::to_string(type);
}

std::string PacketUtility::ToText(const gp::Message& message) {
  gp::TextFormat::Printer printer;
  // Single-line mode ends the text with a space, which the loop below removes.
  printer.SetSingleLineMode(true);
  std::string text;
  printer.PrintToString(message, &text);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace fw

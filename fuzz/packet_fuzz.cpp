// libFuzzer target for the protocol reader: the envelope decode with the closed-enumeration check.
// Properties checked for every input:
//   - our decode never accepts what the standard proto2 reader refuses;
//   - an accepted envelope passes the enumeration check, encodes, and its encoding decodes back to
//     an envelope that encodes to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <google/protobuf/stubs/logging.h>

#include "net/packet_serializer.h"
#include "puff.pb.h"

namespace {

// Text fields that are not UTF-8 make protobuf log a line per input; the fuzzer does not need them.
void Quiet(google::protobuf::LogLevel, const char*, int, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (google::protobuf::SetLogHandler(&Quiet), true);
  (void)quiet;
  const fw::PacketSerializer& serializer = fw::PacketSerializer::Shared();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto packet = serializer.Decode<puff::Packet>(bytes);
  puff::Packet plain;
  const bool plainOk = plain.ParsePartialFromArray(data, static_cast<int>(size));
  if (!packet.ok()) return 0;
  if (!plainOk) std::abort();
  if (!fw::PacketSerializer::CheckEnumerations(*packet)) std::abort();

  auto once = serializer.Encode(*packet);
  if (!once.ok()) std::abort();
  auto again = serializer.Decode<puff::Packet>(*once);
  if (!again.ok()) std::abort();
  auto twice = serializer.Encode(*again);
  if (!twice.ok() || *twice != *once) std::abort();
  return 0;
}

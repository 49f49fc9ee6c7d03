/*
 * Turns protocol messages into bytes and back through protobuf reflection, so no message type
 * needs code of its own. The constructor builds a sorted registry from the schema's descriptors,
 * and both directions first look the message's type up there. Encoding checks the enumerations,
 * then normalizes a copy and serializes it; decoding parses into a fresh message, runs the same
 * check, and merges into the target as the last step. Both use protobuf's partial calls, which do
 * not insist on required fields. The registry does not change after construction.
 */
#include "net/packet_serializer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include "puff.pb.h"

namespace fw {

namespace gp = google::protobuf;
using engine::Status;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* WireTypeName(gp::UnknownField::Type t) {
  switch (t) {
    case gp::UnknownField::TYPE_VARINT: return "a varint";
    case gp::UnknownField::TYPE_FIXED32: return "a 32-bit value";
    case gp::UnknownField::TYPE_FIXED64: return "a 64-bit value";
    case gp::UnknownField::TYPE_LENGTH_DELIMITED: return "a length-delimited value";
    case gp::UnknownField::TYPE_GROUP: return "a group";
  }
  return "an unknown wire type";
}

// Records are reported as different, so a set record is kept even when it is empty. Floating-point
// values are compared with ==: NaN never matches, while -0.0 matches a default of 0.0 and is then
// left out. The string case covers bytes fields too.
bool EqualsDefault(const gp::Message& m, const gp::Reflection& r, const gp::FieldDescriptor& f) {
  switch (f.cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32: return r.GetInt32(m, &f) == f.default_value_int32();
    case gp::FieldDescriptor::CPPTYPE_INT64: return r.GetInt64(m, &f) == f.default_value_int64();
    case gp::FieldDescriptor::CPPTYPE_UINT32: return r.GetUInt32(m, &f) == f.default_value_uint32();
    case gp::FieldDescriptor::CPPTYPE_UINT64: return r.GetUInt64(m, &f) == f.default_value_uint64();
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: return r.GetDouble(m, &f) == f.default_value_double();
    case gp::FieldDescriptor::CPPTYPE_FLOAT: return r.GetFloat(m, &f) == f.default_value_float();
    case gp::FieldDescriptor::CPPTYPE_BOOL: return r.GetBool(m, &f) == f.default_value_bool();
    case gp::FieldDescriptor::CPPTYPE_ENUM: return r.GetEnumValue(m, &f) == f.default_value_enum()->number();
    case gp::FieldDescriptor::CPPTYPE_STRING: return r.GetString(m, &f) == f.default_value_string();
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: return false;
  }
  return false;
}

void SetDefault(gp::Message& m, const gp::Reflection& r, const gp::FieldDescriptor& f) {
  switch (f.cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32: r.SetInt32(&m, &f, f.default_value_int32()); break;
    case gp::FieldDescriptor::CPPTYPE_INT64: r.SetInt64(&m, &f, f.default_value_int64()); break;
    case gp::FieldDescriptor::CPPTYPE_UINT32: r.SetUInt32(&m, &f, f.default_value_uint32()); break;
    case gp::FieldDescriptor::CPPTYPE_UINT64: r.SetUInt64(&m, &f, f.default_value_uint64()); break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: r.SetDouble(&m, &f, f.default_value_double()); break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT: r.SetFloat(&m, &f, f.default_value_float()); break;
    case gp::FieldDescriptor::CPPTYPE_BOOL: r.SetBool(&m, &f, f.default_value_bool()); break;
    case gp::FieldDescriptor::CPPTYPE_ENUM: r.SetEnum(&m, &f, f.default_value_enum()); break;
    case gp::FieldDescriptor::CPPTYPE_STRING:
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: break;  // texts and records are written only when set
  }
}

// Brings a copy of a message into the shape our writer emits: optional fields equal to their default
// cleared, required numbers and enumerations set. Records and list elements are treated alike.
void Normalize(gp::Message& m) {
  const gp::Descriptor& d = *m.GetDescriptor();
  const gp::Reflection& r = *m.GetReflection();
  for (int i = 0; i < d.field_count(); ++i) {
    const gp::FieldDescriptor& f = *d.field(i);
    // List elements are not compared with a default, since dropping one would shift the others.
    // Only records inside a list need work of their own.
    if (f.is_repeated()) {
      if (f.cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE)
        for (int k = 0; k < r.FieldSize(m, &f); ++k) Normalize(*r.MutableRepeatedMessage(&m, &f, k));
      continue;
    }
    if (f.cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      // MutableMessage creates a record that is not there, so without the HasField test an absent
      // record would be written as an empty one.
      if (r.HasField(m, &f)) Normalize(*r.MutableMessage(&m, &f));
      continue;
    }
    // With a default of 0, an optional int32 set to 0 is cleared and takes no bytes, and the
    // reader gets 0 back from the default. A required int32 that was not set is set to 0 and so
    // written.
    if (f.is_required()) {
      if (!r.HasField(m, &f)) SetDefault(m, r, f);
    } else if (r.HasField(m, &f) && EqualsDefault(m, r, f)) {
      r.ClearField(&m, &f);
    }
  }
}

Status CheckMessage(const gp::Message& m, const std::string& path) {
  const gp::Descriptor& d = *m.GetDescriptor();
  const gp::Reflection& r = *m.GetReflection();

  // Unknown fields are looked at first, because a proto2 parser moves a foreign enumeration value
  // there and the field itself then looks unset.
  const gp::UnknownFieldSet& unknown = r.GetUnknownFields(m);
  for (int k = 0; k < unknown.field_count(); ++k) {
    const gp::UnknownField& u = unknown.field(k);
    const gp::FieldDescriptor* f = d.FindFieldByNumber(u.number());
    if (!f) continue;  // an unlisted field: kept as it is
    const std::string where = path + "." + f->name();
    // A negative enumeration value travels as a varint sign-extended to 64 bits. The cast to 32
    // bits makes the message say -1 where the raw number would be 18446744073709551615.
    if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM && u.type() == gp::UnknownField::TYPE_VARINT)
      return Status::Fail(where + ": " + std::to_string(static_cast<int32_t>(u.varint())) + " is not a " +
                          f->enum_type()->name());
    return Status::Fail(where + ": field " + std::to_string(u.number()) + " holds " + WireTypeName(u.type()));
  }

  for (int i = 0; i < d.field_count(); ++i) {
    const gp::FieldDescriptor& f = *d.field(i);
    const std::string where = path + "." + f.name();
    if (f.cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) {
      // Values that reached the field past the generated setters (or a reader without the check).
      auto check = [&](int value) -> Status {
        if (f.enum_type()->FindValueByNumber(value)) return Status::Ok();
        return Status::Fail(where + ": " + std::to_string(value) + " is not a " + f.enum_type()->name());
      };
      if (f.is_repeated()) {
        for (int k = 0; k < r.FieldSize(m, &f); ++k)
          if (Status st = check(r.GetRepeatedEnumValue(m, &f, k)); !st) return st;
      } else if (r.HasField(m, &f)) {
        if (Status st = check(r.GetEnumValue(m, &f)); !st) return st;
      }
    } else if (f.cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (f.is_repeated()) {
        // The index, counted from 0, goes into the path, so a fault in the third record of a list
        // is named under "[2]".
        for (int k = 0; k < r.FieldSize(m, &f); ++k)
          if (Status st = CheckMessage(r.GetRepeatedMessage(m, &f, k), where + "[" + std::to_string(k) + "]"); !st)
            return st;
      } else if (r.HasField(m, &f)) {
        // An unset record reads as its type's default instance. Skipping it also ends the
        // recursion for a type that contains itself.
        if (Status st = CheckMessage(r.GetMessage(m, &f), where); !st) return st;
      }
    }
  }
  return Status::Ok();
}

}  // namespace

// The function-local static is built once, on the first call, even when several threads make that
// call together.
const PacketSerializer& PacketSerializer::Shared() {
  static const PacketSerializer instance;
  return instance;
}

PacketSerializer::PacketSerializer() {
  // The descriptor of one message leads to the whole schema file, so the registry follows the
  // schema without a list kept by hand.
  const gp::FileDescriptor& file = *puff::Packet::descriptor()->file();
  for (int i = 0; i < file.message_type_count(); ++i) {
    const gp::Descriptor* m = file.message_type(i);
    registry_.push_back({m->name(), m, nullptr});
    // An enumeration declared inside a message gets the message's name in front, which keeps two
    // nested ones of the same short name apart. Messages nested inside a message are not
    // registered.
    for (int k = 0; k < m->enum_type_count(); ++k)
      registry_.push_back({m->name() + "." + m->enum_type(k)->name(), nullptr, m->enum_type(k)});
  }
  for (int i = 0; i < file.enum_type_count(); ++i)
    registry_.push_back({file.enum_type(i)->name(), nullptr, file.enum_type(i)});
  // A key is a position in this order, so a type added to the schema shifts the keys after it.
  // Lower-casing matters: by plain character codes "TRanking" would come before a name such as
  // "Tab", because 'R' is below 'a'.
  std::stable_sort(registry_.begin(), registry_.end(),
                   [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); });
}

// The order ignores case but this lookup does not: "packet" does not find "Packet".
std::optional<int> PacketSerializer::TypeKey(std::string_view name) const {
  for (size_t i = 0; i < registry_.size(); ++i)
    if (registry_[i].name == name) return static_cast<int>(i);
  return std::nullopt;
}

// The view points into registry_, so it must not outlive the serializer.
std::string_view PacketSerializer::TypeName(int key) const {
  if (key < 0 || static_cast<size_t>(key) >= registry_.size()) return {};
  return registry_[static_cast<size_t>(key)].name;
}

// Types are compared by descriptor address, not by name. Enumeration entries have a null message,
// and testing for that keeps a null descriptor from matching one of them.
std::optional<int> PacketSerializer::MessageKey(const gp::Descriptor* descriptor) const {
  for (size_t i = 0; i < registry_.size(); ++i)
    if (registry_[i].message && registry_[i].message == descriptor) return static_cast<int>(i);
  return std::nullopt;
}

Status PacketSerializer::CheckEnumerations(const gp::Message& message) {
  return CheckMessage(message, message.GetDescriptor()->full_name());
}

engine::Result<std::string> PacketSerializer::Encode(const gp::Message& message) const {
  if (!MessageKey(message.GetDescriptor()))
    return engine::Error{"cannot encode " + message.GetDescriptor()->full_name() + ": not a protocol message"};
  if (Status st = CheckEnumerations(message); !st) return engine::Error{"cannot encode: " + st.error()};
  // Normalize changes what it is given, so it works on a copy and the caller's message stays as it
  // was.
  std::unique_ptr<gp::Message> copy(message.New());
  copy->CopyFrom(message);
  Normalize(*copy);
  std::string out;
  if (!copy->SerializePartialToString(&out))
    return engine::Error{"cannot encode " + message.GetDescriptor()->full_name() + ": too large"};
  return out;
}

Status PacketSerializer::DecodeInto(std::string_view bytes, gp::Message& target) const {
  const std::string& name = target.GetDescriptor()->full_name();
  if (!MessageKey(target.GetDescriptor())) return Status::Fail("cannot decode " + name + ": not a protocol message");
  // The parser takes its length as an int, so a larger size must be refused before the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Status::Fail("cannot decode " + name + ": too large");
  // Read into a fresh message first, so a failure leaves the target as it was.
  std::unique_ptr<gp::Message> read(target.New());
  if (!read->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())))
    return Status::Fail("cannot decode " + name + ": not a valid encoding (" + std::to_string(bytes.size()) +
                        " bytes)");
  // The check has to come after the parse, which accepts foreign enumeration values, and before
  // the merge, which would carry them into target.
  if (Status st = CheckEnumerations(*read); !st) return Status::Fail("cannot decode: " + st.error());
  target.MergeFrom(*read);
  return Status::Ok();
}

}  // namespace fw

/*
 * Serializes one class object, with primitive, string and primitive-array members, into an NRBF
 * byte stream. The Add methods collect members in call order, which is also their order in the
 * stream, and Finish writes everything in one pass: header, library, class metadata, member
 * values, then the arrays those values refer to. The Append functions are the building blocks,
 * each adding little-endian bytes to the end of a string. Finish changes no member and keeps its
 * id counter local, so calling it again without further additions gives the same bytes.
 */
#include "player/nrbf/nrbf_writer.h"

#include <bit>
#include <cassert>
#include <utility>

#include "base/utf8.h"

namespace fw::nrbf {

namespace {

constexpr int32_t kRootId = 1;
constexpr int32_t kHeaderId = -1;
constexpr int32_t kLibraryId = 2;
// Ids 1 and 2 belong to the root object and the library, so strings and arrays are numbered from
// 3.
constexpr int32_t kFirstFreeId = 3;

// Shifting instead of copying memory puts the low byte first on any host: 0x1234 becomes 34 12.
void AppendUInt16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void AppendUInt32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void AppendUInt64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One char as UTF-8, the way BinaryWriter.Write(char) does; a lone surrogate becomes U+FFFD.
void AppendUtf8Char(std::string& out, char32_t c) {
  // A .NET char is one UTF-16 unit, so a code point above 0xFFFF cannot be a single char and is
  // replaced as well: U+1F600 is written as EF BF BD.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) c = 0xFFFD;
  fw::AppendUtf8(out, c);
}

}  // namespace

void AppendByte(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

// The cast to unsigned keeps the two's complement bits, so -1 becomes FF FF FF FF.
void AppendInt32(std::string& out, int32_t v) { AppendUInt32(out, static_cast<uint32_t>(v)); }

void AppendInt64(std::string& out, int64_t v) { AppendUInt64(out, static_cast<uint64_t>(v)); }

void AppendRecordType(std::string& out, RecordType type) { AppendByte(out, static_cast<uint8_t>(type)); }

// The prefix counts bytes, not characters, in groups of seven bits, lowest group first, with the
// high bit set while more follow. A length of 300 gives AC 02: 300 & 0x7F is 0x2C, plus the 0x80
// flag, then 300 >> 7 is 2.
void AppendLengthPrefixedString(std::string& out, std::string_view utf8) {
  uint32_t length = static_cast<uint32_t>(utf8.size());
  while (length >= 0x80) {
    out.push_back(static_cast<char>((length & 0x7F) | 0x80));
    length >>= 7;
  }
  out.push_back(static_cast<char>(length));
  out.append(utf8);
}

// Writes only the bare value. Its type has to be in the stream already, in the class metadata or
// the array header, because a reader cannot tell the width from these bytes. Dereferencing each
// optional is valid because the case has already matched the kind.
void AppendPrimitive(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Boolean: AppendByte(out, *v.AsBoolean() ? 1 : 0); break;
    case Value::Kind::Byte: AppendByte(out, *v.AsByte()); break;
    case Value::Kind::SByte: AppendByte(out, static_cast<uint8_t>(*v.AsSByte())); break;
    case Value::Kind::Char: AppendUtf8Char(out, *v.AsChar()); break;
    case Value::Kind::Int16: AppendUInt16(out, static_cast<uint16_t>(*v.AsInt16())); break;
    case Value::Kind::UInt16: AppendUInt16(out, *v.AsUInt16()); break;
    case Value::Kind::Int32: AppendInt32(out, *v.AsInt32()); break;
    case Value::Kind::UInt32: AppendUInt32(out, *v.AsUInt32()); break;
    case Value::Kind::Int64: AppendInt64(out, *v.AsInt64()); break;
    case Value::Kind::UInt64: AppendUInt64(out, *v.AsUInt64()); break;
    // Copying the bits instead of converting the number preserves negative zero and NaN payloads.
    case Value::Kind::Single: AppendUInt32(out, std::bit_cast<uint32_t>(*v.AsSingle())); break;
    case Value::Kind::Double: AppendUInt64(out, std::bit_cast<uint64_t>(*v.AsDouble())); break;
    case Value::Kind::Decimal: AppendLengthPrefixedString(out, *v.AsDecimalText()); break;
    case Value::Kind::TimeSpan: AppendInt64(out, *v.AsTimeSpanTicks()); break;
    case Value::Kind::DateTime: AppendUInt64(out, *v.AsDateTimeRaw()); break;
    default: assert(false && "AppendPrimitive needs a primitive value"); break;
  }
}

ClassStreamWriter::ClassStreamWriter(std::string className, std::string libraryName)
    : className_(std::move(className)), libraryName_(std::move(libraryName)) {}

ClassStreamWriter& ClassStreamWriter::AddPrimitive(std::string name, Value v) {
  assert(v.IsPrimitive());
  Member m;
  m.name = std::move(name);
  // The type must be read before the value is moved into the member on the next line.
  m.type = MemberType::Primitive(v.primitiveType());
  m.value = std::move(v);
  members_.push_back(std::move(m));
  return *this;
}

// No text and empty text are different: nullopt becomes an ObjectNull record, while "" becomes a
// real string object.
ClassStreamWriter& ClassStreamWriter::AddString(std::string name, const std::optional<std::string>& text) {
  Member m;
  m.name = std::move(name);
  m.type = MemberType::String();
  m.text = text;
  members_.push_back(std::move(m));
  return *this;
}

ClassStreamWriter& ClassStreamWriter::AddBoolArray(std::string name, std::span<const bool> items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (bool b : items) values.push_back(Value::Boolean(b));
  return AddPrimitiveArray(std::move(name), PrimitiveType::Boolean, std::move(values));
}

// Each item must be of the given type, since the type is written once for the whole array. This is
// asserted only when Finish writes the items.
ClassStreamWriter& ClassStreamWriter::AddPrimitiveArray(std::string name, PrimitiveType type,
                                                        std::vector<Value> items) {
  Member m;
  m.name = std::move(name);
  m.type = MemberType::PrimitiveArray(type);
  m.items = std::move(items);
  members_.push_back(std::move(m));
  return *this;
}

std::string ClassStreamWriter::Finish() const {
  std::string out;
  // Only an estimate to save reallocations; array items and long strings may still grow the
  // buffer.
  out.reserve(128 + libraryName_.size() + className_.size() + members_.size() * 32);

  AppendRecordType(out, RecordType::SerializedStreamHeader);
  // Must equal the object id of the class record below, as this is how a reader finds the root.
  AppendInt32(out, kRootId);
  AppendInt32(out, kHeaderId);
  AppendInt32(out, 1);  // major version
  AppendInt32(out, 0);  // minor version

  // Comes before the class record, which names its library by this id.
  AppendRecordType(out, RecordType::BinaryLibrary);
  AppendInt32(out, kLibraryId);
  AppendLengthPrefixedString(out, libraryName_);

  AppendRecordType(out, RecordType::ClassWithMembersAndTypes);
  AppendInt32(out, kRootId);
  AppendLengthPrefixedString(out, className_);
  AppendInt32(out, static_cast<int32_t>(members_.size()));
  // Metadata is laid out by column, not by member: all names, then all layout codes, then the
  // extra type bytes. An Int32, a string and a Boolean array give the codes 00 01 07 followed by
  // 08 01.
  for (const Member& m : members_) AppendLengthPrefixedString(out, m.name);
  for (const Member& m : members_) AppendByte(out, static_cast<uint8_t>(m.type.binaryType));
  for (const Member& m : members_) {
    // A string member has no extra byte; writing one would shift everything after it.
    if (m.type.binaryType == BinaryType::Primitive || m.type.binaryType == BinaryType::PrimitiveArray) {
      AppendByte(out, static_cast<uint8_t>(m.type.primitiveType));
    }
  }
  AppendInt32(out, kLibraryId);

  // BinaryFormatter hands out ids from one counter that also advances when it looks up an object it
  // has already written, except when that object is the one it looked up last. Strings here are all
  // distinct objects except the empty text, which .NET keeps as one shared instance.
  int32_t nextId = kFirstFreeId;
  // Zero means that no empty text has been written yet; ids handed out here start at 3, so it
  // cannot clash.
  int32_t emptyTextId = 0;
  bool lastWasEmptyText = false;
  std::vector<std::pair<const Member*, int32_t>> arrays;
  for (const Member& m : members_) {
    switch (m.type.binaryType) {
      case BinaryType::Primitive:
        AppendPrimitive(out, m.value);
        break;
      case BinaryType::String:
        // A null takes no id and leaves lastWasEmptyText as it was, as do primitive members.
        if (!m.text) {
          AppendRecordType(out, RecordType::ObjectNull);
        } else if (m.text->empty() && emptyTextId != 0) {
          // Traced for "", "", "x", "", "y": the first gets id 3, the second refers to 3 at no
          // cost, and "x" gets 4. The fourth refers to 3 again but uses up id 5, because "x" came
          // in between, so "y" gets 6.
          if (!lastWasEmptyText) ++nextId;
          AppendRecordType(out, RecordType::MemberReference);
          AppendInt32(out, emptyTextId);
          lastWasEmptyText = true;
        } else {
          const int32_t id = nextId++;
          lastWasEmptyText = m.text->empty();
          if (lastWasEmptyText) emptyTextId = id;
          AppendRecordType(out, RecordType::BinaryObjectString);
          AppendInt32(out, id);
          AppendLengthPrefixedString(out, *m.text);
        }
        break;
      default: {  // PrimitiveArray
        // The id is reserved now and the array record written after the class, so this is a
        // forward reference. The stored pointer stays valid because members_ does not change
        // during Finish.
        const int32_t id = nextId++;
        lastWasEmptyText = false;
        AppendRecordType(out, RecordType::MemberReference);
        AppendInt32(out, id);
        arrays.emplace_back(&m, id);
        break;
      }
    }
  }

  // Each array states its length and element type once, then its items follow with no type bytes
  // of their own.
  for (const auto& [m, id] : arrays) {
    AppendRecordType(out, RecordType::ArraySinglePrimitive);
    AppendInt32(out, id);
    AppendInt32(out, static_cast<int32_t>(m->items.size()));
    AppendByte(out, static_cast<uint8_t>(m->type.primitiveType));
    for (const Value& item : m->items) {
      assert(item.primitiveType() == m->type.primitiveType);
      AppendPrimitive(out, item);
    }
  }

  AppendRecordType(out, RecordType::MessageEnd);
  return out;
}

}  // namespace fw::nrbf

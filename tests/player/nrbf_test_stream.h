/*
 * Builds a byte string by appending. Each record method writes its record-type byte through Rec
 * and its fields through the small appenders, then returns the same object, so calls chain in
 * stream order. Vector sizes supply the counts, but ids, library references and record order are
 * taken as given and never checked, which lets the same calls produce broken streams. Header and
 * End are written only when the caller asks for them.
 */
#pragma once
// Lays out MS-NRBF streams record by record, for tests that need layouts our writer never makes
// (shared strings, forward references, null runs, reused metadata) or broken ones.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/nrbf/nrbf_value.h"
#include "player/nrbf/nrbf_writer.h"

namespace fw::nrbf::test {

class StreamBytes {
 public:
  // With the defaults the root id is 1, so the test's root object must be written with id 1 unless
  // another is passed.
  StreamBytes& Header(int32_t rootId = 1, int32_t headerId = -1, int32_t major = 1, int32_t minor = 0) {
    return Rec(RecordType::SerializedStreamHeader).I32(rootId).I32(headerId).I32(major).I32(minor);
  }
  StreamBytes& Library(int32_t id, std::string_view name) { return Rec(RecordType::BinaryLibrary).I32(id).Lps(name); }

  // ClassWithMembersAndTypes up to and including its library id; the values follow.
  StreamBytes& ClassWithTypes(int32_t id, std::string_view name,
                              const std::vector<std::pair<std::string, MemberType>>& members, int32_t libraryId) {
    Rec(RecordType::ClassWithMembersAndTypes);
    ClassInfo(id, name, members);
    MemberTypes(members);
    return I32(libraryId);
  }
  StreamBytes& SystemClassWithTypes(int32_t id, std::string_view name,
                                    const std::vector<std::pair<std::string, MemberType>>& members) {
    // A system class record carries no library id, so it ends after the member types.
    Rec(RecordType::SystemClassWithMembersAndTypes);
    ClassInfo(id, name, members);
    return MemberTypes(members);
  }
  // ClassWithMembers: names only; every value follows as a record.
  StreamBytes& ClassWithoutTypes(int32_t id, std::string_view name, const std::vector<std::string>& names,
                                 int32_t libraryId) {
    Rec(RecordType::ClassWithMembers).I32(id).Lps(name).I32(static_cast<int32_t>(names.size()));
    for (const auto& n : names) Lps(n);
    return I32(libraryId);
  }
  // metadataId is the object id of an earlier class record whose names and types are reused. The
  // values that follow must match that record's members in order.
  StreamBytes& ClassWithId(int32_t id, int32_t metadataId) { return Rec(RecordType::ClassWithId).I32(id).I32(metadataId); }

  StreamBytes& String(int32_t id, std::string_view text) { return Rec(RecordType::BinaryObjectString).I32(id).Lps(text); }
  StreamBytes& Ref(int32_t id) { return Rec(RecordType::MemberReference).I32(id); }
  StreamBytes& Null() { return Rec(RecordType::ObjectNull); }
  // The count is a single byte here and a four-byte integer in Nulls, so a run longer than 255
  // needs Nulls.
  StreamBytes& Nulls256(uint8_t n) { return Rec(RecordType::ObjectNullMultiple256).U8(n); }
  StreamBytes& Nulls(int32_t n) { return Rec(RecordType::ObjectNullMultiple).I32(n); }
  // Writes the primitive type before the value, for places where the declared member type does not
  // give it. Prim alone fits a member already declared Primitive.
  StreamBytes& Typed(const Value& v) {
    Rec(RecordType::MemberPrimitiveTyped).U8(static_cast<uint8_t>(v.primitiveType()));
    return Prim(v);
  }
  StreamBytes& BoolArray(int32_t id, const std::vector<bool>& items) {
    Rec(RecordType::ArraySinglePrimitive).I32(id).I32(static_cast<int32_t>(items.size()));
    U8(static_cast<uint8_t>(PrimitiveType::Boolean));
    for (bool b : items) U8(b ? 1 : 0);
    return *this;
  }
  // A single-dimension BinaryArray of booleans (optionally with a lower bound).
  StreamBytes& BinaryBoolArray(int32_t id, const std::vector<bool>& items, std::optional<int32_t> lowerBound = {}) {
    Rec(RecordType::BinaryArray).I32(id);
    // The optional is tested for presence, not value: a lower bound of 0 still selects
    // SingleOffset and writes its four bytes.
    U8(static_cast<uint8_t>(lowerBound ? BinaryArrayType::SingleOffset : BinaryArrayType::Single));
    // Rank comes first, then one length per dimension. Two items with lower bound 5 give 1, 2, 5
    // before the element type.
    I32(1).I32(static_cast<int32_t>(items.size()));
    if (lowerBound) I32(*lowerBound);
    U8(static_cast<uint8_t>(BinaryType::Primitive)).U8(static_cast<uint8_t>(PrimitiveType::Boolean));
    for (bool b : items) U8(b ? 1 : 0);
    return *this;
  }
  StreamBytes& End() { return Rec(RecordType::MessageEnd); }

  StreamBytes& Rec(RecordType t) { return U8(static_cast<uint8_t>(t)); }
  StreamBytes& U8(uint8_t v) {
    AppendByte(bytes_, v);
    return *this;
  }
  StreamBytes& I32(int32_t v) {
    AppendInt32(bytes_, v);
    return *this;
  }
  StreamBytes& I64(int64_t v) {
    AppendInt64(bytes_, v);
    return *this;
  }
  StreamBytes& Lps(std::string_view s) {
    AppendLengthPrefixedString(bytes_, s);
    return *this;
  }
  StreamBytes& Prim(const Value& v) {
    AppendPrimitive(bytes_, v);
    return *this;
  }
  // Adds bytes with no type byte or length, for fragments the other methods cannot form.
  StreamBytes& Raw(std::string_view s) {
    bytes_.append(s);
    return *this;
  }

  // Refers to the live buffer: later appends change it, and it must be copied if the chain began
  // on a temporary.
  const std::string& str() const { return bytes_; }

 private:
  void ClassInfo(int32_t id, std::string_view name, const std::vector<std::pair<std::string, MemberType>>& members) {
    I32(id).Lps(name).I32(static_cast<int32_t>(members.size()));
    for (const auto& m : members) Lps(m.first);
  }
  StreamBytes& MemberTypes(const std::vector<std::pair<std::string, MemberType>>& members) {
    // Every type byte comes before any extra type data, hence two passes in the same member order.
    // For an Int32 member and then a Class member, the bytes are both type codes, the primitive
    // code, the class name and the library id.
    for (const auto& m : members) U8(static_cast<uint8_t>(m.second.binaryType));
    for (const auto& m : members) {
      const MemberType& t = m.second;
      switch (t.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: U8(static_cast<uint8_t>(t.primitiveType)); break;
        case BinaryType::SystemClass: Lps(t.className); break;
        case BinaryType::Class: Lps(t.className).I32(t.libraryId); break;
        // The remaining kinds have no extra data, so their type byte is all they write.
        default: break;
      }
    }
    return *this;
  }

  std::string bytes_;
};

// libraryId should equal an id passed to Library, unless the test wants a dangling reference.
inline MemberType ClassType(std::string name, int32_t libraryId) {
  MemberType t;
  t.binaryType = BinaryType::Class;
  t.className = std::move(name);
  t.libraryId = libraryId;
  return t;
}

inline MemberType ObjectType() { return MemberType{}; }

// Hex text ("00 01 0a", spaces ignored) to bytes.
inline std::string FromHex(std::string_view hex) {
  std::string out;
  // -1 means no first digit is waiting; 0 cannot mark that, because it is a valid digit.
  int high = -1;
  for (char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // Skips any non-hex character, not just spaces, and keeps a waiting digit, so "0 a" still
    // makes one byte, 10.
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  // A last digit without a partner is dropped: "01 0" gives one byte.
  return out;
}

}  // namespace fw::nrbf::test

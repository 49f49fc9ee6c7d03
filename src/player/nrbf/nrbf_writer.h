#pragma once
// Writes MS-NRBF streams the way .NET's BinaryFormatter writes one object of a plain class whose
// members are primitives, strings and primitive arrays:
//
//   SerializationHeader (root id 1, header id -1, version 1.0)
//   BinaryLibrary (id 2, the library name)
//   ClassWithMembersAndTypes (object id 1, member names, member types, library 2)
//     member values in declaration order: primitives inline; a string as BinaryObjectString with
//     the next free object id, an absent one as ObjectNull; an array as MemberReference to the next
//     free object id
//   ArraySinglePrimitive for each referenced array, in member order
//   MessageEnd
//
// Object ids follow BinaryFormatter's counter: it starts at 3 and advances for every string or
// array member, and also for a repeated reference to an object already written unless that object
// was the one looked up just before. The empty text is one shared instance in .NET, so it is written
// once and referred to afterwards; every other text is its own object. With these rules the bytes
// equal BinaryFormatter's for the same object.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/nrbf/nrbf_value.h"

namespace fw::nrbf {

class ClassStreamWriter {
 public:
  ClassStreamWriter(std::string className, std::string libraryName);

  ClassStreamWriter& AddInt32(std::string name, int32_t v) { return AddPrimitive(std::move(name), Value::Int32(v)); }
  ClassStreamWriter& AddInt64(std::string name, int64_t v) { return AddPrimitive(std::move(name), Value::Int64(v)); }
  ClassStreamWriter& AddSingle(std::string name, float v) { return AddPrimitive(std::move(name), Value::Single(v)); }
  ClassStreamWriter& AddDouble(std::string name, double v) { return AddPrimitive(std::move(name), Value::Double(v)); }
  ClassStreamWriter& AddBoolean(std::string name, bool v) { return AddPrimitive(std::move(name), Value::Boolean(v)); }
  // Any primitive value (Value::IsPrimitive); a non-primitive value is a programming error.
  ClassStreamWriter& AddPrimitive(std::string name, Value v);
  // A string member; nullopt writes a null object.
  ClassStreamWriter& AddString(std::string name, const std::optional<std::string>& text);
  ClassStreamWriter& AddBoolArray(std::string name, std::span<const bool> items);
  // A primitive array member; every item must be a primitive of `type`.
  ClassStreamWriter& AddPrimitiveArray(std::string name, PrimitiveType type, std::vector<Value> items);

  // The whole stream.
  std::string Finish() const;

 private:
  struct Member {
    std::string name;
    MemberType type;
    Value value;                  // primitives
    std::optional<std::string> text;  // strings
    std::vector<Value> items;     // primitive arrays
  };

  std::string className_;
  std::string libraryName_;
  std::vector<Member> members_;
};

// Low-level encoders of the format's building blocks (little-endian), used by the writer and by
// tests that lay out streams by hand.
void AppendByte(std::string& out, uint8_t v);
void AppendInt32(std::string& out, int32_t v);
void AppendInt64(std::string& out, int64_t v);
void AppendRecordType(std::string& out, RecordType type);
// LengthPrefixedString: the UTF-8 byte count in 7-bit groups, low group first, then the bytes.
void AppendLengthPrefixedString(std::string& out, std::string_view utf8);
// The bytes of one primitive value as it appears inline (no record type, no type code).
void AppendPrimitive(std::string& out, const Value& v);

}  // namespace fw::nrbf

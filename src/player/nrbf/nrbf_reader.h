#pragma once
// Reads an MS-NRBF stream (.NET BinaryFormatter's binary format) into the value model.
//
// Accepted: any root object id and any other object ids (except 0), any library name, BinaryLibrary
// records wherever a record may stand; class records with member types (ClassWithMembersAndTypes and
// its system form), without them (ClassWithMembers and its system form, whose values are records
// such as MemberPrimitiveTyped) and ClassWithId reusing earlier metadata; strings inline, shared by
// MemberReference, or written later; arrays (ArraySinglePrimitive, ArraySingleObject,
// ArraySingleString and single-dimension BinaryArray) inline or referenced before or after they
// appear; ObjectNull and runs of ObjectNullMultiple/ObjectNullMultiple256 in members and arrays;
// every primitive kind. Bytes after MessageEnd are ignored, as BinaryFormatter ignores them.
//
// Safe on hostile input: no type is ever looked up or instantiated by name; every length, count and
// reference is checked against the bytes left and against the limits below; reference cycles,
// unknown references and duplicate ids are errors; nesting is bounded. Every failure comes back as
// an error text naming the problem and the byte offset, never as a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "player/nrbf/nrbf_value.h"

namespace fw::nrbf {

struct ReadLimits {
  size_t maxStreamBytes = 64u << 20;
  size_t maxMembers = 256;         // members of one class
  size_t maxArrayLength = 1u << 20;
  size_t maxStringBytes = 1u << 20;  // one string, member name or type name
  size_t maxRecords = 1u << 17;
  size_t maxTotalValues = 1u << 21;  // member values and array items of the whole stream
  size_t maxDepth = 64;              // objects nested in objects
};

// The root object of the stream (the object the header's root id names).
engine::Result<Value> ReadStream(std::string_view bytes, const ReadLimits& limits = {});

// The root object, which must be a class record.
engine::Result<std::shared_ptr<const ClassRecord>> ReadRootClass(std::string_view bytes,
                                                                 const ReadLimits& limits = {});

// Valid UTF-8 as it is; every ill-formed sequence replaced by U+FFFD, as .NET's decoder does.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace fw::nrbf

/*
 * Holds the parts of the value model that are not inline: the factories for shared payloads, the
 * typed reads, the names used for kinds and types, and member lookup on a class record. A value's
 * kind is simply the index of its active variant alternative, so the literal indices below must
 * match both the order of Kind and the order of Storage. Changing one of the three means changing
 * the others. Payloads sit behind shared pointers to const, and the factories turn a null pointer
 * into a Null value.
 */
#include "player/nrbf/nrbf_value.h"

namespace fw::nrbf {

// Takes the raw byte so that a code can be tested before it is cast to PrimitiveType. For example,
// 3 and 16 pass, while 0, 4, 17 and 18 do not.
bool IsValuePrimitiveType(uint8_t code) {
  return code >= 1 && code <= 16 && code != 4;
}

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  // Reached when the enum holds a number without an enumerator, such as a raw 4 cast to
  // PrimitiveType.
  return "unknown";
}

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Boolean: return "Boolean";
    case Value::Kind::Byte: return "Byte";
    case Value::Kind::SByte: return "SByte";
    case Value::Kind::Char: return "Char";
    case Value::Kind::Int16: return "Int16";
    case Value::Kind::UInt16: return "UInt16";
    case Value::Kind::Int32: return "Int32";
    case Value::Kind::UInt32: return "UInt32";
    case Value::Kind::Int64: return "Int64";
    case Value::Kind::UInt64: return "UInt64";
    case Value::Kind::Single: return "Single";
    case Value::Kind::Double: return "Double";
    case Value::Kind::Decimal: return "Decimal";
    case Value::Kind::TimeSpan: return "TimeSpan";
    case Value::Kind::DateTime: return "DateTime";
    case Value::Kind::String: return "String";
    case Value::Kind::Class: return "class";
    case Value::Kind::Array: return "array";
  }
  return "unknown";
}

// The text is stored as given, without parsing or normalizing, and copies of the value share it.
Value Value::FromDecimal(std::string text) {
  return Value(Storage(std::in_place_index<13>,
                       fw::nrbf::Decimal{std::make_shared<const std::string>(std::move(text))}));
}

// The pointer made here is never null, so an empty text stays a String value and does not become
// Null.
Value Value::String(std::string text) {
  return String(std::make_shared<const std::string>(std::move(text)));
}

Value Value::String(std::shared_ptr<const std::string> text) {
  if (!text) return Value();
  return Value(Storage(std::in_place_index<16>, StringRef{std::move(text)}));
}

Value Value::Class(std::shared_ptr<const ClassRecord> record) {
  if (!record) return Value();
  return Value(Storage(std::in_place_index<17>, ClassRef{std::move(record)}));
}

Value Value::Array(std::shared_ptr<const ArrayRecord> record) {
  if (!record) return Value();
  return Value(Storage(std::in_place_index<18>, ArrayRef{std::move(record)}));
}

// Get<4>() would yield the Char wrapper, so the code point is unwrapped by hand.
std::optional<char32_t> Value::AsChar() const {
  if (v_.index() != 4) return std::nullopt;
  return std::get<4>(v_).code;
}

// The pointer is borrowed: it lasts only while some value or other owner keeps the shared text
// alive.
const std::string* Value::AsDecimalText() const {
  if (v_.index() != 13) return nullptr;
  return std::get<13>(v_).text.get();
}

std::optional<int64_t> Value::AsTimeSpanTicks() const {
  if (v_.index() != 14) return std::nullopt;
  return std::get<14>(v_).ticks;
}

// The two kind bits are still in the result, so mask them off before using it as a tick count.
std::optional<uint64_t> Value::AsDateTimeRaw() const {
  if (v_.index() != 15) return std::nullopt;
  return std::get<15>(v_).raw;
}

// Empty text gives a pointer to an empty string; nullptr means the value is of another kind.
const std::string* Value::AsString() const {
  if (v_.index() != 16) return nullptr;
  return std::get<16>(v_).text.get();
}

const ClassRecord* Value::AsClass() const {
  if (v_.index() != 17) return nullptr;
  return std::get<17>(v_).record.get();
}

const ArrayRecord* Value::AsArray() const {
  if (v_.index() != 18) return nullptr;
  return std::get<18>(v_).record.get();
}

// Unlike AsClass, the result shares ownership, so the record outlives this value.
std::shared_ptr<const ClassRecord> Value::ClassPtr() const {
  if (v_.index() != 17) return nullptr;
  return std::get<17>(v_).record;
}

std::shared_ptr<const ArrayRecord> Value::ArrayPtr() const {
  if (v_.index() != 18) return nullptr;
  return std::get<18>(v_).record;
}

// Kind and PrimitiveType number their entries differently, so a cast would be wrong: Kind::SByte
// is 3, which as a PrimitiveType is Char.
PrimitiveType Value::primitiveType() const {
  switch (kind()) {
    case Kind::Boolean: return PrimitiveType::Boolean;
    case Kind::Byte: return PrimitiveType::Byte;
    case Kind::SByte: return PrimitiveType::SByte;
    case Kind::Char: return PrimitiveType::Char;
    case Kind::Int16: return PrimitiveType::Int16;
    case Kind::UInt16: return PrimitiveType::UInt16;
    case Kind::Int32: return PrimitiveType::Int32;
    case Kind::UInt32: return PrimitiveType::UInt32;
    case Kind::Int64: return PrimitiveType::Int64;
    case Kind::UInt64: return PrimitiveType::UInt64;
    case Kind::Single: return PrimitiveType::Single;
    case Kind::Double: return PrimitiveType::Double;
    case Kind::Decimal: return PrimitiveType::Decimal;
    case Kind::TimeSpan: return PrimitiveType::TimeSpan;
    case Kind::DateTime: return PrimitiveType::DateTime;
    // Null, String, Class and Array end here; a string gives Null even though
    // PrimitiveType::String exists.
    default: return PrimitiveType::Null;
  }
}

// Needs info to be set. An index past the declared types gives nullptr, whereas memberName does no
// range check.
const MemberType* ClassRecord::memberType(size_t i) const {
  if (!info->hasMemberTypes || i >= info->memberTypes.size()) return nullptr;
  return &info->memberTypes[i];
}

// A linear scan with exact, case-sensitive comparison. The loop stops at the shorter of the two
// lists, so a record with fewer values than names is not read past its end. The pointer goes into
// values and is invalidated when that vector is resized.
const Value* ClassRecord::Find(std::string_view memberName) const {
  for (size_t i = 0; i < values.size() && i < info->memberNames.size(); ++i) {
    if (info->memberNames[i] == memberName) return &values[i];
  }
  return nullptr;
}

}  // namespace fw::nrbf

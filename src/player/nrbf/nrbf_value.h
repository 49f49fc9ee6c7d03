#pragma once
// The value model of an MS-NRBF stream (the binary format of .NET's BinaryFormatter): class records
// with their member names and values, primitive values of every kind, strings, nulls and arrays.
// The reader fills it with references already resolved; nothing in it names a type to instantiate.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fw::nrbf {

// RecordTypeEnumeration: the first byte of every record.
enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

// BinaryArrayTypeEnumeration.
enum class BinaryArrayType : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

// PrimitiveTypeEnumeration. 4 is unused by the format; Null and String appear only in a few places.
enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

// BinaryTypeEnumeration: how a member's value is laid out.
enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

// True for the primitive kinds that can be stored as a value (everything but 4, Null and String).
bool IsValuePrimitiveType(uint8_t code);
const char* PrimitiveTypeName(PrimitiveType type);

// The declared type of a member or of an array's elements.
struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitiveType = PrimitiveType::Null;  // Primitive and PrimitiveArray only
  std::string className;                              // SystemClass and Class only
  int32_t libraryId = 0;                              // Class only

  static MemberType Primitive(PrimitiveType t) { return {BinaryType::Primitive, t, {}, 0}; }
  static MemberType String() { return {BinaryType::String, PrimitiveType::Null, {}, 0}; }
  static MemberType PrimitiveArray(PrimitiveType t) { return {BinaryType::PrimitiveArray, t, {}, 0}; }
  bool operator==(const MemberType&) const = default;
};

// The metadata of a class record, shared by every record that reuses it (ClassWithId).
struct ClassInfo {
  std::string name;
  bool systemClass = false;
  int32_t libraryId = 0;    // 0 for a system class
  std::string libraryName;  // empty for a system class
  std::vector<std::string> memberNames;
  // One per member when the record declared member types (ClassWithMembersAndTypes and its system
  // form); empty and hasMemberTypes false for ClassWithMembers, whose values are all records.
  std::vector<MemberType> memberTypes;
  bool hasMemberTypes = true;
};

struct ClassRecord;
struct ArrayRecord;

// Primitive kinds without a natural C++ type of their own.
struct Char {
  char32_t code = 0;
  bool operator==(const Char&) const = default;
};
struct Decimal {
  std::shared_ptr<const std::string> text;  // the decimal's invariant text, e.g. "12.50"
};
struct TimeSpan {
  int64_t ticks = 0;
  bool operator==(const TimeSpan&) const = default;
};
struct DateTime {
  uint64_t raw = 0;  // ticks in the low 62 bits, the kind in the top two
  bool operator==(const DateTime&) const = default;
};

// One value: null, a primitive, a string, a class record or an array. Cheap to copy: strings,
// classes and arrays are shared.
class Value {
 public:
  enum class Kind : uint8_t {
    Null,
    Boolean,
    Byte,
    SByte,
    Char,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    Decimal,
    TimeSpan,
    DateTime,
    String,
    Class,
    Array,
  };

  Value() = default;
  static Value Null() { return Value(); }
  static Value Boolean(bool v) { return Value(Storage(std::in_place_index<1>, v)); }
  static Value Byte(uint8_t v) { return Value(Storage(std::in_place_index<2>, v)); }
  static Value SByte(int8_t v) { return Value(Storage(std::in_place_index<3>, v)); }
  static Value FromChar(char32_t v) { return Value(Storage(std::in_place_index<4>, fw::nrbf::Char{v})); }
  static Value Int16(int16_t v) { return Value(Storage(std::in_place_index<5>, v)); }
  static Value UInt16(uint16_t v) { return Value(Storage(std::in_place_index<6>, v)); }
  static Value Int32(int32_t v) { return Value(Storage(std::in_place_index<7>, v)); }
  static Value UInt32(uint32_t v) { return Value(Storage(std::in_place_index<8>, v)); }
  static Value Int64(int64_t v) { return Value(Storage(std::in_place_index<9>, v)); }
  static Value UInt64(uint64_t v) { return Value(Storage(std::in_place_index<10>, v)); }
  static Value Single(float v) { return Value(Storage(std::in_place_index<11>, v)); }
  static Value Double(double v) { return Value(Storage(std::in_place_index<12>, v)); }
  static Value FromDecimal(std::string text);
  static Value FromTimeSpan(int64_t ticks) { return Value(Storage(std::in_place_index<14>, fw::nrbf::TimeSpan{ticks})); }
  static Value FromDateTime(uint64_t raw) { return Value(Storage(std::in_place_index<15>, fw::nrbf::DateTime{raw})); }
  static Value String(std::string text);
  static Value String(std::shared_ptr<const std::string> text);
  static Value Class(std::shared_ptr<const ClassRecord> record);
  static Value Array(std::shared_ptr<const ArrayRecord> record);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }
  bool IsPrimitive() const { return kind() != Kind::Null && kind() < Kind::String; }

  // Typed reads: the value when it is of exactly that kind, else nothing.
  std::optional<bool> AsBoolean() const { return Get<1>(); }
  std::optional<uint8_t> AsByte() const { return Get<2>(); }
  std::optional<int8_t> AsSByte() const { return Get<3>(); }
  std::optional<char32_t> AsChar() const;
  std::optional<int16_t> AsInt16() const { return Get<5>(); }
  std::optional<uint16_t> AsUInt16() const { return Get<6>(); }
  std::optional<int32_t> AsInt32() const { return Get<7>(); }
  std::optional<uint32_t> AsUInt32() const { return Get<8>(); }
  std::optional<int64_t> AsInt64() const { return Get<9>(); }
  std::optional<uint64_t> AsUInt64() const { return Get<10>(); }
  std::optional<float> AsSingle() const { return Get<11>(); }
  std::optional<double> AsDouble() const { return Get<12>(); }
  const std::string* AsDecimalText() const;
  std::optional<int64_t> AsTimeSpanTicks() const;
  std::optional<uint64_t> AsDateTimeRaw() const;
  const std::string* AsString() const;
  const ClassRecord* AsClass() const;
  const ArrayRecord* AsArray() const;
  std::shared_ptr<const ClassRecord> ClassPtr() const;
  std::shared_ptr<const ArrayRecord> ArrayPtr() const;

  // The primitive type of a primitive value (Null for every other kind).
  PrimitiveType primitiveType() const;

 private:
  struct StringRef {
    std::shared_ptr<const std::string> text;
  };
  struct ClassRef {
    std::shared_ptr<const ClassRecord> record;
  };
  struct ArrayRef {
    std::shared_ptr<const ArrayRecord> record;
  };
  // Alternatives in the order of Kind.
  using Storage = std::variant<std::monostate, bool, uint8_t, int8_t, fw::nrbf::Char, int16_t, uint16_t,
                               int32_t, uint32_t, int64_t, uint64_t, float, double, fw::nrbf::Decimal,
                               fw::nrbf::TimeSpan, fw::nrbf::DateTime, StringRef, ClassRef, ArrayRef>;
  explicit Value(Storage v) : v_(std::move(v)) {}
  template <size_t I>
  auto Get() const -> std::optional<std::variant_alternative_t<I, Storage>> {
    if (v_.index() != I) return std::nullopt;
    return std::get<I>(v_);
  }

  Storage v_;
};

const char* KindName(Value::Kind kind);

// One class object: its metadata and one value per member, in stream order.
struct ClassRecord {
  int32_t objectId = 0;
  std::shared_ptr<const ClassInfo> info;
  std::vector<Value> values;

  const std::string& name() const { return info->name; }
  size_t memberCount() const { return values.size(); }
  const std::string& memberName(size_t i) const { return info->memberNames[i]; }
  // The declared type of member i, or nullptr when the stream gave none.
  const MemberType* memberType(size_t i) const;
  // The value of the first member of that name, or nullptr when there is none.
  const Value* Find(std::string_view memberName) const;
};

// One single-dimension array.
struct ArrayRecord {
  int32_t objectId = 0;
  // Primitive (with primitiveType) for a primitive array, String for a string array, otherwise the
  // element type the stream declared (Object for an object array).
  MemberType elementType;
  int32_t lowerBound = 0;
  std::vector<Value> items;

  bool IsPrimitiveOf(PrimitiveType t) const {
    return elementType.binaryType == BinaryType::Primitive && elementType.primitiveType == t;
  }
};

}  // namespace fw::nrbf

/*
 * Turns the bytes of one MS-NRBF stream into a tree of values in two phases. The first walks the
 * records in order, checks each against the read limits and stores every object under its id, with
 * references to other objects left as bare ids. The second starts at the root id from the header
 * and replaces those ids by finished values, depth first. It has to wait for the end of the stream
 * because a reference may point forward. Library and class descriptions work the other way round:
 * a record can use only those already read. A step that fails returns false and leaves its message
 * in the parser, and the first message is the one reported.
 */
#include "player/nrbf/nrbf_reader.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fw::nrbf {

namespace {

// One member value or array item while the stream is read: a value, or a reference to an object
// that may appear anywhere in the stream and is resolved once the whole stream is read.
struct Slot {
  // Null records leave this untouched, so a default-constructed Value is what a null member or
  // item ends up as.
  Value value;
  int32_t ref = 0;  // object id; 0 = no reference (0 is never a valid object id)
};

// An object between the two phases. Classes and arrays enter the table Open with their slots
// filled; Resolve moves them through Resolving to Done. Strings hold no references, so they enter
// as Done.
struct PendingObject {
  enum class Kind : uint8_t { Class, Array, String };
  enum class State : uint8_t { Open, Resolving, Done };
  Kind kind = Kind::Class;
  State state = State::Open;
  std::shared_ptr<const ClassInfo> info;  // Class
  MemberType elementType;                 // Array
  int32_t lowerBound = 0;                 // Array
  std::vector<Slot> slots;
  // Meaningful only in state Done; later references to the same id are answered from here.
  Value resolved;
};

// Smallest encoded size of one inline primitive value (Char and Decimal may take more).
size_t MinPrimitiveSize(PrimitiveType t) {
  // Lets ReadArray refuse an impossible length before it allocates: 1000 Int32 items need at least
  // 4000 bytes in the rest of the stream. A Decimal takes at least its one-byte length prefix.
  switch (t) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 1;
  }
}

// True for the records that define an object with its own id. Nulls, references and typed
// primitives are absent, so the top-level loop refuses them while ReadValueRecord handles them
// itself.
bool IsObjectRecord(RecordType t) {
  switch (t) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
  }
}

// Good for one stream: position, counters and tables are not reset between runs. The parser keeps
// views of the bytes and the limits, so both must outlive it.
class Parser {
 public:
  Parser(std::string_view bytes, const ReadLimits& limits) : data_(bytes), limits_(limits) {}

  engine::Result<Value> Run() {
    Value root;
    if (!Parse(root)) return engine::Result<Value>::Fail(error_);
    return root;
  }

 private:
  bool Parse(Value& root) {
    if (data_.size() > limits_.maxStreamBytes) {
      return Fail("stream of " + std::to_string(data_.size()) + " bytes is larger than the limit of " +
                  std::to_string(limits_.maxStreamBytes));
    }
    if (data_.empty()) return Fail("empty stream");
    RecordType type;
    if (!ReadRecordType(type)) return false;
    if (type != RecordType::SerializedStreamHeader) {
      return Fail("not an MS-NRBF stream: the first record has type " + std::to_string(Code(type)) +
                  ", not the serialization header");
    }
    // The root id is kept until the last record has been read. The header id is read only to move
    // past it and is not checked.
    int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!ReadI32(rootId, "root id") || !ReadI32(headerId, "header id") || !ReadI32(major, "major version") ||
        !ReadI32(minor, "minor version")) {
      return false;
    }
    if (major != 1 || minor != 0) {
      return Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    }

    // Runs until MessageEnd. A stream cut off before it fails in ReadRecordType, since no byte is
    // left for the next type; bytes after MessageEnd are not looked at.
    for (;;) {
      if (!ReadRecordType(type)) return false;
      if (type == RecordType::MessageEnd) break;
      if (type == RecordType::BinaryLibrary) {
        if (!ReadLibrary()) return false;
      } else if (IsObjectRecord(type)) {
        // The id is of no use here: the object is already in the table, and only the root id
        // decides which object is returned.
        int32_t id = 0;
        if (!ReadObjectRecord(type, 0, id)) return false;
      } else if (type == RecordType::MethodCall || type == RecordType::MethodReturn) {
        return Fail("remoting method records are not supported");
      } else {
        return Fail("unexpected record type " + std::to_string(Code(type)) + " between objects");
      }
    }

    // Objects the root does not reach are never resolved, so a dangling reference inside such an
    // object goes unreported.
    return Resolve(rootId, 0, root);
  }

  // ---- errors and bytes

  static unsigned Code(RecordType t) { return static_cast<unsigned>(t); }

  // Returns false so that callers can write return Fail(...). A message already set is kept. The
  // position counts the bytes consumed so far, so it can lie just behind the value complained
  // about.
  bool Fail(std::string what) {
    if (error_.empty()) error_ = "unreadable MS-NRBF stream: " + what + " (at byte " + std::to_string(pos_) + ")";
    return false;
  }

  // Leaves out the byte position: by the time references are resolved, reading has ended and the
  // position would not point at the faulty object.
  bool FailResolve(std::string what) {
    if (error_.empty()) error_ = "unreadable MS-NRBF stream: " + what;
    return false;
  }

  // Cannot wrap below zero, because each advance of the position comes after a Need for the same
  // number of bytes.
  size_t Remaining() const { return data_.size() - pos_; }

  // Compares with the bytes left instead of adding n to the position, so a very large n cannot
  // overflow the check.
  bool Need(size_t n, const char* what) {
    if (Remaining() < n) {
      return Fail(std::string("stream ends inside ") + what + " (needs " + std::to_string(n) + " bytes, " +
                  std::to_string(Remaining()) + " left)");
    }
    return true;
  }

  bool ReadU8(uint8_t& v, const char* what) {
    if (!Need(1, what)) return false;
    v = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }

  // Little-endian: the bytes 2C 01 give 0x2C + 0x01 * 256 = 300. Size must be at most 8, the width
  // of the result.
  bool ReadLE(uint64_t& v, size_t size, const char* what) {
    if (!Need(size, what)) return false;
    v = 0;
    for (size_t i = 0; i < size; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += size;
    return true;
  }

  bool ReadI32(int32_t& v, const char* what) {
    uint64_t raw = 0;
    if (!ReadLE(raw, 4, what)) return false;
    // The step through uint32_t keeps the bit pattern, so FF FF FF FF reads as -1.
    v = static_cast<int32_t>(static_cast<uint32_t>(raw));
    return true;
  }

  // On success n lies in 0 to max, both included. The sign is tested first because a negative
  // number cast to size_t would become huge and give a misleading message.
  bool ReadCount(int32_t& n, size_t max, const char* what) {
    if (!ReadI32(n, what)) return false;
    if (n < 0) return Fail(std::string(what) + " is negative (" + std::to_string(n) + ")");
    if (static_cast<size_t>(n) > max) {
      return Fail(std::string(what) + " " + std::to_string(n) + " is above the limit of " + std::to_string(max));
    }
    return true;
  }

  // LengthPrefixedString: 1 to 5 bytes of 7-bit length groups, then UTF-8 bytes.
  bool ReadLps(std::string& out, const char* what) {
    // Each byte gives seven bits, lowest group first, and its top bit says that another follows:
    // AC 02 is 0x2C + 2 * 128 = 300.
    uint32_t length = 0;
    for (int i = 0;; ++i) {
      uint8_t b = 0;
      if (!ReadU8(b, what)) return false;
      // The fifth byte may set only bits 28 to 30 of the length. That keeps the length within a
      // positive Int32, and because the continuation bit is refused too, the loop ends here at the
      // latest.
      if (i == 4 && (b & 0xF8) != 0) return Fail(std::string("length prefix of ") + what + " is out of range");
      length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    // Both this limit and the bytes left are checked before any text is copied, so a false length
    // cannot cause a large allocation.
    if (length > limits_.maxStringBytes) {
      return Fail(std::string(what) + " of " + std::to_string(length) + " bytes is above the limit of " +
                  std::to_string(limits_.maxStringBytes));
    }
    if (!Need(length, what)) return false;
    // The text can become longer than its encoded length, since one broken byte turns into a
    // three-byte replacement character. The limit above and the advance below therefore go by the
    // encoded length.
    out = SanitizeUtf8(data_.substr(pos_, length));
    pos_ += length;
    return true;
  }

  // Caps the slots of all classes and arrays together, and is called before they are read. Bytes
  // alone do not bound them: a few bytes of null run can cover a whole array. The total never
  // exceeds the limit, so the subtraction cannot wrap; with a limit of 100 and 90 used, 11 more
  // are refused.
  bool ChargeValues(size_t n) {
    if (n > limits_.maxTotalValues - totalValues_) {
      return Fail("more than " + std::to_string(limits_.maxTotalValues) + " values in the stream");
    }
    totalValues_ += n;
    return true;
  }

  // ---- primitives

  bool ReadPrimitiveTypeCode(PrimitiveType& t, const char* what) {
    uint8_t code = 0;
    if (!ReadU8(code, what)) return false;
    if (!IsValuePrimitiveType(code)) return Fail("invalid primitive type " + std::to_string(code) + " in " + what);
    t = static_cast<PrimitiveType>(code);
    return true;
  }

  // One UTF-16 code unit written as UTF-8 (1 to 3 bytes).
  bool ReadChar(char32_t& c) {
    // Four-byte sequences are refused, because they encode code points above U+FFFF, which do not
    // fit one UTF-16 unit.
    uint8_t b0 = 0;
    if (!ReadU8(b0, "a char")) return false;
    if (b0 < 0x80) {
      c = b0;
      return true;
    }
    size_t more = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      more = 1;
      c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      more = 2;
      c = b0 & 0x0F;
      // A second byte below A0 after E0 would be an overlong form of a character that fits in two
      // bytes.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogate halves
    } else {
      return Fail("invalid UTF-8 in a char");
    }
    for (size_t i = 0; i < more; ++i) {
      uint8_t b = 0;
      if (!ReadU8(b, "a char")) return false;
      if (b < lo || b > hi) return Fail("invalid UTF-8 in a char");
      // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
      lo = 0x80;
      hi = 0xBF;
      // For E2 82 AC the value goes from 0x2 to 0x82 and then to 0x20AC.
      c = (c << 6) | (b & 0x3F);
    }
    return true;
  }

  // Reads the bare value with no record type in front; the caller must already know the type. On
  // failure out is left as it was.
  bool ReadPrimitive(PrimitiveType t, Value& out) {
    uint64_t raw = 0;
    switch (t) {
      case PrimitiveType::Boolean:
        if (!ReadLE(raw, 1, "a Boolean")) return false;
        // Any nonzero byte counts as true, not just 1.
        out = Value::Boolean(raw != 0);
        return true;
      case PrimitiveType::Byte:
        if (!ReadLE(raw, 1, "a Byte")) return false;
        out = Value::Byte(static_cast<uint8_t>(raw));
        return true;
      case PrimitiveType::SByte:
        if (!ReadLE(raw, 1, "an SByte")) return false;
        out = Value::SByte(static_cast<int8_t>(static_cast<uint8_t>(raw)));
        return true;
      case PrimitiveType::Char: {
        char32_t c = 0;
        if (!ReadChar(c)) return false;
        out = Value::FromChar(c);
        return true;
      }
      // Stored as length-prefixed text and passed on as text; whether it is a valid number is not
      // checked here.
      case PrimitiveType::Decimal: {
        std::string text;
        if (!ReadLps(text, "a Decimal")) return false;
        out = Value::FromDecimal(std::move(text));
        return true;
      }
      case PrimitiveType::Double:
        if (!ReadLE(raw, 8, "a Double")) return false;
        // Takes over the bits as they are, so NaN and the infinities are accepted.
        out = Value::Double(std::bit_cast<double>(raw));
        return true;
      case PrimitiveType::Int16:
        if (!ReadLE(raw, 2, "an Int16")) return false;
        out = Value::Int16(static_cast<int16_t>(static_cast<uint16_t>(raw)));
        return true;
      case PrimitiveType::Int32:
        if (!ReadLE(raw, 4, "an Int32")) return false;
        out = Value::Int32(static_cast<int32_t>(static_cast<uint32_t>(raw)));
        return true;
      case PrimitiveType::Int64:
        if (!ReadLE(raw, 8, "an Int64")) return false;
        out = Value::Int64(static_cast<int64_t>(raw));
        return true;
      case PrimitiveType::Single:
        if (!ReadLE(raw, 4, "a Single")) return false;
        out = Value::Single(std::bit_cast<float>(static_cast<uint32_t>(raw)));
        return true;
      case PrimitiveType::TimeSpan:
        if (!ReadLE(raw, 8, "a TimeSpan")) return false;
        out = Value::FromTimeSpan(static_cast<int64_t>(raw));
        return true;
      case PrimitiveType::DateTime:
        if (!ReadLE(raw, 8, "a DateTime")) return false;
        // The 64 bits are handed on whole, with no range check at this point.
        out = Value::FromDateTime(raw);
        return true;
      case PrimitiveType::UInt16:
        if (!ReadLE(raw, 2, "a UInt16")) return false;
        out = Value::UInt16(static_cast<uint16_t>(raw));
        return true;
      case PrimitiveType::UInt32:
        if (!ReadLE(raw, 4, "a UInt32")) return false;
        out = Value::UInt32(static_cast<uint32_t>(raw));
        return true;
      case PrimitiveType::UInt64:
        if (!ReadLE(raw, 8, "a UInt64")) return false;
        out = Value::UInt64(raw);
        return true;
      // These two have type codes but no inline encoding; they fall through to the failure below.
      case PrimitiveType::Null:
      case PrimitiveType::String: break;
    }
    return Fail("primitive type " + std::to_string(static_cast<unsigned>(t)) + " has no inline value");
  }

  // ---- records

  bool ReadRecordType(RecordType& t) {
    // Does not check that the code is a known record type; each caller refuses the types it does
    // not expect.
    uint8_t code = 0;
    if (!ReadU8(code, "a record type")) return false;
    // Header, library records and MessageEnd count towards the limit as well.
    if (++records_ > limits_.maxRecords) {
      return Fail("more than " + std::to_string(limits_.maxRecords) + " records");
    }
    t = static_cast<RecordType>(code);
    return true;
  }

  // Two libraries may share a name but not an id, since classes refer to a library by id.
  bool ReadLibrary() {
    int32_t id = 0;
    std::string name;
    if (!ReadI32(id, "a library id") || !ReadLps(name, "a library name")) return false;
    if (!libraries_.emplace(id, std::move(name)).second) {
      return Fail("library id " + std::to_string(id) + " is defined twice");
    }
    return true;
  }

  // Id 0 is refused because a slot uses 0 for "no reference". A repeated id is an error, as
  // references to it would be ambiguous. Negative ids are accepted.
  bool AddObject(int32_t id, PendingObject obj) {
    if (id == 0) return Fail("object id 0");
    if (!objects_.emplace(id, std::move(obj)).second) {
      return Fail("object id " + std::to_string(id) + " is defined twice");
    }
    return true;
  }

  // Nested objects come back here through ReadSlots and ReadValueRecord with depth one higher, so
  // this check bounds the call stack. The caller must have tested the type with IsObjectRecord:
  // whatever is not a string or an array is read as a class.
  bool ReadObjectRecord(RecordType t, size_t depth, int32_t& id) {
    if (depth > limits_.maxDepth) {
      return Fail("objects nested deeper than " + std::to_string(limits_.maxDepth));
    }
    switch (t) {
      case RecordType::BinaryObjectString: return ReadString(id, nullptr);
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: return ReadArray(t, depth, id);
      default: return ReadClass(t, depth, id);
    }
  }

  // A string met as a member passes out and gets its value at once. It still goes into the table,
  // because later records may refer to it by id.
  bool ReadString(int32_t& id, Value* out) {
    std::string text;
    if (!ReadI32(id, "a string id") || !ReadLps(text, "a string")) return false;
    PendingObject obj;
    obj.kind = PendingObject::Kind::String;
    obj.state = PendingObject::State::Done;
    obj.resolved = Value::String(std::move(text));
    if (out) *out = obj.resolved;
    return AddObject(id, std::move(obj));
  }

  // Reads what follows a type code: a primitive code, a class name, or a class name with a library
  // id. The other types have nothing more, and reading a byte for them would shift everything
  // after.
  bool ReadAdditionalInfo(MemberType& type) {
    switch (type.binaryType) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        return ReadPrimitiveTypeCode(type.primitiveType, "a member type");
      case BinaryType::SystemClass:
        return ReadLps(type.className, "a class name");
      case BinaryType::Class:
        return ReadLps(type.className, "a class name") && ReadI32(type.libraryId, "a library id");
      default:
        return true;
    }
  }

  // The range check relies on PrimitiveArray being the highest binary type code.
  bool ReadBinaryType(MemberType& type) {
    uint8_t code = 0;
    if (!ReadU8(code, "a member type")) return false;
    if (code > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
      return Fail("invalid binary type " + std::to_string(code));
    }
    type.binaryType = static_cast<BinaryType>(code);
    return true;
  }

  // A class record either spells out its name and members or, as ClassWithId, borrows them from an
  // earlier record. The member values follow in the same way in both cases.
  bool ReadClass(RecordType t, size_t depth, int32_t& id) {
    std::shared_ptr<const ClassInfo> info;
    if (t == RecordType::ClassWithId) {
      int32_t metadataId = 0;
      if (!ReadI32(id, "an object id") || !ReadI32(metadataId, "a metadata id")) return false;
      // Keyed by the object id of the record that spelled the class out. A ClassWithId record adds
      // no entry of its own, so if object 5 borrows from object 2, a later record must name 2, not
      // 5.
      auto it = metadata_.find(metadataId);
      if (it == metadata_.end()) {
        return Fail("class record reuses the metadata of object id " + std::to_string(metadataId) +
                    ", which no earlier class record defines");
      }
      info = it->second;
    } else {
      auto fresh = std::make_shared<ClassInfo>();
      int32_t count = 0;
      if (!ReadI32(id, "an object id") || !ReadLps(fresh->name, "a class name") ||
          !ReadCount(count, limits_.maxMembers, "member count")) {
        return false;
      }
      // Each name takes at least its one-byte length prefix, so a count above the bytes left is
      // refused before the vector grows.
      if (!Need(static_cast<size_t>(count), "member names")) return false;
      fresh->memberNames.resize(static_cast<size_t>(count));
      for (std::string& name : fresh->memberNames) {
        if (!ReadLps(name, "a member name")) return false;
      }
      const bool withTypes =
          t == RecordType::ClassWithMembersAndTypes || t == RecordType::SystemClassWithMembersAndTypes;
      fresh->hasMemberTypes = withTypes;
      if (withTypes) {
        fresh->memberTypes.resize(static_cast<size_t>(count));
        // The stream holds the type codes of all members first and then the extra information of
        // all members, so the two loops cannot be merged.
        for (MemberType& type : fresh->memberTypes) {
          if (!ReadBinaryType(type)) return false;
        }
        for (MemberType& type : fresh->memberTypes) {
          if (!ReadAdditionalInfo(type)) return false;
        }
      }
      fresh->systemClass =
          t == RecordType::SystemClassWithMembers || t == RecordType::SystemClassWithMembersAndTypes;
      if (!fresh->systemClass) {
        // The library id stands after the member types and is present only for classes that are
        // not system classes.
        if (!ReadI32(fresh->libraryId, "a library id")) return false;
        auto lib = libraries_.find(fresh->libraryId);
        if (lib == libraries_.end()) {
          return Fail("class '" + fresh->name + "' names library id " + std::to_string(fresh->libraryId) +
                      ", which no earlier library record defines");
        }
        fresh->libraryName = lib->second;
      }
      // Registered before the member values are read, because a member may be an object of the
      // same class that borrows this description, as in a linked list.
      if (!metadata_.emplace(id, fresh).second) {
        return Fail("object id " + std::to_string(id) + " is defined twice");
      }
      info = std::move(fresh);
    }

    const size_t count = info->memberNames.size();
    if (!ChargeValues(count)) return false;
    PendingObject obj;
    obj.kind = PendingObject::Kind::Class;
    obj.info = info;
    obj.slots.resize(count);
    // Without member types nothing tells how a value is encoded, so every member is then read as a
    // record.
    const std::vector<MemberType>* types = info->hasMemberTypes ? &info->memberTypes : nullptr;
    if (!ReadSlots(obj.slots, count, depth, nullptr, types)) return false;
    return AddObject(id, std::move(obj));
  }

  // BinaryArray carries its shape and element type in the record; in the three single-array
  // records the record type implies a one-dimensional array that starts at 0.
  bool ReadArray(RecordType t, size_t depth, int32_t& id) {
    PendingObject obj;
    obj.kind = PendingObject::Kind::Array;
    int32_t length = 0;
    if (!ReadI32(id, "an array id")) return false;
    if (t == RecordType::BinaryArray) {
      uint8_t arrayType = 0;
      int32_t rank = 0;
      if (!ReadU8(arrayType, "an array type") || !ReadI32(rank, "an array rank")) return false;
      if (arrayType > static_cast<uint8_t>(BinaryArrayType::RectangularOffset)) {
        return Fail("invalid array type " + std::to_string(arrayType));
      }
      // Tested before the length because an array of higher rank has one length per dimension, and
      // the fields after it would be misread. Jagged and rectangular kinds pass if their rank is
      // 1.
      if (rank != 1) return Fail("array of rank " + std::to_string(rank) + " (only single-dimension arrays are read)");
      if (!ReadCount(length, limits_.maxArrayLength, "array length")) return false;
      const auto kind = static_cast<BinaryArrayType>(arrayType);
      if (kind == BinaryArrayType::SingleOffset || kind == BinaryArrayType::JaggedOffset ||
          kind == BinaryArrayType::RectangularOffset) {
        // Only the kinds with an offset store this field. It is kept for the result and does not
        // affect how many items are read.
        if (!ReadI32(obj.lowerBound, "an array lower bound")) return false;
      }
      if (!ReadBinaryType(obj.elementType) || !ReadAdditionalInfo(obj.elementType)) return false;
      if (obj.elementType.binaryType == BinaryType::Primitive) {
        // 100 Double items need 800 bytes. Only primitive items can be checked this way; items
        // written as records may be covered by a null run of a few bytes.
        const size_t need = static_cast<size_t>(length) * MinPrimitiveSize(obj.elementType.primitiveType);
        if (!Need(need, "array items")) return false;
      }
    } else {
      if (!ReadCount(length, limits_.maxArrayLength, "array length")) return false;
      if (t == RecordType::ArraySinglePrimitive) {
        obj.elementType.binaryType = BinaryType::Primitive;
        if (!ReadPrimitiveTypeCode(obj.elementType.primitiveType, "a primitive array")) return false;
        const size_t need = static_cast<size_t>(length) * MinPrimitiveSize(obj.elementType.primitiveType);
        if (!Need(need, "array items")) return false;
      } else {
        // The element type is recorded but not enforced: items of both kinds are read as value
        // records of whatever type the stream holds.
        obj.elementType.binaryType = t == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
      }
    }

    const size_t count = static_cast<size_t>(length);
    if (!ChargeValues(count)) return false;
    if (!ReadSlots(obj.slots, count, depth, &obj.elementType, nullptr)) return false;
    return AddObject(id, std::move(obj));
  }

  // Reads `count` member values or array items: inline primitives where the type says Primitive,
  // records otherwise. A run of nulls covers as many slots as it counts.
  bool ReadSlots(std::vector<Slot>& slots, size_t count, size_t depth, const MemberType* uniform,
                 const std::vector<MemberType>* perSlot) {
    // Every slot takes at least one byte unless a null run covers it, so reserve no more than the
    // bytes left.
    slots.clear();
    // With a claimed count of 1000000 and 20 bytes left this reserves 21 slots; the vector grows
    // further only if the stream really supplies the values.
    slots.reserve(std::min(count, Remaining() + 1));
    // How many of the coming slots the current run of nulls still covers.
    size_t nulls = 0;
    for (size_t i = 0; i < count; ++i) {
      const MemberType* type = perSlot ? &(*perSlot)[i] : uniform;
      const bool inlinePrimitive = type && type->binaryType == BinaryType::Primitive;
      // The reference holds for the whole pass, since nested objects fill slot vectors of their
      // own.
      Slot& slot = slots.emplace_back();
      if (nulls > 0) {
        // In a class a run may span several members, but a primitive member has no null form and
        // its bytes would still be due.
        if (inlinePrimitive) return Fail("a run of nulls covers a primitive value");
        --nulls;
        continue;
      }
      if (inlinePrimitive) {
        if (!ReadPrimitive(type->primitiveType, slot.value)) return false;
        continue;
      }
      if (!ReadValueRecord(slot, depth, nulls)) return false;
      // With 5 slots at index 1, a run of 4 leaves 3 nulls for the 3 slots after this one and
      // passes; a run of 5 leaves 4 and fails. Without this check the surplus nulls would be
      // dropped silently.
      if (nulls > count - i - 1) {
        return Fail("a run of " + std::to_string(nulls + 1) + " nulls is longer than the " +
                    std::to_string(count - i) + " values left");
      }
    }
    return true;
  }

  // One value written as a record: null (or a run of nulls), a reference, a string, a typed
  // primitive or a nested object. Library records may stand before it.
  bool ReadValueRecord(Slot& slot, size_t depth, size_t& nulls) {
    // Loops only past library records; anything else either fills the slot or fails.
    for (;;) {
      RecordType t;
      if (!ReadRecordType(t)) return false;
      switch (t) {
        case RecordType::BinaryLibrary:
          if (!ReadLibrary()) return false;
          continue;
        case RecordType::ObjectNull:
          return true;
        case RecordType::ObjectNullMultiple: {
          int32_t n = 0;
          if (!ReadI32(n, "a null count")) return false;
          if (n < 1) return Fail("null count " + std::to_string(n));
          // The current slot takes the first null of the run, so one less remains for the
          // following slots.
          nulls = static_cast<size_t>(n) - 1;
          return true;
        }
        // The same run with a one-byte count, so it covers at most 255 slots.
        case RecordType::ObjectNullMultiple256: {
          uint8_t n = 0;
          if (!ReadU8(n, "a null count")) return false;
          if (n < 1) return Fail("null count 0");
          nulls = static_cast<size_t>(n) - 1;
          return true;
        }
        case RecordType::MemberReference:
          if (!ReadI32(slot.ref, "a reference")) return false;
          // Resolve would take 0 for "no reference" and yield the slot's empty value.
          if (slot.ref == 0) return Fail("reference to object id 0");
          return true;
        case RecordType::BinaryObjectString: {
          int32_t id = 0;
          // The value goes straight into the slot, so this string needs no lookup when references
          // are resolved.
          return ReadString(id, &slot.value);
        }
        // A primitive where the declared type does not fix one; it brings its own type code and
        // has no object id.
        case RecordType::MemberPrimitiveTyped: {
          PrimitiveType pt;
          return ReadPrimitiveTypeCode(pt, "a typed primitive") && ReadPrimitive(pt, slot.value);
        }
        default:
          if (IsObjectRecord(t)) {
            int32_t id = 0;
            if (!ReadObjectRecord(t, depth + 1, id)) return false;
            // A nested object is stored like a reference to itself, because its own members may
            // still point to objects further on in the stream.
            slot.ref = id;
            return true;
          }
          return Fail("unexpected record type " + std::to_string(Code(t)) + " where a value belongs");
      }
    }
  }

  // ---- references

  bool Resolve(int32_t id, size_t depth, Value& out) {
    // Builds each object once: the first visit resolves its slots recursively, later visits return
    // the stored result.
    auto it = objects_.find(id);
    if (it == objects_.end()) {
      return FailResolve("reference to object id " + std::to_string(id) + ", which the stream does not define");
    }
    PendingObject& obj = it->second;
    if (obj.state == PendingObject::State::Done) {
      out = obj.resolved;
      return true;
    }
    // Meeting an object that is still being built means it contains itself, as when 1 refers to 2
    // and 2 back to 1. Without this state the recursion would go round until the depth limit
    // stopped it.
    if (obj.state == PendingObject::State::Resolving) {
      return FailResolve("reference cycle through object id " + std::to_string(id));
    }
    // The check while reading does not cover this: objects written side by side at the top level
    // can still form a long chain of references.
    if (depth > limits_.maxDepth) {
      return FailResolve("objects nested deeper than " + std::to_string(limits_.maxDepth));
    }
    obj.state = PendingObject::State::Resolving;
    std::vector<Value> values;
    values.reserve(obj.slots.size());
    for (Slot& slot : obj.slots) {
      if (slot.ref != 0) {
        Value target;
        if (!Resolve(slot.ref, depth + 1, target)) return false;
        values.push_back(std::move(target));
      } else {
        // Moving the value out is allowed because an object leaves the Open state once and its
        // slots are not read again.
        values.push_back(std::move(slot.value));
      }
    }
    // Gives the memory back now, so the slots do not stay beside the finished values until the
    // parser is destroyed.
    obj.slots.clear();
    obj.slots.shrink_to_fit();
    if (obj.kind == PendingObject::Kind::Class) {
      auto record = std::make_shared<ClassRecord>();
      record->objectId = id;
      record->info = obj.info;
      record->values = std::move(values);
      obj.resolved = Value::Class(std::move(record));
    } else {
      auto record = std::make_shared<ArrayRecord>();
      record->objectId = id;
      record->elementType = obj.elementType;
      record->lowerBound = obj.lowerBound;
      record->items = std::move(values);
      obj.resolved = Value::Array(std::move(record));
    }
    obj.state = PendingObject::State::Done;
    out = obj.resolved;
    return true;
  }

  std::string_view data_;
  // A reference, not a copy: the limits object must live as long as the parser.
  const ReadLimits& limits_;
  size_t pos_ = 0;
  size_t records_ = 0;
  size_t totalValues_ = 0;
  // Empty until the first failure.
  std::string error_;
  std::unordered_map<int32_t, std::string> libraries_;
  // Class descriptions by the object id of the record that defined them; each is shared with the
  // objects that use it.
  std::unordered_map<int32_t, std::shared_ptr<const ClassInfo>> metadata_;
  std::unordered_map<int32_t, PendingObject> objects_;
};

}  // namespace

// Leaves valid UTF-8 as it is and puts U+FFFD in place of broken parts: 61 E2 82 62 becomes "a",
// one U+FFFD and "b".
std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    // Stays 0 for bytes that cannot start a sequence: stray continuation bytes, C0, C1 and F5
    // upwards. Each of them is replaced on its own.
    size_t more = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      more = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      more = 2;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      more = 3;
      // The narrowed second bytes exclude overlong forms after F0 and code points above U+10FFFF
      // after F4.
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    // Count the bytes that continue the sequence correctly; a broken sequence is replaced as one
    // maximal part (the lead byte and the continuation bytes that still fitted).
    size_t good = 1;
    while (good <= more && i + good < s.size()) {
      const auto b = static_cast<uint8_t>(s[i + good]);
      if (b < lo || b > hi) break;
      lo = 0x80;
      hi = 0xBF;
      ++good;
    }
    // The test for more above 0 is needed because an invalid lead byte has good at 1 and more at
    // 0, which would otherwise look complete.
    if (more > 0 && good == more + 1) {
      out.append(s.substr(i, good));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // The byte that broke a sequence is not skipped but examined next as a possible lead byte.
    // Good is at least 1, so the loop always advances.
    i += good;
  }
  return out;
}

// Uses a new parser for each call, so calls share no state.
engine::Result<Value> ReadStream(std::string_view bytes, const ReadLimits& limits) {
  Parser parser(bytes, limits);
  return parser.Run();
}

// For callers that need a class at the root: a readable stream whose root is a string or an array
// fails here, with the kind found in the message. Errors from reading are passed on unchanged.
engine::Result<std::shared_ptr<const ClassRecord>> ReadRootClass(std::string_view bytes, const ReadLimits& limits) {
  using R = engine::Result<std::shared_ptr<const ClassRecord>>;
  auto root = ReadStream(bytes, limits);
  if (!root) return R::Fail(root.error());
  if (root->kind() != Value::Kind::Class) {
    return R::Fail(std::string("unreadable MS-NRBF stream: the root object is ") + KindName(root->kind()) +
                   ", not a class record");
  }
  return root->ClassPtr();
}

}  // namespace fw::nrbf

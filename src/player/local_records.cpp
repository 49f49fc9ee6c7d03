/*
 * Converts the save records to NRBF class streams and back, and copies fields between the backup
 * record and the five local ones. The field-list macros drive all of it: they generate one table
 * per record, pairing each stored name with a member pointer, and the member copies. Encoding
 * walks the table in order and writes each member with the type of its pointer. Decoding walks the
 * same table but looks members up by name, checks their types and leaves absent ones at their
 * start values.
 */
#include "player/local_records.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/ticks.h"
#include "player/nrbf/nrbf_reader.h"
#include "player/nrbf/nrbf_writer.h"

namespace fw {

namespace {

using nrbf::Value;

// One member of a record: its stored name and the struct field it maps to. The order of a table is
// the order of the members in the stream.
template <class T>
concept HasBook = requires { &T::mybookinfo; };

// The kinds of field a record has; the book only in the records that keep it, so no code for a
// book is generated for the others.
template <class T>
using FieldMember = std::conditional_t<
    HasBook<T>,
    std::variant<int32_t T::*, int64_t T::*, float T::*, double T::*, std::optional<std::string> T::*, BookArray T::*>,
    std::variant<int32_t T::*, int64_t T::*, float T::*, double T::*, std::optional<std::string> T::*>>;

// The alternative held by `member` is the only statement of the field's stored type; each
// std::visit below selects its code from it. `name` points to a string literal, so it needs no
// owner.
template <class T>
struct Field {
  const char* name;
  FieldMember<T> member;
};

// Declared without a body, so using a record type that has no FW_SCHEMA line below fails to
// compile.
template <class T>
struct Schema;

// A record's member list: its group of the player record's fields, in the stored order.
#define FW_SCHEMA_FIELD(member, Type, start, save, ...) {#save, &T::save},
// Both names in the file come from the source text: #Record is the class name and #save the member
// name. Renaming a record struct makes its existing files fail to decode. Renaming a save member
// is quieter: the old value is no longer found and the field silently gets its start value.
#define FW_SCHEMA(Record, FIELDS)                                          \
  template <>                                                              \
  struct Schema<Record> {                                                  \
    using T = Record;                                                      \
    static constexpr const char* kName = #Record;                          \
    static const std::vector<Field<T>>& Fields() {                         \
      static const std::vector<Field<T>> fields = {FIELDS(FW_SCHEMA_FIELD)}; \
      return fields;                                                       \
    }                                                                      \
  };

// The order inside each field list is the order of the members in the written stream, so moving an
// entry changes the bytes of new files. Old files still read, because decoding goes by name.
FW_SCHEMA(LocalPlayerData, FW_FIELDS_PLAYER)
FW_SCHEMA(LocalShopData, FW_FIELDS_SHOP)
FW_SCHEMA(LocalBasketData, FW_FIELDS_BASKET)
FW_SCHEMA(LocalAdventureData, FW_FIELDS_ADVENTURE)
FW_SCHEMA(LocalAdsData, FW_FIELDS_ADS)
FW_SCHEMA(FernwickPlayerData, FW_FIELDS_ALL)

#undef FW_SCHEMA
#undef FW_SCHEMA_FIELD

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas it is given.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Each lambda takes one exact member pointer type, so a new kind of field needs an entry in
// FieldMember and a lambda in each visit. For a record without a book the variant has no BookArray
// alternative, and the last lambda is not called.
template <class T>
std::string EncodeRecord(const T& record, const std::string& libraryName) {
  nrbf::ClassStreamWriter writer(Schema<T>::kName, libraryName);
  for (const Field<T>& f : Schema<T>::Fields()) {
    std::visit(Overloaded{
                   [&](int32_t T::*m) { writer.AddInt32(f.name, record.*m); },
                   [&](int64_t T::*m) { writer.AddInt64(f.name, record.*m); },
                   [&](float T::*m) { writer.AddSingle(f.name, record.*m); },
                   [&](double T::*m) { writer.AddDouble(f.name, record.*m); },
                   [&](std::optional<std::string> T::*m) { writer.AddString(f.name, record.*m); },
                   [&](BookArray T::*m) { writer.AddBoolArray(f.name, record.*m); },
               },
               f.member);
  }
  return writer.Finish();
}

// What a value is, for error texts.
std::string Describe(const Value& v) {
  if (const nrbf::ArrayRecord* a = v.AsArray()) {
    if (a->elementType.binaryType == nrbf::BinaryType::Primitive) {
      return std::string("an array of ") + nrbf::PrimitiveTypeName(a->elementType.primitiveType);
    }
    return a->elementType.binaryType == nrbf::BinaryType::String ? "an array of strings" : "an array of objects";
  }
  if (const nrbf::ClassRecord* c = v.AsClass()) return "an object of class '" + c->name() + "'";
  if (v.IsNull()) return "null";
  const std::string kind = nrbf::KindName(v.kind());
  // Picks the article by the first letter: a kind named "Int32" gives "an Int32", one named
  // "Single" gives "a Single". Only capitals are in the list.
  return (std::string("AEIOU").find(kind[0]) != std::string::npos ? "an " : "a ") + kind;
}

// Sets a field from a member value; false when the value's type does not fit the field.
template <class T>
bool Assign(T& out, const Field<T>& f, const Value& v, std::string& expected) {
  // Each branch sets `expected` first, so the caller has the text ready if the type does not fit;
  // after a success it is simply ignored.
  return std::visit(
      Overloaded{
          [&](int32_t T::*m) {
            expected = "an Int32";
            if (auto x = v.AsInt32()) out.*m = *x;
            // The kind must match exactly, with no widening or narrowing: an Int64 stored for an
            // int32_t field is refused even if its value would fit. The other numeric fields
            // follow the same rule.
            return v.kind() == Value::Kind::Int32;
          },
          [&](int64_t T::*m) {
            expected = "an Int64";
            if (auto x = v.AsInt64()) out.*m = *x;
            return v.kind() == Value::Kind::Int64;
          },
          [&](float T::*m) {
            expected = "a Single";
            if (auto x = v.AsSingle()) out.*m = *x;
            return v.kind() == Value::Kind::Single;
          },
          [&](double T::*m) {
            expected = "a Double";
            if (auto x = v.AsDouble()) out.*m = *x;
            return v.kind() == Value::Kind::Double;
          },
          [&](std::optional<std::string> T::*m) {
            expected = "a String or null";
            // Null and an empty string stay different: null makes the text absent, "" makes it
            // present and empty.
            if (v.IsNull()) {
              out.*m = std::nullopt;
              return true;
            }
            if (const std::string* s = v.AsString()) {
              out.*m = *s;
              return true;
            }
            return false;
          },
          [&](BookArray T::*m) {
            expected = "an array of Boolean";
            if (v.IsNull()) return true;  // no book stored: the book stays empty
            const nrbf::ArrayRecord* a = v.AsArray();
            if (!a || !a->IsPrimitiveOf(nrbf::PrimitiveType::Boolean)) return false;
            BookArray& book = out.*m;
            // The lengths may differ. If 40 flags were stored for a book of 50, the last 10 keep
            // their start value; if 60 were stored, the last 10 are ignored.
            const size_t n = std::min(book.size(), a->items.size());
            for (size_t i = 0; i < n; ++i) book[i] = a->items[i].AsBoolean().value_or(false);
            return true;
          },
      },
      f.member);
}

// One member of the wrong type fails the whole record, and the partly filled `out` is dropped.
// LoadData then treats the file as damaged and turns to the backup, so tightening a check here can
// cause existing files to be moved aside.
template <class T>
engine::Result<T> DecodeRecord(std::string_view bytes) {
  const std::string name = Schema<T>::kName;
  auto root = nrbf::ReadRootClass(bytes);
  if (!root) return engine::Result<T>::Fail(name + ": " + root.error());
  // Refers into the object held by `root`, which therefore has to live until the last member is
  // read.
  const nrbf::ClassRecord& record = **root;
  // Catches a valid stream in the wrong place, such as the shop's record stored under the player's
  // file name. Without it, every member could be missing and the result would be a record of start
  // values.
  if (record.name() != name) {
    return engine::Result<T>::Fail(name + ": the stream holds an object of class '" + record.name() + "'");
  }
  T out;
  for (const Field<T>& f : Schema<T>::Fields()) {
    // Found by name, so the order in the file does not matter, and members in the file that the
    // table does not list are ignored.
    const Value* v = record.Find(f.name);
    if (!v) continue;  // a member the file lacks keeps its start value
    std::string expected;
    if (!Assign(out, f, *v, expected)) {
      return engine::Result<T>::Fail(name + ": member '" + f.name + "' holds " + Describe(*v) + ", expected " +
                                     expected);
    }
  }
  return out;
}

}  // namespace

const std::string& StartTickText() {
  // Built on the first call and shared afterwards. The date is a constant, so the conversion
  // result is used without a test.
  static const std::string text = engine::TicksToText(*engine::TicksFromDateTime({2017, 1, 1, 0, 0, 0, 0}));
  return text;
}

// The members of the five records are those of the backup record of the same names.
#define FW_COPY_SAVE_MEMBER(member, Type, start, save, ...) to.save = from.save;

LocalPlayerData LocalPlayerDataFrom(const FernwickPlayerData& from) {
  LocalPlayerData to;
  // Expands to one assignment per field of the group, which needs the variables to be called `to`
  // and `from`. A field added to the list is copied without a change here.
  FW_FIELDS_PLAYER(FW_COPY_SAVE_MEMBER)
  return to;
}

LocalShopData LocalShopDataFrom(const FernwickPlayerData& from) {
  LocalShopData to;
  FW_FIELDS_SHOP(FW_COPY_SAVE_MEMBER)
  return to;
}

LocalBasketData LocalBasketDataFrom(const FernwickPlayerData& from) {
  LocalBasketData to;
  FW_FIELDS_BASKET(FW_COPY_SAVE_MEMBER)
  return to;
}

LocalAdventureData LocalAdventureDataFrom(const FernwickPlayerData& from) {
  LocalAdventureData to;
  FW_FIELDS_ADVENTURE(FW_COPY_SAVE_MEMBER)
  return to;
}

LocalAdsData LocalAdsDataFrom(const FernwickPlayerData& from) {
  LocalAdsData to;
  FW_FIELDS_ADS(FW_COPY_SAVE_MEMBER)
  return to;
}

// The reverse of the five functions above. Each block names its source `from`, as the copy macro
// requires, and the braces keep the five names apart. A field of the backup record that is in none
// of the five groups would keep its start value.
FernwickPlayerData CombineLocalRecords(const LocalPlayerData& player, const LocalShopData& shop,
                                       const LocalBasketData& basket, const LocalAdventureData& adventure,
                                       const LocalAdsData& ads) {
  FernwickPlayerData to;
  {
    const auto& from = player;
    FW_FIELDS_PLAYER(FW_COPY_SAVE_MEMBER)
  }
  {
    const auto& from = shop;
    FW_FIELDS_SHOP(FW_COPY_SAVE_MEMBER)
  }
  {
    const auto& from = basket;
    FW_FIELDS_BASKET(FW_COPY_SAVE_MEMBER)
  }
  {
    const auto& from = adventure;
    FW_FIELDS_ADVENTURE(FW_COPY_SAVE_MEMBER)
  }
  {
    const auto& from = ads;
    FW_FIELDS_ADS(FW_COPY_SAVE_MEMBER)
  }
  return to;
}

#undef FW_COPY_SAVE_MEMBER

// Separate overloads, so the save queue's generic call picks one by the type of its record. Decode
// gets only bytes, so its caller has to name the type.
std::string Encode(const LocalPlayerData& r, const std::string& lib) { return EncodeRecord(r, lib); }
std::string Encode(const LocalShopData& r, const std::string& lib) { return EncodeRecord(r, lib); }
std::string Encode(const LocalBasketData& r, const std::string& lib) { return EncodeRecord(r, lib); }
std::string Encode(const LocalAdventureData& r, const std::string& lib) { return EncodeRecord(r, lib); }
std::string Encode(const LocalAdsData& r, const std::string& lib) { return EncodeRecord(r, lib); }
std::string Encode(const FernwickPlayerData& r, const std::string& lib) { return EncodeRecord(r, lib); }

template <class T>
engine::Result<T> Decode(std::string_view bytes) {
  return DecodeRecord<T>(bytes);
}

namespace {

template <class N>
std::string NumberText(N v) {
  char buf[64];
  // Writes the shortest text that reads back to the same value, whatever the locale: 0.5 gives
  // "0.5". It adds no terminating zero, so the string is cut at r.ptr. The buffer exceeds the
  // longest int64_t or double in this form.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

template <class T>
std::vector<std::pair<std::string, std::string>> MemberTexts(const T& record) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Field<T>& f : Schema<T>::Fields()) {
    // The lambdas for texts and books match their member types exactly; the generic one takes the
    // remaining fields, which are all numbers. An absent text and an empty one both come out as
    // "", so this output cannot be used to restore a record.
    std::string text = std::visit(Overloaded{
                                      [&](std::optional<std::string> T::*m) { return (record.*m).value_or(""); },
                                      [&](BookArray T::*m) {
                                        std::string book;
                                        // A comma goes before each flag except the first: the
                                        // flags 1, 0, 1 give "true,false,true", and an empty book
                                        // gives "".
                                        for (size_t i = 0; i < (record.*m).size(); ++i)
                                          book += std::string(i ? "," : "") + ((record.*m)[i] ? "true" : "false");
                                        return book;
                                      },
                                      [&](auto m) { return NumberText(record.*m); },
                                  },
                                  f.member);
    out.emplace_back(f.name, std::move(text));
  }
  return out;
}

// Gives other files the stored class name, since Schema is local to this one. The pointer is to a
// literal and stays valid for the whole run.
template <class T>
const char* RecordClassName() {
  return Schema<T>::kName;
}

// The bodies of these templates are only in this file, so a record type missing from the lists
// below compiles elsewhere but fails to link.
template engine::Result<LocalPlayerData> Decode<LocalPlayerData>(std::string_view);
template engine::Result<LocalShopData> Decode<LocalShopData>(std::string_view);
template engine::Result<LocalBasketData> Decode<LocalBasketData>(std::string_view);
template engine::Result<LocalAdventureData> Decode<LocalAdventureData>(std::string_view);
template engine::Result<LocalAdsData> Decode<LocalAdsData>(std::string_view);
template engine::Result<FernwickPlayerData> Decode<FernwickPlayerData>(std::string_view);

template std::vector<std::pair<std::string, std::string>> MemberTexts(const LocalPlayerData&);
template std::vector<std::pair<std::string, std::string>> MemberTexts(const LocalShopData&);
template std::vector<std::pair<std::string, std::string>> MemberTexts(const LocalBasketData&);
template std::vector<std::pair<std::string, std::string>> MemberTexts(const LocalAdventureData&);
template std::vector<std::pair<std::string, std::string>> MemberTexts(const LocalAdsData&);
template std::vector<std::pair<std::string, std::string>> MemberTexts(const FernwickPlayerData&);

template const char* RecordClassName<LocalPlayerData>();
template const char* RecordClassName<LocalShopData>();
template const char* RecordClassName<LocalBasketData>();
template const char* RecordClassName<LocalAdventureData>();
template const char* RecordClassName<LocalAdsData>();
template const char* RecordClassName<FernwickPlayerData>();

}  // namespace fw

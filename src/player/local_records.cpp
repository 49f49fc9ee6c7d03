#include "player/local_records.h"

#include <algorithm>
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

template <class T>
struct Field {
  const char* name;
  FieldMember<T> member;
};

template <class T>
struct Schema;

template <>
struct Schema<LocalPlayerData> {
  using T = LocalPlayerData;
  static constexpr const char* kName = "LocalPlayerData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"id", &T::id},       {"cs_code", &T::cs_code},       {"gold", &T::gold},
        {"leaf", &T::leaf},   {"platformId", &T::platformId}, {"nickname", &T::nickname},
    };
    return fields;
  }
};

template <>
struct Schema<LocalShopData> {
  using T = LocalShopData;
  static constexpr const char* kName = "LocalShopData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"makepuff", &T::makepuff},
        {"automerge", &T::automerge},
        {"treelevel", &T::treelevel},
        {"basketcap", &T::basketcap},
        {"poopspeed", &T::poopspeed},
        {"poopofftime", &T::poopofftime},
        {"heartprobability", &T::heartprobability},
        {"leafprobability", &T::leafprobability},
        {"reduceblockdamage", &T::reduceblockdamage},
        {"reduceplanedamage", &T::reduceplanedamage},
        {"reducebirddamage", &T::reducebirddamage},
        {"plusheart", &T::plusheart},
        {"deltaAutoMergeTime", &T::deltaAutoMergeTime},
    };
    return fields;
  }
};

template <>
struct Schema<LocalBasketData> {
  using T = LocalBasketData;
  static constexpr const char* kName = "LocalBasketData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"basketpuff_str", &T::basketpuff_str},
        {"highestpufflevel", &T::highestpufflevel},
    };
    return fields;
  }
};

template <>
struct Schema<LocalAdventureData> {
  using T = LocalAdventureData;
  static constexpr const char* kName = "LocalAdventureData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"highestdistance", &T::highestdistance},
        {"totalmadepuff", &T::totalmadepuff},
        {"treepuffcount", &T::treepuffcount},
        {"mybookinfo", &T::mybookinfo},
    };
    return fields;
  }
};

template <>
struct Schema<LocalAdsData> {
  using T = LocalAdsData;
  static constexpr const char* kName = "LocalAdsData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"freeAdCount", &T::freeAdCount},
        {"lastFreeFabricBoxTime", &T::lastFreeFabricBoxTime},
        {"lastFreePaperBoxTime", &T::lastFreePaperBoxTime},
        {"lastWatchAdTime", &T::lastWatchAdTime},
    };
    return fields;
  }
};

template <>
struct Schema<FernwickPlayerData> {
  using T = FernwickPlayerData;
  static constexpr const char* kName = "FernwickPlayerData";
  static const std::vector<Field<T>>& Fields() {
    static const std::vector<Field<T>> fields = {
        {"id", &T::id},
        {"cs_code", &T::cs_code},
        {"gold", &T::gold},
        {"leaf", &T::leaf},
        {"platformId", &T::platformId},
        {"nickname", &T::nickname},
        {"makepuff", &T::makepuff},
        {"automerge", &T::automerge},
        {"treelevel", &T::treelevel},
        {"basketcap", &T::basketcap},
        {"poopspeed", &T::poopspeed},
        {"poopofftime", &T::poopofftime},
        {"heartprobability", &T::heartprobability},
        {"leafprobability", &T::leafprobability},
        {"reduceblockdamage", &T::reduceblockdamage},
        {"reduceplanedamage", &T::reduceplanedamage},
        {"reducebirddamage", &T::reducebirddamage},
        {"plusheart", &T::plusheart},
        {"deltaAutoMergeTime", &T::deltaAutoMergeTime},
        {"basketpuff_str", &T::basketpuff_str},
        {"highestpufflevel", &T::highestpufflevel},
        {"highestdistance", &T::highestdistance},
        {"totalmadepuff", &T::totalmadepuff},
        {"treepuffcount", &T::treepuffcount},
        {"mybookinfo", &T::mybookinfo},
        {"freeAdCount", &T::freeAdCount},
        {"lastFreeFabricBoxTime", &T::lastFreeFabricBoxTime},
        {"lastFreePaperBoxTime", &T::lastFreePaperBoxTime},
        {"lastWatchAdTime", &T::lastWatchAdTime},
    };
    return fields;
  }
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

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
  return (std::string("AEIOU").find(kind[0]) != std::string::npos ? "an " : "a ") + kind;
}

// Sets a field from a member value; false when the value's type does not fit the field.
template <class T>
bool Assign(T& out, const Field<T>& f, const Value& v, std::string& expected) {
  return std::visit(
      Overloaded{
          [&](int32_t T::*m) {
            expected = "an Int32";
            if (auto x = v.AsInt32()) out.*m = *x;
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
            const size_t n = std::min(book.size(), a->items.size());
            for (size_t i = 0; i < n; ++i) book[i] = a->items[i].AsBoolean().value_or(false);
            return true;
          },
      },
      f.member);
}

template <class T>
engine::Result<T> DecodeRecord(std::string_view bytes) {
  const std::string name = Schema<T>::kName;
  auto root = nrbf::ReadRootClass(bytes);
  if (!root) return engine::Result<T>::Fail(name + ": " + root.error());
  const nrbf::ClassRecord& record = **root;
  if (record.name() != name) {
    return engine::Result<T>::Fail(name + ": the stream holds an object of class '" + record.name() + "'");
  }
  T out;
  for (const Field<T>& f : Schema<T>::Fields()) {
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
  static const std::string text = engine::TicksToText(*engine::TicksFromDateTime({2017, 1, 1, 0, 0, 0, 0}));
  return text;
}

LocalPlayerData LocalPlayerDataFrom(const FernwickPlayerData& d) {
  LocalPlayerData r;
  r.id = d.id;
  r.cs_code = d.cs_code;
  r.gold = d.gold;
  r.leaf = d.leaf;
  r.platformId = d.platformId;
  r.nickname = d.nickname;
  return r;
}

LocalShopData LocalShopDataFrom(const FernwickPlayerData& d) {
  LocalShopData r;
  r.makepuff = d.makepuff;
  r.automerge = d.automerge;
  r.treelevel = d.treelevel;
  r.basketcap = d.basketcap;
  r.poopspeed = d.poopspeed;
  r.poopofftime = d.poopofftime;
  r.heartprobability = d.heartprobability;
  r.leafprobability = d.leafprobability;
  r.reduceblockdamage = d.reduceblockdamage;
  r.reduceplanedamage = d.reduceplanedamage;
  r.reducebirddamage = d.reducebirddamage;
  r.plusheart = d.plusheart;
  r.deltaAutoMergeTime = d.deltaAutoMergeTime;
  return r;
}

LocalBasketData LocalBasketDataFrom(const FernwickPlayerData& d) {
  LocalBasketData r;
  r.basketpuff_str = d.basketpuff_str;
  r.highestpufflevel = d.highestpufflevel;
  return r;
}

LocalAdventureData LocalAdventureDataFrom(const FernwickPlayerData& d) {
  LocalAdventureData r;
  r.highestdistance = d.highestdistance;
  r.totalmadepuff = d.totalmadepuff;
  r.treepuffcount = d.treepuffcount;
  r.mybookinfo = d.mybookinfo;
  return r;
}

LocalAdsData LocalAdsDataFrom(const FernwickPlayerData& d) {
  LocalAdsData r;
  r.freeAdCount = d.freeAdCount;
  r.lastFreeFabricBoxTime = d.lastFreeFabricBoxTime;
  r.lastFreePaperBoxTime = d.lastFreePaperBoxTime;
  r.lastWatchAdTime = d.lastWatchAdTime;
  return r;
}

FernwickPlayerData CombineLocalRecords(const LocalPlayerData& p, const LocalShopData& s, const LocalBasketData& b,
                                       const LocalAdventureData& a, const LocalAdsData& ad) {
  FernwickPlayerData r;
  r.id = p.id;
  r.cs_code = p.cs_code;
  r.gold = p.gold;
  r.leaf = p.leaf;
  r.platformId = p.platformId;
  r.nickname = p.nickname;
  r.makepuff = s.makepuff;
  r.automerge = s.automerge;
  r.treelevel = s.treelevel;
  r.basketcap = s.basketcap;
  r.poopspeed = s.poopspeed;
  r.poopofftime = s.poopofftime;
  r.heartprobability = s.heartprobability;
  r.leafprobability = s.leafprobability;
  r.reduceblockdamage = s.reduceblockdamage;
  r.reduceplanedamage = s.reduceplanedamage;
  r.reducebirddamage = s.reducebirddamage;
  r.plusheart = s.plusheart;
  r.deltaAutoMergeTime = s.deltaAutoMergeTime;
  r.basketpuff_str = b.basketpuff_str;
  r.highestpufflevel = b.highestpufflevel;
  r.highestdistance = a.highestdistance;
  r.totalmadepuff = a.totalmadepuff;
  r.treepuffcount = a.treepuffcount;
  r.mybookinfo = a.mybookinfo;
  r.freeAdCount = ad.freeAdCount;
  r.lastFreeFabricBoxTime = ad.lastFreeFabricBoxTime;
  r.lastFreePaperBoxTime = ad.lastFreePaperBoxTime;
  r.lastWatchAdTime = ad.lastWatchAdTime;
  return r;
}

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

template <class T>
const char* RecordClassName() {
  return Schema<T>::kName;
}

template engine::Result<LocalPlayerData> Decode<LocalPlayerData>(std::string_view);
template engine::Result<LocalShopData> Decode<LocalShopData>(std::string_view);
template engine::Result<LocalBasketData> Decode<LocalBasketData>(std::string_view);
template engine::Result<LocalAdventureData> Decode<LocalAdventureData>(std::string_view);
template engine::Result<LocalAdsData> Decode<LocalAdsData>(std::string_view);
template engine::Result<FernwickPlayerData> Decode<FernwickPlayerData>(std::string_view);

template const char* RecordClassName<LocalPlayerData>();
template const char* RecordClassName<LocalShopData>();
template const char* RecordClassName<LocalBasketData>();
template const char* RecordClassName<LocalAdventureData>();
template const char* RecordClassName<LocalAdsData>();
template const char* RecordClassName<FernwickPlayerData>();

}  // namespace fw

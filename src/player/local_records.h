#pragma once
// The six save records: the five local save files (player, shop, basket, adventure, ads) and the
// combined backup record, each stored as one MS-NRBF stream with the class and member names that
// earlier installations (which wrote them with .NET's BinaryFormatter) used.
//
// Every member starts at the value a new player has, so a file that lacks a member reads as that
// start value. Decoding reads members by name: extra members are ignored, a member of another type
// (an Int64 where an Int32 belongs, say) makes the whole record unreadable.
//
// The book (`mybookinfo`) is a bool array of 80 entries. A stored array of another length is
// accepted: a shorter one sets its entries and leaves the rest false, a longer one gives its first
// 80 entries and the rest are dropped; a null array reads as an empty book.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "records/player_fields.h"

namespace fw {

// The library name written into every save stream: the script library of the earlier
// installations. Reading accepts any library name.
inline constexpr char kSaveLibraryName[] = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

inline constexpr size_t kBookEntries = 80;
using BookArray = std::array<bool, kBookEntries>;

// Decimal tick text of 1 January 2017 00:00 local time, the start value of the free-time stamps.
const std::string& StartTickText();

// The members of each record are the player record's fields of its group (player/player_fields.h),
// in the stored order, each at its start value.
#define FW_SAVE_MEMBER(member, Type, start, save, wire, accessor, column, codec, ...) \
  FW_FIELD_SAVE_TYPE(codec, Type) save = start;

struct LocalPlayerData {
  FW_FIELDS_PLAYER(FW_SAVE_MEMBER)
  bool operator==(const LocalPlayerData&) const = default;
};

struct LocalShopData {
  FW_FIELDS_SHOP(FW_SAVE_MEMBER)
  bool operator==(const LocalShopData&) const = default;
};

// `basketpuff_str` is the basket text; absent for an empty basket.
struct LocalBasketData {
  FW_FIELDS_BASKET(FW_SAVE_MEMBER)
  bool operator==(const LocalBasketData&) const = default;
};

struct LocalAdventureData {
  FW_FIELDS_ADVENTURE(FW_SAVE_MEMBER)
  bool operator==(const LocalAdventureData&) const = default;
};

struct LocalAdsData {
  FW_FIELDS_ADS(FW_SAVE_MEMBER)
  bool operator==(const LocalAdsData&) const = default;
};

// The backup record: the members of the five local records, in the order player, shop, basket,
// adventure, ads.
struct FernwickPlayerData {
  FW_FIELDS_ALL(FW_SAVE_MEMBER)
  bool operator==(const FernwickPlayerData&) const = default;
};

#undef FW_SAVE_MEMBER

// The five local records taken from the backup record.
LocalPlayerData LocalPlayerDataFrom(const FernwickPlayerData& data);
LocalShopData LocalShopDataFrom(const FernwickPlayerData& data);
LocalBasketData LocalBasketDataFrom(const FernwickPlayerData& data);
LocalAdventureData LocalAdventureDataFrom(const FernwickPlayerData& data);
LocalAdsData LocalAdsDataFrom(const FernwickPlayerData& data);
// The backup record made of the five local records.
FernwickPlayerData CombineLocalRecords(const LocalPlayerData& player, const LocalShopData& shop,
                                       const LocalBasketData& basket, const LocalAdventureData& adventure,
                                       const LocalAdsData& ads);

// One record as a whole MS-NRBF stream, laid out as BinaryFormatter lays it out.
std::string Encode(const LocalPlayerData& record, const std::string& libraryName = kSaveLibraryName);
std::string Encode(const LocalShopData& record, const std::string& libraryName = kSaveLibraryName);
std::string Encode(const LocalBasketData& record, const std::string& libraryName = kSaveLibraryName);
std::string Encode(const LocalAdventureData& record, const std::string& libraryName = kSaveLibraryName);
std::string Encode(const LocalAdsData& record, const std::string& libraryName = kSaveLibraryName);
std::string Encode(const FernwickPlayerData& record, const std::string& libraryName = kSaveLibraryName);

// One record from an MS-NRBF stream whose root object is a class of the record's name; any
// library name. Defined for the six record types above.
template <class T>
engine::Result<T> Decode(std::string_view bytes);

// The members of a record by their stored names, in stream order, each as text: whole numbers in
// decimal, floats in shortest round-trip form, a string as it stands (null: empty), the book as its
// 80 entries "true"/"false" joined with ",". Defined for the six record types above.
template <class T>
std::vector<std::pair<std::string, std::string>> MemberTexts(const T& record);

// The class name a record type is stored under ("LocalPlayerData", ...).
template <class T>
const char* RecordClassName();

}  // namespace fw

// The six save records: member layout, round trips, start values for missing members, type checks.
#include "player/local_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "nrbf_test_stream.h"
#include "player/nrbf/nrbf_reader.h"
#include "player/nrbf/nrbf_writer.h"

namespace fw {
namespace {

using nrbf::BinaryType;
using nrbf::ClassStreamWriter;
using nrbf::MemberType;
using nrbf::PrimitiveType;
using nrbf::test::StreamBytes;

const MemberType kI32 = MemberType::Primitive(PrimitiveType::Int32);
const MemberType kI64 = MemberType::Primitive(PrimitiveType::Int64);
const MemberType kF32 = MemberType::Primitive(PrimitiveType::Single);
const MemberType kF64 = MemberType::Primitive(PrimitiveType::Double);
const MemberType kStr = MemberType::String();
// The book is declared as an array of Boolean primitives, so any other element type in this
// position fails the layout comparison.
const MemberType kBook = MemberType::PrimitiveArray(PrimitiveType::Boolean);

using Layout = std::vector<std::pair<std::string, MemberType>>;

// The layout tables list member names and types in stored order. ExpectLayout compares them index
// by index, so swapping two rows fails the test even when both members have the same type.
const Layout kPlayerLayout = {{"id", kI64},   {"cs_code", kStr},    {"gold", kI64},
                              {"leaf", kI64}, {"platformId", kStr}, {"nickname", kStr}};
const Layout kShopLayout = {{"makepuff", kI32},          {"automerge", kI32},         {"treelevel", kI32},
                            {"basketcap", kI32},         {"poopspeed", kI32},         {"poopofftime", kI32},
                            {"heartprobability", kI32},  {"leafprobability", kI32},   {"reduceblockdamage", kI32},
                            {"reduceplanedamage", kI32}, {"reducebirddamage", kI32},  {"plusheart", kI32},
                            {"deltaAutoMergeTime", kF32}};
const Layout kBasketLayout = {{"basketpuff_str", kStr}, {"highestpufflevel", kI32}};
const Layout kAdventureLayout = {
    {"highestdistance", kF64}, {"totalmadepuff", kI64}, {"treepuffcount", kI32}, {"mybookinfo", kBook}};
const Layout kAdsLayout = {{"freeAdCount", kI32},
                           {"lastFreeFabricBoxTime", kStr},
                           {"lastFreePaperBoxTime", kStr},
                           {"lastWatchAdTime", kStr}};

// Joins the five group tables in the order player, shop, basket, adventure, ads, because the
// backup record stores the groups back to back. The sizes add up as 6 + 13 + 2 + 4 + 4 = 29, the
// count checked in the layout test.
Layout FernwickLayout() {
  Layout all;
  for (const Layout* l : {&kPlayerLayout, &kShopLayout, &kBasketLayout, &kAdventureLayout, &kAdsLayout}) {
    all.insert(all.end(), l->begin(), l->end());
  }
  return all;
}

// Sets each index that mod divides, so Pattern(3) is true at 0, 3, 6 and so on, and index 0 is
// always true. mod must not be zero, since it is the divisor.
BookArray Pattern(int mod) {
  BookArray b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = (i % mod) == 0;
  return b;
}

// Builds a backup whose values differ within each group, so a member copied or read from the wrong
// place in its group changes the result. Tests that spell out expected local records repeat these
// literals and must be changed together with them.
FernwickPlayerData SampleBackup() {
  FernwickPlayerData d;
  d.id = 9001;
  d.cs_code = "CS-7";
  d.gold = 123456789012345;
  d.leaf = 77;
  d.platformId = "g1234";
  // Non-ASCII text takes more bytes than characters, so a length counted in characters would break
  // the round trip.
  d.nickname = "푸프";
  d.makepuff = 2;
  d.automerge = 3;
  d.treelevel = 4;
  d.basketcap = 5;
  d.poopspeed = 6;
  d.poopofftime = 7;
  d.heartprobability = 8;
  d.leafprobability = 9;
  d.reduceblockdamage = 10;
  d.reduceplanedamage = 11;
  d.reducebirddamage = 12;
  d.plusheart = 13;
  // 42.25 has an exact binary form, so the float survives encoding without rounding and can be
  // compared with ==.
  d.deltaAutoMergeTime = 42.25f;
  d.basketpuff_str = "3,WORKING,0:5,RECOVER,12.5:";
  d.highestpufflevel = 14;
  d.highestdistance = 1234.5;
  d.totalmadepuff = 555;
  d.treepuffcount = 2;
  d.mybookinfo = Pattern(3);
  d.freeAdCount = 4;
  d.lastFreeFabricBoxTime = "636500000000000000";
  // An empty text sits next to a null one on purpose: the two are different values and decoding
  // must not turn one into the other.
  d.lastFreePaperBoxTime = "";
  d.lastWatchAdTime = std::nullopt;
  return d;
}

// Encodes the record and reads it back with the general reader instead of Decode, so the check
// sees the names and types really stored rather than what Decode accepts. A failed ASSERT leaves
// only this helper, and the caller goes on with the next record.
template <class T>
void ExpectLayout(const T& record, const Layout& layout) {
  auto cls = nrbf::ReadRootClass(Encode(record));
  ASSERT_TRUE(cls.ok()) << cls.error();
  EXPECT_EQ((*cls)->name(), RecordClassName<T>());
  EXPECT_EQ((*cls)->info->libraryName, kSaveLibraryName);
  // The counts must agree before the loop, which uses the layout's size to index the members of
  // the stream.
  ASSERT_EQ((*cls)->memberCount(), layout.size()) << RecordClassName<T>();
  for (size_t i = 0; i < layout.size(); ++i) {
    EXPECT_EQ((*cls)->memberName(i), layout[i].first) << RecordClassName<T>() << " member " << i;
    // memberType gives a null pointer for a class stored without member types, so it is checked
    // before it is dereferenced.
    ASSERT_TRUE((*cls)->memberType(i));
    EXPECT_EQ(*(*cls)->memberType(i), layout[i].second) << layout[i].first;
  }
}

// Default records are enough here because only declarations are compared. basketpuff_str starts as
// null, yet its member must still be declared as a String.
TEST(LocalRecords, MembersAreStoredInOrderWithTheirTypes) {
  ExpectLayout(LocalPlayerData{}, kPlayerLayout);
  ExpectLayout(LocalShopData{}, kShopLayout);
  ExpectLayout(LocalBasketData{}, kBasketLayout);
  ExpectLayout(LocalAdventureData{}, kAdventureLayout);
  ExpectLayout(LocalAdsData{}, kAdsLayout);
  ExpectLayout(FernwickPlayerData{}, FernwickLayout());
  EXPECT_EQ(FernwickLayout().size(), 29u);
}

// The start values are written as literals, so a change to StartTickText or to a default shows up
// here instead of moving both sides of the comparison together.
TEST(LocalRecords, StartValues) {
  EXPECT_EQ(StartTickText(), "636188256000000000");
  const LocalAdsData ads;
  EXPECT_EQ(ads.lastFreeFabricBoxTime, "636188256000000000");
  EXPECT_EQ(ads.lastFreePaperBoxTime, "636188256000000000");
  EXPECT_EQ(ads.lastWatchAdTime, "636188256000000000");
  const LocalShopData shop;
  EXPECT_EQ(shop.makepuff, 1);
  EXPECT_EQ(shop.plusheart, 1);
  EXPECT_EQ(LocalAdventureData{}.treepuffcount, 3);
  EXPECT_EQ(LocalBasketData{}.highestpufflevel, 1);
  EXPECT_FALSE(LocalBasketData{}.basketpuff_str.has_value());
}

// Encodes and decodes twice: once with the default library name and once with an unrelated one.
// The second pass fails if decoding ever starts to depend on the library, while the class name is
// still checked, as the wrong-class test shows.
template <class T>
void ExpectRoundTrip(const T& record) {
  auto back = Decode<T>(Encode(record));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(*back == record) << RecordClassName<T>();
  // Any library name reads back the same.
  auto other = Decode<T>(Encode(record, "SomethingElse, Version=3.1.4.1, Culture=neutral, PublicKeyToken=null"));
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_TRUE(*other == record);
}

// Runs a default, a typical and an extreme backup through the round trip, each as a whole and
// again split into its five local records.
TEST(LocalRecords, EveryRecordRoundTrips) {
  const FernwickPlayerData sample = SampleBackup();
  FernwickPlayerData extreme;
  extreme.id = std::numeric_limits<int64_t>::min();
  extreme.gold = std::numeric_limits<int64_t>::max();
  extreme.leaf = -1;
  // This record mixes empty texts with the null times below, so both forms have to survive in one
  // stream.
  extreme.cs_code = "";
  extreme.platformId = "";
  // The text is 5000 + 4 = 5004 bytes, as the plant character takes four bytes in UTF-8. Its
  // length needs two seven-bit groups: 5004 = 39 * 128 + 12, giving the prefix 8c 27.
  extreme.nickname = std::string(5000, 'n') + "🌱";
  extreme.makepuff = std::numeric_limits<int32_t>::min();
  extreme.plusheart = std::numeric_limits<int32_t>::max();
  extreme.deltaAutoMergeTime = std::numeric_limits<float>::max();
  // For floating-point types lowest() is the most negative finite value, whereas min() would be
  // the smallest positive normal one.
  extreme.highestdistance = std::numeric_limits<double>::lowest();
  extreme.totalmadepuff = std::numeric_limits<int64_t>::max();
  extreme.mybookinfo.fill(true);
  extreme.lastFreeFabricBoxTime = std::nullopt;
  extreme.lastFreePaperBoxTime = std::nullopt;
  extreme.lastWatchAdTime = "";

  for (const FernwickPlayerData& d : {FernwickPlayerData{}, sample, extreme}) {
    ExpectRoundTrip(d);
    ExpectRoundTrip(LocalPlayerDataFrom(d));
    ExpectRoundTrip(LocalShopDataFrom(d));
    ExpectRoundTrip(LocalBasketDataFrom(d));
    ExpectRoundTrip(LocalAdventureDataFrom(d));
    ExpectRoundTrip(LocalAdsDataFrom(d));
  }
}

// The expected records are filled by position. The shop values run from 2 to 13 in member order,
// so any two swapped members show up as a mismatch.
TEST(LocalRecords, LocalRecordsTakeTheirGroupFromTheBackup) {
  const FernwickPlayerData d = SampleBackup();
  EXPECT_EQ(LocalPlayerDataFrom(d), (LocalPlayerData{9001, "CS-7", 123456789012345, 77, "g1234", "푸프"}));
  EXPECT_EQ(LocalShopDataFrom(d), (LocalShopData{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 42.25f}));
  EXPECT_EQ(LocalBasketDataFrom(d), (LocalBasketData{"3,WORKING,0:5,RECOVER,12.5:", 14}));
  EXPECT_EQ(LocalAdventureDataFrom(d), (LocalAdventureData{1234.5, 555, 2, Pattern(3)}));
  EXPECT_EQ(LocalAdsDataFrom(d), (LocalAdsData{4, "636500000000000000", "", std::nullopt}));
}

// Members are looked up by name: known ones are taken, unknown ones are passed over and absent
// ones keep the default record's value.
TEST(LocalRecords, MissingMembersKeepStartValuesAndExtraMembersAreIgnored) {
  ClassStreamWriter w("LocalShopData", kSaveLibraryName);
  // The known members are out of order with an unknown text between them, so reading by position
  // would put values in the wrong fields.
  w.AddInt32("plusheart", 9).AddString("comment", "added later").AddInt32("makepuff", 4);
  w.AddDouble("unused", 1.0);
  auto shop = Decode<LocalShopData>(w.Finish());
  ASSERT_TRUE(shop.ok()) << shop.error();
  LocalShopData want;
  want.plusheart = 9;
  want.makepuff = 4;
  EXPECT_EQ(*shop, want);

  ClassStreamWriter ads("LocalAdsData", kSaveLibraryName);
  ads.AddInt32("freeAdCount", 3);
  auto a = Decode<LocalAdsData>(ads.Finish());
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->freeAdCount, 3);
  // An absent text gets the start value and not null. A null that is present in the stream would
  // be kept as null.
  EXPECT_EQ(a->lastWatchAdTime, StartTickText());

  // A class with no members at all is still a valid backup and decodes to the defaults, even with
  // a different library name.
  ClassStreamWriter none("FernwickPlayerData", "x");
  auto f = Decode<FernwickPlayerData>(none.Finish());
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(*f, FernwickPlayerData{});
}

TEST(LocalRecords, MembersInAnotherOrderAreReadByName) {
  ClassStreamWriter w("LocalPlayerData", kSaveLibraryName);
  // The null cs_code is stored explicitly, so the result must hold null there.
  w.AddString("nickname", "nick").AddInt64("leaf", 5).AddString("cs_code", std::nullopt).AddInt64("id", 12);
  w.AddString("platformId", "p").AddInt64("gold", 99);
  auto p = Decode<LocalPlayerData>(w.Finish());
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(*p, (LocalPlayerData{12, std::nullopt, 99, 5, "p", "nick"}));
}

// BookArray has a fixed size while the stored array may have any length. Decoding fills from the
// front, leaves the rest false and drops the surplus.
TEST(LocalRecords, BookArraysOfOtherLengthsAndForms) {
  struct Case {
    const char* name;
    std::string bytes;
    BookArray want;
  };
  // Wraps the bits in a complete adventure record. Each bool becomes a Value because
  // std::vector<bool> packs its items and offers no plain bool storage.
  const auto withBook = [](const std::vector<bool>& items) {
    std::vector<nrbf::Value> values;
    for (bool b : items) values.push_back(nrbf::Value::Boolean(b));
    ClassStreamWriter w("LocalAdventureData", kSaveLibraryName);
    w.AddInt32("treepuffcount", 3).AddPrimitiveArray("mybookinfo", PrimitiveType::Boolean, values);
    return w.Finish();
  };
  std::vector<bool> shortBook(10, true);
  std::vector<bool> longBook(100, false);
  // True at each even index up to 98, which is why the expected result after cutting is
  // Pattern(2).
  for (size_t i = 0; i < longBook.size(); i += 2) longBook[i] = true;
  BookArray firstTen{};
  for (size_t i = 0; i < 10; ++i) firstTen[i] = true;

  const Layout layout = {{"mybookinfo", kBook}};
  // The member is declared as a Boolean array but a null record takes its place. It must read as
  // an all-false book, the same as an empty array.
  const std::string nullBook =
      StreamBytes().Header().Library(2, "L").ClassWithTypes(1, "LocalAdventureData", layout, 2).Null().End().str();
  std::vector<bool> pattern(80);
  for (size_t i = 0; i < 80; ++i) pattern[i] = i % 3 == 0;
  // The member holds a reference to object 3, and the array follows the class in the general
  // BinaryArray form. Its 80 items follow the same rule as Pattern(3).
  const std::string binaryArray = StreamBytes()
                                      .Header()
                                      .Library(2, "L")
                                      .ClassWithTypes(1, "LocalAdventureData", layout, 2)
                                      .Ref(3)
                                      .BinaryBoolArray(3, pattern)
                                      .End()
                                      .str();

  const Case cases[] = {
      {"shorter", withBook(shortBook), firstTen},
      {"longer", withBook(longBook), Pattern(2)},
      {"empty", withBook({}), BookArray{}},
      {"null", nullBook, BookArray{}},
      {"binary array form", binaryArray, Pattern(3)},
  };
  for (const Case& c : cases) {
    auto adv = Decode<LocalAdventureData>(c.bytes);
    ASSERT_TRUE(adv.ok()) << c.name << ": " << adv.error();
    EXPECT_EQ(adv->mybookinfo, c.want) << c.name;
  }
}

TEST(LocalRecords, SharedTextsAndTypedPrimitivesFromOtherWriters) {
  // Without declared member types the Int32 carries its own type tag. The text is written once as
  // object 2 and referenced twice, so all three times must come out equal.
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(5, "Assembly-CSharp")
                                .ClassWithoutTypes(1, "LocalAdsData",
                                                   {"freeAdCount", "lastFreeFabricBoxTime", "lastFreePaperBoxTime",
                                                    "lastWatchAdTime"},
                                                   5)
                                .Typed(nrbf::Value::Int32(8))
                                .String(2, "636188256000000000")
                                .Ref(2)
                                .Ref(2)
                                .End()
                                .str();
  auto ads = Decode<LocalAdsData>(bytes);
  ASSERT_TRUE(ads.ok()) << ads.error();
  EXPECT_EQ(*ads, (LocalAdsData{8, "636188256000000000", "636188256000000000", "636188256000000000"}));
}

TEST(LocalRecords, WrongClassOrMemberTypeIsAnError) {
  // Builds a shop record holding only what the callback adds. Missing members are no error, so a
  // failure can only come from the one that was added.
  const auto shopWith = [](auto add) {
    ClassStreamWriter w("LocalShopData", kSaveLibraryName);
    add(w);
    return w.Finish();
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // A null for a numeric member is an error and does not fall back to the start value; only
  // absence does that.
  const Case cases[] = {
      {"other class", Encode(LocalPlayerData{}), "class 'LocalPlayerData'"},
      {"Int64 level", shopWith([](ClassStreamWriter& w) { w.AddInt64("makepuff", 1); }),
       "member 'makepuff' holds an Int64, expected an Int32"},
      {"Double time", shopWith([](ClassStreamWriter& w) { w.AddDouble("deltaAutoMergeTime", 1); }),
       "expected a Single"},
      {"text level", shopWith([](ClassStreamWriter& w) { w.AddString("treelevel", "3"); }), "holds a String"},
      {"null level", shopWith([](ClassStreamWriter& w) { w.AddString("treelevel", std::nullopt); }), "holds null"},
      {"not a stream", "garbage", "LocalShopData: unreadable MS-NRBF stream"},
  };
  for (const Case& c : cases) {
    auto r = Decode<LocalShopData>(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
  }

  // The element type is checked as well as the array form, so an Int32 array is refused and its
  // items are not converted to bool.
  ClassStreamWriter intBook("LocalAdventureData", kSaveLibraryName);
  intBook.AddPrimitiveArray("mybookinfo", PrimitiveType::Int32, {nrbf::Value::Int32(1)});
  auto adv = Decode<LocalAdventureData>(intBook.Finish());
  ASSERT_FALSE(adv.ok());
  EXPECT_NE(adv.error().find("an array of Int32, expected an array of Boolean"), std::string::npos) << adv.error();

  ClassStreamWriter numberText("LocalPlayerData", kSaveLibraryName);
  numberText.AddInt32("nickname", 5);
  auto player = Decode<LocalPlayerData>(numberText.Finish());
  ASSERT_FALSE(player.ok());
  EXPECT_NE(player.error().find("'nickname' holds an Int32, expected a String or null"), std::string::npos)
      << player.error();
}

TEST(LocalRecords, EveryTruncationIsAnError) {
  const std::string full = Encode(SampleBackup());
  // n stops one short of the full size, so each proper prefix is tried, from empty to just the
  // last byte missing. The last one fails too because the stream must end with its closing record.
  for (size_t n = 0; n < full.size(); ++n) {
    auto r = Decode<FernwickPlayerData>(std::string_view(full).substr(0, n));
    ASSERT_FALSE(r.ok()) << "accepted a backup cut at byte " << n;
  }
}

}  // namespace
}  // namespace fw

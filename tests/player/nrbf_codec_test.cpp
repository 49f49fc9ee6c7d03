// The MS-NRBF writer and reader: exact layout, the layouts other writers produce, and broken streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "nrbf_test_stream.h"
#include "player/nrbf/nrbf_reader.h"
#include "player/nrbf/nrbf_writer.h"

namespace fw::nrbf {
namespace {

using test::ClassType;
using test::FromHex;
using test::ObjectType;
using test::StreamBytes;

// This must match the library name inside kMonoSampleHex byte for byte, since the writer test
// compares whole streams.
constexpr char kLib[] = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Reads a stream that is expected to be valid. A function that returns a value cannot use ASSERT,
// so a failure is recorded with EXPECT and null is returned; callers must check the pointer before
// using it.
std::shared_ptr<const ClassRecord> ReadOk(const std::string& bytes) {
  auto r = ReadRootClass(bytes);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? *r : nullptr;
}

// Gives a different marker for a missing member, a null and a value of another kind, so a failed
// comparison tells which of them occurred without dereferencing a null pointer.
std::string StringOf(const ClassRecord& c, const char* member) {
  const Value* v = c.Find(member);
  if (!v) return "<missing>";
  if (v->IsNull()) return "<null>";
  const std::string* s = v->AsString();
  return s ? *s : "<not a string>";
}

// Written by mono's BinaryFormatter for
//   [Serializable] class Sample { int i; string s; string n; string e1; bool[] b; string e2; long l;
//                                 float f; double d; string t; }
// with i = -2, s = "abc", n = null, e1 = e2 = "", b = {true, false, true}, l = long.MinValue,
// f = 2.5f, d = -0.125, t = "푸프", in an assembly named Assembly-CSharp.
constexpr char kMonoSampleHex[] =
    "0001000000ffffffff01000000000000000c0200000046417373656d626c792d4353686172702c2056657273696f6e3d"
    "302e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6e756c6c050100"
    "00000653616d706c650a00000001690173016e0265310162026532016c016601640174000101010701000000010801090b"
    "0602000000feffffff0603000000036162630a0604000000000905000000090400000000000000000000800000204000"
    "0000000000c0bf060700000006ed91b8ed94840f0500000003000000010100010b";

// Adds the members of the mono sample in the same order with the same values. The order matters
// beyond the names: object ids are handed out as objects are added, so moving a line changes ids
// later in the stream.
ClassStreamWriter SampleWriter() {
  ClassStreamWriter w("Sample", kLib);
  const bool b[] = {true, false, true};
  w.AddInt32("i", -2)
      .AddString("s", "abc")
      .AddString("n", std::nullopt)
      .AddString("e1", "")
      .AddBoolArray("b", b)
      .AddString("e2", "")
      .AddInt64("l", std::numeric_limits<int64_t>::min())
      .AddSingle("f", 2.5f)
      .AddDouble("d", -0.125)
      .AddString("t", "\xED\x91\xB8\xED\x94\x84");
  return w;
}

// In the sample s is object 3, e1 is 4 and the array is 5. The second empty text is only a
// reference to 4, yet t is object 7, so id 6 goes unused and the writer has to reproduce that gap.
// The array itself comes after all member values, with a reference to 5 in its member position.
TEST(NrbfWriter, WritesExactlyWhatBinaryFormatterWrites) {
  EXPECT_EQ(SampleWriter().Finish(), FromHex(kMonoSampleHex));
}

// Ids 1 and 2 belong to the root and the library, so the first text gets 3. The repeated empty
// text s2 leaves no gap, as "x" takes 4, but s3 does: "y" takes 6 and no object carries 5.
// Numbering only the objects actually written would give "y" the id 5.
TEST(NrbfWriter, EmptyTextsShareOneObjectAndAdvanceTheIdCounterLikeBinaryFormatter) {
  // Mono writes {"", null, "", "x", "", "y"} as: string 3, null, ref 3, string 4, ref 3, string 6.
  ClassStreamWriter w("F", kLib);
  w.AddString("s1", "").AddString("n", std::nullopt).AddString("s2", "").AddString("t", "x").AddString("s3", "").AddString("u", "y");
  const std::string out = w.Finish();
  // Only the values and the end record are built by hand; the header and class metadata before
  // them are covered by the exact comparison above.
  const std::string values = StreamBytes()
                                 .String(3, "")
                                 .Null()
                                 .Ref(3)
                                 .String(4, "x")
                                 .Ref(3)
                                 .String(6, "y")
                                 .End()
                                 .str();
  // The sizes are unsigned, so a shorter output would wrap the start position below. The check
  // stops the test before that.
  ASSERT_GE(out.size(), values.size());
  EXPECT_EQ(out.substr(out.size() - values.size()), values);
}

// Each prefix byte carries seven bits of the length, lowest group first, with the high bit set
// while more follow. For 300 = 2 * 128 + 44 the bytes are 2c with the high bit, so ac, then 02.
// The cases sit on both sides of the points where a further byte is needed: 127 and 128, 16383 and
// 16384.
TEST(NrbfWriter, LengthPrefixUsesSevenBitGroups) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, FromHex("00")},          {1, FromHex("01")},          {127, FromHex("7f")},
      {128, FromHex("80 01")},     {300, FromHex("ac 02")},     {16383, FromHex("ff 7f")},
      {16384, FromHex("80 80 01")}, {1u << 20, FromHex("80 80 40")},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendLengthPrefixedString(out, std::string(c.length, 'a'));
    EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.length;
    // Together with the prefix check this proves that nothing stands between the prefix and the
    // text, or after it.
    EXPECT_EQ(out.size(), c.prefix.size() + c.length) << c.length;

    // The same lengths go through the full writer and reader. The largest, 1 << 20, is the longest
    // string the reader takes by default; one byte more is an error in the malformed-stream table.
    ClassStreamWriter w("C", kLib);
    w.AddString("s", std::string(c.length, 'q'));
    auto cls = ReadOk(w.Finish());
    ASSERT_TRUE(cls);
    EXPECT_EQ(StringOf(*cls, "s"), std::string(c.length, 'q'));
  }
}

// Reads bytes that did not come from this writer, so a mistake shared by the writer and the reader
// cannot cancel out.
TEST(NrbfReader, ReadsBinaryFormattersSample) {
  auto cls = ReadOk(FromHex(kMonoSampleHex));
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->name(), "Sample");
  EXPECT_EQ(cls->info->libraryName, kLib);
  EXPECT_EQ(cls->Find("i")->AsInt32(), -2);
  EXPECT_EQ(StringOf(*cls, "s"), "abc");
  EXPECT_TRUE(cls->Find("n")->IsNull());
  EXPECT_EQ(StringOf(*cls, "e1"), "");
  // e2 is stored as a reference to the object of e1, so this also checks that a reference resolves
  // to its text.
  EXPECT_EQ(StringOf(*cls, "e2"), "");
  EXPECT_EQ(cls->Find("l")->AsInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(cls->Find("f")->AsSingle(), 2.5f);
  EXPECT_EQ(cls->Find("d")->AsDouble(), -0.125);
  EXPECT_EQ(StringOf(*cls, "t"), "\xED\x91\xB8\xED\x94\x84");
  // The member position holds only a reference; the array record follows the class, and the reader
  // must connect the two before returning.
  const ArrayRecord* b = cls->Find("b")->AsArray();
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->IsPrimitiveOf(PrimitiveType::Boolean));
  ASSERT_EQ(b->items.size(), 3u);
  EXPECT_EQ(b->items[0].AsBoolean(), true);
  EXPECT_EQ(b->items[1].AsBoolean(), false);
  EXPECT_EQ(b->items[2].AsBoolean(), true);
  // Declared member types come through.
  ASSERT_TRUE(cls->memberType(4));
  EXPECT_EQ(*cls->memberType(4), MemberType::PrimitiveArray(PrimitiveType::Boolean));
  EXPECT_EQ(*cls->memberType(1), MemberType::String());
}

TEST(NrbfCodec, EveryPrimitiveKindRoundTrips) {
  // The values sit at the edges of their types. The three chars take one, two and three bytes in
  // UTF-8. In the last value the added bit lies above the whole tick count, so the OR keeps both
  // parts intact.
  const std::vector<Value> values = {
      Value::Boolean(true),
      Value::Boolean(false),
      Value::Byte(0xFE),
      Value::SByte(-128),
      Value::FromChar(U'A'),
      Value::FromChar(U'\u00E9'),
      Value::FromChar(U'\uD478'),
      Value::Int16(-32768),
      Value::UInt16(65535),
      Value::Int32(std::numeric_limits<int32_t>::min()),
      Value::UInt32(0xFFFFFFFFu),
      Value::Int64(std::numeric_limits<int64_t>::max()),
      Value::UInt64(0xFFFFFFFFFFFFFFFFull),
      Value::Single(std::numeric_limits<float>::max()),
      Value::Single(std::numeric_limits<float>::denorm_min()),
      Value::Double(std::numeric_limits<double>::lowest()),
      Value::Double(-std::numeric_limits<double>::infinity()),
      Value::FromDecimal("-79228162514264337593543950335"),
      Value::FromTimeSpan(-1234567890123),
      Value::FromDateTime(0x4000000000000000ull | 636188256000000000ull),
  };
  ClassStreamWriter w("AllKinds", kLib);
  // Members are named m0, m1 and so on, and are later read by index, so the position in the list
  // is also the member index.
  for (size_t i = 0; i < values.size(); ++i) w.AddPrimitive(std::string("m").append(std::to_string(i)), values[i]);
  auto cls = ReadOk(w.Finish());
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->memberCount(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& got = cls->values[i];
    const Value& want = values[i];
    // Kinds are compared before bytes because different kinds can encode alike: a true Boolean and
    // a Byte of 1 are both the single byte 01.
    ASSERT_EQ(got.kind(), want.kind()) << i;
    // Encoding both values again gives one comparison that serves all kinds and looks at the exact
    // bits, so a rounded float or a lost flag is noticed.
    std::string a, b;
    AppendPrimitive(a, got);
    AppendPrimitive(b, want);
    EXPECT_EQ(a, b) << "member " << i << " (" << KindName(want.kind()) << ")";
  }
  // Both sides of the byte comparison pass through the same encoder, so two values are also
  // checked in decoded form. Index 6 is the three-byte char and 17 the decimal; adding values
  // before them shifts these numbers.
  EXPECT_EQ(*cls->values[6].AsChar(), U'\uD478');
  EXPECT_EQ(*cls->values[17].AsDecimalText(), "-79228162514264337593543950335");
}

TEST(NrbfCodec, PrimitiveArraysOfOtherKindsRoundTrip) {
  ClassStreamWriter w("Arrays", kLib);
  w.AddPrimitiveArray("ints", PrimitiveType::Int32, {Value::Int32(1), Value::Int32(-7)});
  // Chars vary in width, here one byte and two, so the reader has to decode item by item and
  // cannot work out the array's byte size from its length.
  w.AddPrimitiveArray("chars", PrimitiveType::Char, {Value::FromChar(U'x'), Value::FromChar(U'\u00FC')});
  w.AddPrimitiveArray("empty", PrimitiveType::Double, {});
  auto cls = ReadOk(w.Finish());
  ASSERT_TRUE(cls);
  const ArrayRecord* ints = cls->Find("ints")->AsArray();
  ASSERT_TRUE(ints && ints->IsPrimitiveOf(PrimitiveType::Int32));
  ASSERT_EQ(ints->items.size(), 2u);
  EXPECT_EQ(ints->items[1].AsInt32(), -7);
  const ArrayRecord* chars = cls->Find("chars")->AsArray();
  ASSERT_TRUE(chars && chars->items.size() == 2);
  EXPECT_EQ(chars->items[1].AsChar(), U'\u00FC');
  const ArrayRecord* empty = cls->Find("empty")->AsArray();
  // An array without items must come back as an array object and not as null.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
}

// ---- layouts other writers produce

const std::vector<std::pair<std::string, MemberType>> kTwoStrings = {{"a", MemberType::String()},
                                                                     {"b", MemberType::String()}};

TEST(NrbfReaderLayouts, StringWrittenOnceAndReferencedLater) {
  const std::string bytes =
      StreamBytes().Header().Library(2, kLib).ClassWithTypes(1, "C", kTwoStrings, 2).String(3, "twin").Ref(3).End().str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_EQ(StringOf(*cls, "a"), "twin");
  EXPECT_EQ(StringOf(*cls, "b"), "twin");
}

// The class is read before any of the objects its members refer to, so the reader has to remember
// ids 9 and 5 and fill them in once the later records are known. The order of the later records
// differs from the order of the members.
TEST(NrbfReaderLayouts, ForwardReferencesToLaterStringsAndArrays) {
  const std::vector<std::pair<std::string, MemberType>> members = {
      {"s", MemberType::String()},
      {"book", MemberType::PrimitiveArray(PrimitiveType::Boolean)},
      {"again", MemberType::PrimitiveArray(PrimitiveType::Boolean)}};
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "C", members, 2)
                                .Ref(9)
                                .Ref(5)
                                .Ref(5)
                                .BoolArray(5, {false, true})
                                .String(9, "later")
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_EQ(StringOf(*cls, "s"), "later");
  const ArrayRecord* book = cls->Find("book")->AsArray();
  ASSERT_TRUE(book);
  ASSERT_EQ(book->items.size(), 2u);
  EXPECT_EQ(book->items[1].AsBoolean(), true);
  // Comparing pointers shows that both references lead to the same array rather than to two equal
  // copies.
  EXPECT_EQ(cls->Find("again")->AsArray(), book);  // one object, referenced twice
}

// The array record stands directly in the member position instead of a reference. Right after its
// single item come the raw four bytes of n, which have no record type of their own, so reading one
// byte too many or too few would spoil 77.
TEST(NrbfReaderLayouts, ArrayInlineInTheMemberPosition) {
  const std::vector<std::pair<std::string, MemberType>> members = {
      {"book", MemberType::PrimitiveArray(PrimitiveType::Boolean)}, {"n", MemberType::Primitive(PrimitiveType::Int32)}};
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "C", members, 2)
                                .BoolArray(3, {true})
                                .Prim(Value::Int32(77))
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  ASSERT_TRUE(cls->Find("book")->AsArray());
  EXPECT_EQ(cls->Find("book")->AsArray()->items.size(), 1u);
  EXPECT_EQ(cls->Find("n")->AsInt32(), 77);
}

// The root is object 7 because the header says so, and the library id is 42. Neither number is
// fixed, and negative object ids such as -5 are accepted; only 0 is refused, as the error table
// shows.
TEST(NrbfReaderLayouts, AnyRootIdObjectIdsAndLibraryId) {
  const std::string bytes = StreamBytes()
                                .Header(7, 0)
                                .Library(42, "Other.Library, Version=9.9.9.9")
                                .ClassWithTypes(7, "C", kTwoStrings, 42)
                                .String(1000, "x")
                                .String(-5, "y")
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->objectId, 7);
  EXPECT_EQ(cls->info->libraryName, "Other.Library, Version=9.9.9.9");
  EXPECT_EQ(StringOf(*cls, "a"), "x");
  EXPECT_EQ(StringOf(*cls, "b"), "y");
}

// The header names object 4 as the root, while the first object in the stream is the text with id
// 3. The root has to be found by id, and its member refers back to that earlier text.
TEST(NrbfReaderLayouts, RootNeedNotBeTheFirstObject) {
  const std::string bytes = StreamBytes()
                                .Header(4)
                                .Library(2, kLib)
                                .String(3, "first")
                                .ClassWithTypes(4, "C", kTwoStrings, 2)
                                .Ref(3)
                                .Null()
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_EQ(StringOf(*cls, "a"), "first");
  EXPECT_TRUE(cls->Find("b")->IsNull());
}

// One null-run record stands for several values in a row, both among class members and inside an
// array, and the reader has to count through it.
TEST(NrbfReaderLayouts, NullRunsFoldOverMembersAndArrayItems) {
  std::vector<std::pair<std::string, MemberType>> members;
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) members.emplace_back(n, MemberType::String());
  members.emplace_back("list", MemberType{BinaryType::StringArray, PrimitiveType::Null, {}, 0});
  StreamBytes s;
  s.Header().Library(2, kLib).ClassWithTypes(1, "C", members, 2);
  // The first run covers a, b and c, then d has its own text, the second run covers e and f, and
  // list refers to array 4. That makes 3 + 1 + 2 + 1 = 7 members.
  s.Nulls256(3).String(3, "d").Nulls(2).Ref(4);
  // The array has id 4 and length 6: one text, two nulls, one null, one null and a reference to
  // that text, so 1 + 2 + 1 + 1 + 1 = 6. Runs of different record kinds may follow each other, and
  // a run of one is valid.
  s.Rec(RecordType::ArraySingleString).I32(4).I32(6).String(5, "first").Nulls256(2).Null().Nulls(1).Ref(5);
  s.End();
  auto cls = ReadOk(s.str());
  ASSERT_TRUE(cls);
  for (const char* n : {"a", "b", "c", "e", "f"}) EXPECT_TRUE(cls->Find(n)->IsNull()) << n;
  EXPECT_EQ(StringOf(*cls, "d"), "d");
  const ArrayRecord* list = cls->Find("list")->AsArray();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 6u);
  // A string array record has no element type byte, so the reader itself must report the elements
  // as String.
  EXPECT_EQ(list->elementType.binaryType, BinaryType::String);
  ASSERT_TRUE(list->items[0].AsString());
  EXPECT_EQ(*list->items[0].AsString(), "first");
  for (size_t i = 1; i <= 4; ++i) EXPECT_TRUE(list->items[i].IsNull()) << i;
  ASSERT_TRUE(list->items[5].AsString());
  EXPECT_EQ(*list->items[5].AsString(), "first");
}

// ClassWithId carries only its own id and the id of an earlier object of the same class, from
// which names and types are taken. Objects 5 and 6 both reuse the metadata of object 3, one inline
// and one reached through a forward reference.
TEST(NrbfReaderLayouts, ClassWithIdReusesEarlierMetadata) {
  const std::vector<std::pair<std::string, MemberType>> outer = {{"first", ClassType("Inner", 2)},
                                                                 {"second", ClassType("Inner", 2)},
                                                                 {"third", ClassType("Inner", 2)}};
  const std::vector<std::pair<std::string, MemberType>> inner = {{"v", MemberType::Primitive(PrimitiveType::Int32)},
                                                                 {"s", MemberType::String()}};
  // The values belong to the class read last: 10 and "one" fill object 3, then 20 and a reference
  // to that text fill object 5. Outer's third member is the reference to 6, and object 6 follows
  // at top level.
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "Outer", outer, 2)
                                .ClassWithTypes(3, "Inner", inner, 2)
                                .Prim(Value::Int32(10))
                                .String(4, "one")
                                .ClassWithId(5, 3)
                                .Prim(Value::Int32(20))
                                .Ref(4)
                                .Ref(6)
                                .ClassWithId(6, 3)
                                .Prim(Value::Int32(30))
                                .Null()
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  const int expected[] = {10, 20, 30};
  const char* names[] = {"first", "second", "third"};
  // Checks the three ways an inner object arrives: inline with full metadata, inline with borrowed
  // metadata, and by reference.
  for (int i = 0; i < 3; ++i) {
    const ClassRecord* in = cls->Find(names[i])->AsClass();
    ASSERT_TRUE(in) << names[i];
    EXPECT_EQ(in->name(), "Inner");
    EXPECT_EQ(in->Find("v")->AsInt32(), expected[i]);
  }
  EXPECT_EQ(StringOf(*cls->Find("second")->AsClass(), "s"), "one");
  EXPECT_TRUE(cls->Find("third")->AsClass()->Find("s")->IsNull());
}

// With no declared types the reader cannot know that a raw Int32 follows, so each primitive comes
// in a record that names its type. Texts and nulls are records already and look the same as in a
// typed class.
TEST(NrbfReaderLayouts, ClassWithoutMemberTypesUsesTypedPrimitives) {
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithoutTypes(1, "C", {"n", "s", "x", "d"}, 2)
                                .Typed(Value::Int32(5))
                                .String(3, "text")
                                .Null()
                                .Typed(Value::Double(0.5))
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_FALSE(cls->info->hasMemberTypes);
  // There is no type to report, so the result is a null pointer. Code that reads declared types
  // has to allow for this.
  EXPECT_EQ(cls->memberType(0), nullptr);
  EXPECT_EQ(cls->Find("n")->AsInt32(), 5);
  EXPECT_EQ(StringOf(*cls, "s"), "text");
  EXPECT_EQ(cls->Find("d")->AsDouble(), 0.5);
}

// A member or item declared as an object can hold anything, so primitives appear as typed records
// here too, even though the class has member types.
TEST(NrbfReaderLayouts, ObjectMembersAndObjectArraysHoldTypedPrimitives) {
  const std::vector<std::pair<std::string, MemberType>> members = {
      {"boxed", ObjectType()}, {"items", MemberType{BinaryType::ObjectArray, PrimitiveType::Null, {}, 0}}};
  // In the array record the first 3 is the object id and the second is the length. The items mix a
  // Boolean, a text and a null in one array.
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "C", members, 2)
                                .Typed(Value::Int64(-9))
                                .Ref(3)
                                .Rec(RecordType::ArraySingleObject)
                                .I32(3)
                                .I32(3)
                                .Typed(Value::Boolean(true))
                                .String(4, "s")
                                .Null()
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->Find("boxed")->AsInt64(), -9);
  const ArrayRecord* items = cls->Find("items")->AsArray();
  ASSERT_TRUE(items && items->items.size() == 3);
  EXPECT_EQ(items->items[0].AsBoolean(), true);
  EXPECT_TRUE(items->items[1].AsString());
  EXPECT_TRUE(items->items[2].IsNull());
}

// A one-dimensional Boolean array can also be stored in the general BinaryArray form. The reader
// must present it as the same kind of array, so callers need not care which form was used.
TEST(NrbfReaderLayouts, BinaryArrayOfBooleansAsTheArrayForm) {
  const std::vector<std::pair<std::string, MemberType>> members = {
      {"plain", MemberType::PrimitiveArray(PrimitiveType::Boolean)},
      {"offset", MemberType::PrimitiveArray(PrimitiveType::Boolean)}};
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "C", members, 2)
                                .Ref(3)
                                .Ref(4)
                                .BinaryBoolArray(3, {true, true, false})
                                .BinaryBoolArray(4, {false, true}, 5)
                                .End()
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  const ArrayRecord* plain = cls->Find("plain")->AsArray();
  ASSERT_TRUE(plain && plain->IsPrimitiveOf(PrimitiveType::Boolean));
  ASSERT_EQ(plain->items.size(), 3u);
  EXPECT_EQ(plain->items[2].AsBoolean(), false);
  const ArrayRecord* offset = cls->Find("offset")->AsArray();
  ASSERT_TRUE(offset);
  // The lower bound is reported separately, and items stay indexed from 0, so items[1] is the
  // second item and not the one at position 6 of the stored range.
  EXPECT_EQ(offset->lowerBound, 5);
  EXPECT_EQ(offset->items[1].AsBoolean(), true);
}

// The record for library 9 stands between Outer's metadata and the inner object that needs it, in
// the place where a member value is expected. The reader must register it and go on to the real
// value. The system class names no library at all.
TEST(NrbfReaderLayouts, LibraryRecordsBeforeNestedObjectsAndSystemClasses) {
  const std::vector<std::pair<std::string, MemberType>> outer = {{"inner", ClassType("Inner", 9)},
                                                                 {"span", ObjectType()}};
  const std::vector<std::pair<std::string, MemberType>> inner = {{"v", MemberType::Primitive(PrimitiveType::Byte)}};
  const std::vector<std::pair<std::string, MemberType>> sys = {{"_ticks", MemberType::Primitive(PrimitiveType::Int64)}};
  const std::string bytes = StreamBytes()
                                .Header()
                                .Library(2, kLib)
                                .ClassWithTypes(1, "Outer", outer, 2)
                                .Library(9, "Other, Version=1.0.0.0")
                                .ClassWithTypes(3, "Inner", inner, 9)
                                .Prim(Value::Byte(200))
                                .SystemClassWithTypes(4, "System.TimeSpan", sys)
                                .Prim(Value::Int64(600000000))
                                .End()
                                .Raw("trailing bytes are ignored")
                                .str();
  auto cls = ReadOk(bytes);
  ASSERT_TRUE(cls);
  const ClassRecord* in = cls->Find("inner")->AsClass();
  ASSERT_TRUE(in);
  EXPECT_EQ(in->info->libraryName, "Other, Version=1.0.0.0");
  // 200 lies above 127, so a byte read as signed would show up as a negative number.
  EXPECT_EQ(in->Find("v")->AsByte(), 200);
  const ClassRecord* span = cls->Find("span")->AsClass();
  ASSERT_TRUE(span);
  EXPECT_TRUE(span->info->systemClass);
  EXPECT_EQ(span->Find("_ticks")->AsInt64(), 600000000);
}

// ReadStream returns whatever the header's root id points to, here a plain text. ReadRootClass
// adds the demand for a class and reports an error otherwise.
TEST(NrbfReader, RootOfAnotherKind) {
  const std::string bytes = StreamBytes().Header(3).String(3, "alone").End().str();
  auto v = ReadStream(bytes);
  ASSERT_TRUE(v.ok()) << v.error();
  ASSERT_TRUE(v->AsString());
  EXPECT_EQ(*v->AsString(), "alone");
  auto c = ReadRootClass(bytes);
  ASSERT_FALSE(c.ok());
  EXPECT_NE(c.error().find("not a class record"), std::string::npos) << c.error();
}

TEST(NrbfReader, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in, out;
  };
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string r = "\xEF\xBF\xBD";
  // A sequence cut short counts as one error, so E2 82 gives a single replacement, and a following
  // letter is kept. In ED A0 80 the second byte is not allowed after the first, so each of the
  // three bytes is replaced alone. The literals are split before a letter because C++ would read
  // "b" or "A" as more digits of the hex escape.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xED\x91\xB8", "\xED\x91\xB8"},
      {"\xF0\x9F\x8C\xB1", "\xF0\x9F\x8C\xB1"},  // a character beyond the basic plane
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC0\xAF", r + r},                    // overlong form
      {"\xED\xA0\x80", r + r + r},            // surrogate half
      {"\xE2\x82", r},                        // truncated sequence: one maximal part
      {"\xE2\x82" "A", r + "A"},
      {"\xF4\x90\x80\x80", r + r + r + r},    // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeUtf8(c.in), c.out);

  // The same replacement has to show when ill-formed text passes through the writer and the
  // reader, without making the stream unreadable.
  ClassStreamWriter w("C", kLib);
  w.AddString("s", std::string("ok\xFF"));
  auto cls = ReadOk(w.Finish());
  ASSERT_TRUE(cls);
  EXPECT_EQ(StringOf(*cls, "s"), "ok" + r);
}

// ---- broken streams

std::string ValidComplexStream() {
  const std::vector<std::pair<std::string, MemberType>> members = {
      {"s", MemberType::String()},
      {"n", MemberType::Primitive(PrimitiveType::Int32)},
      {"book", MemberType::PrimitiveArray(PrimitiveType::Boolean)},
      {"inner", ClassType("C", 2)},
      {"t", MemberType::String()},
      {"c", MemberType::Primitive(PrimitiveType::Char)},
      {"d", MemberType::Primitive(PrimitiveType::Decimal)}};
  // Object 5 sits inside object 1 and borrows its metadata while object 1 is still being read. Its
  // seven values are null, 6, null, a run of one null, the text of object 3, a char and 1.5. Then
  // the outer object goes on with its own t, c and d, and the array it referred to as 4 comes
  // last.
  return StreamBytes()
      .Header()
      .Library(2, kLib)
      .ClassWithTypes(1, "C", members, 2)
      .String(3, "hello \xED\x91\xB8")
      .Prim(Value::Int32(5))
      .Ref(4)
      .ClassWithId(5, 1)
      .Null()
      .Prim(Value::Int32(6))
      .Null()
      .Nulls256(1)
      .Ref(3)
      .Prim(Value::FromChar(U'\u00E9'))
      .Prim(Value::FromDecimal("1.5"))
      .Ref(3)
      .Prim(Value::FromChar(U'x'))
      .Prim(Value::FromDecimal("2"))
      .BoolArray(4, {true, false, true})
      .End()
      .str();
}

// Between them the two streams hold references, nested objects, null runs and primitives of
// varying width, so the cuts fall inside many kinds of record.
TEST(NrbfReaderErrors, EveryTruncationOfValidStreamsIsAnError) {
  const std::string streams[] = {FromHex(kMonoSampleHex), ValidComplexStream()};
  for (const std::string& full : streams) {
    // If a sample were itself unreadable, each prefix would fail for the wrong reason, so the full
    // stream is checked first.
    ASSERT_TRUE(ReadStream(full).ok()) << ReadStream(full).error();
    for (size_t n = 0; n < full.size(); ++n) {
      auto r = ReadStream(std::string_view(full).substr(0, n));
      ASSERT_FALSE(r.ok()) << "accepted a stream cut at byte " << n;
      // Errors share this wording wherever reading stopped, which is what callers can match on.
      EXPECT_NE(r.error().find("unreadable MS-NRBF stream"), std::string::npos) << r.error();
    }
  }
}

TEST(NrbfReaderErrors, MalformedStreamsGiveTheirError) {
  // Each call starts a new stream with root id 1 and library 2, so the cases do not share bytes.
  const auto head = [] { return StreamBytes().Header().Library(2, kLib); };
  const std::vector<std::pair<std::string, MemberType>> oneString = {{"s", MemberType::String()}};
  const std::vector<std::pair<std::string, MemberType>> oneInt = {{"n", MemberType::Primitive(PrimitiveType::Int32)}};
  // A class with a member of its own type, which allows nesting, chains and cycles of any length.
  const std::vector<std::pair<std::string, MemberType>> selfType = {{"next", ClassType("C", 2)}};

  // A chain of inline objects nested 100 deep.
  StreamBytes deep = head();
  // No end record is added: the depth check has to stop the reader before it gets that far,
  // otherwise the error would be about the end of the stream.
  for (int i = 0; i < 100; ++i) deep.ClassWithTypes(i + 1, "C", selfType, 2);
  // A chain of objects 100 long, each referring to the next written later.
  StreamBytes chain = head();
  // Here the records themselves are flat and the depth lies only in the references, so the limit
  // has to hold while references are resolved as well as while records are read. Object 100 refers
  // to 101, which closes the chain with a null, so there is no cycle.
  for (int i = 1; i <= 100; ++i) chain.ClassWithTypes(i, "C", selfType, 2).Ref(i + 1);
  chain.ClassWithTypes(101, "C", selfType, 2).Null().End();

  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Some values traced: record type 0x63 is 99. The prefix 81 80 40 means 1 + 64 * 16384 = 1048577
  // bytes, one above the limit. The prefix 10 promises 16 bytes where two follow. The five-byte
  // prefix sets 35 bits, more than a signed 32-bit length can hold. Many streams break off without
  // an end record because the error must be raised before the reader reaches it, which also means
  // a huge count is refused before its items are looked for.
  const Case cases[] = {
      {"empty", "", "empty stream"},
      {"not a header", FromHex("0c 02000000 00"), "first record"},
      {"version 2.0", StreamBytes().Header(1, -1, 2, 0).End().str(), "version 2.0"},
      {"no message end", head().ClassWithTypes(1, "C", oneInt, 2).Prim(Value::Int32(1)).str(), "stream ends"},
      {"unknown record", head().U8(0x63).str(), "record type 99"},
      {"method call", head().Rec(RecordType::MethodCall).str(), "remoting"},
      {"value record at top level", head().Null().End().str(), "between objects"},
      {"root missing", head().ClassWithTypes(5, "C", oneInt, 2).Prim(Value::Int32(1)).End().str(),
       "object id 1, which the stream does not define"},
      {"length prefix of six bytes", head().Rec(RecordType::BinaryObjectString).I32(1).Raw(FromHex("ff ff ff ff 7f")).str(),
       "out of range"},
      {"string above the limit", head().Rec(RecordType::BinaryObjectString).I32(1).Raw(FromHex("81 80 40")).str(),
       "above the limit"},
      {"string longer than the stream", head().Rec(RecordType::BinaryObjectString).I32(1).Raw(FromHex("10 41 42")).str(),
       "stream ends inside a string"},
      {"negative member count", head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(-1).str(),
       "member count is negative"},
      {"too many members", head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(257).str(),
       "member count 257"},
      {"huge member count", head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(0x7FFFFFFF).str(),
       "above the limit"},
      {"bad binary type", head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(1).Lps("m").U8(8).str(),
       "invalid binary type 8"},
      {"primitive type 4",
       head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(1).Lps("m").U8(0).U8(4).str(),
       "invalid primitive type 4"},
      {"primitive type String",
       head().Rec(RecordType::ClassWithMembersAndTypes).I32(1).Lps("C").I32(1).Lps("m").U8(0).U8(18).str(),
       "invalid primitive type 18"},
      {"unknown library", StreamBytes().Header().ClassWithTypes(1, "C", oneInt, 2).Prim(Value::Int32(1)).End().str(),
       "library id 2"},
      {"library twice", head().Library(2, "again").End().str(), "library id 2 is defined twice"},
      {"object id twice", head().ClassWithTypes(1, "C", oneString, 2).String(1, "x").End().str(),
       "object id 1 is defined twice"},
      {"object id 0", head().String(0, "x").End().str(), "object id 0"},
      {"reference to 0", head().ClassWithTypes(1, "C", oneString, 2).Ref(0).End().str(), "reference to object id 0"},
      {"dangling reference", head().ClassWithTypes(1, "C", oneString, 2).Ref(77).End().str(),
       "object id 77, which the stream does not define"},
      {"unknown metadata", head().ClassWithId(1, 9).End().str(), "metadata of object id 9"},
      {"self reference", head().ClassWithTypes(1, "C", selfType, 2).Ref(1).End().str(), "reference cycle"},
      {"two-object cycle",
       head().ClassWithTypes(1, "C", selfType, 2).Ref(3).ClassWithTypes(3, "C", selfType, 2).Ref(1).End().str(),
       "reference cycle"},
      {"inline nesting too deep", deep.str(), "nested deeper than 64"},
      {"reference chain too deep", chain.str(), "nested deeper than 64"},
      {"null run longer than the members", head().ClassWithTypes(1, "C", oneString, 2).Nulls(0x7FFFFFFF).End().str(),
       "nulls is longer than"},
      {"null run of zero", head().ClassWithTypes(1, "C", oneString, 2).Nulls256(0).End().str(), "null count 0"},
      {"negative null run", head().ClassWithTypes(1, "C", oneString, 2).Nulls(-3).End().str(), "null count -3"},
      {"null run over a primitive",
       head()
           .ClassWithTypes(1, "C", {{"s", MemberType::String()}, {"n", MemberType::Primitive(PrimitiveType::Int32)}}, 2)
           .Nulls256(2)
           .End()
           .str(),
       "covers a primitive"},
      {"negative array length", head().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(-1).str(),
       "array length is negative"},
      {"array above the limit", head().Rec(RecordType::ArraySinglePrimitive).I32(1).I32((1 << 20) + 1).str(),
       "array length 1048577"},
      {"array longer than the stream", head().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1000).U8(8).I32(1).str(),
       "array items"},
      {"object array longer than the stream", head().Rec(RecordType::ArraySingleObject).I32(1).I32(1 << 20).Null().str(),
       "stream ends"},
      {"array of strings by type code", head().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).U8(18).str(),
       "invalid primitive type 18"},
      {"two-dimensional array", head().Rec(RecordType::BinaryArray).I32(1).U8(2).I32(2).I32(2).I32(2).str(),
       "rank 2"},
      {"bad array type", head().Rec(RecordType::BinaryArray).I32(1).U8(6).I32(1).str(), "invalid array type 6"},
      {"invalid char", head().ClassWithoutTypes(1, "C", {"c"}, 2).Rec(RecordType::MemberPrimitiveTyped).U8(3).U8(0xFF).str(),
       "invalid UTF-8 in a char"},
      {"typed null primitive", head().ClassWithoutTypes(1, "C", {"c"}, 2).Rec(RecordType::MemberPrimitiveTyped).U8(17).str(),
       "invalid primitive type 17"},
      {"record where a value belongs", head().ClassWithTypes(1, "C", oneString, 2).Rec(RecordType::MessageEnd).str(),
       "where a value belongs"},
  };
  // The fragment has to occur in the message, so a stream refused by a different check than the
  // intended one still fails the test. The case name identifies the table row.
  for (const Case& c : cases) {
    auto r = ReadStream(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(NrbfReaderErrors, LimitsAreEnforced) {
  ClassStreamWriter w("C", kLib);
  for (int i = 0; i < 10; ++i) w.AddString(std::string("s").append(std::to_string(i)), "x");
  const std::string bytes = w.Finish();
  // With default limits the stream is fine, so the failures below come from the limits alone.
  ASSERT_TRUE(ReadStream(bytes).ok());

  struct Case {
    const char* name;
    ReadLimits limits;
    const char* error;
  };
  // Each limit set changes one field and leaves the rest at their defaults. The class has ten
  // members with ten values, so a limit of nine is missed by one, and the ten texts alone are more
  // than five records.
  ReadLimits records;
  records.maxRecords = 5;
  ReadLimits values;
  values.maxTotalValues = 9;
  ReadLimits members;
  members.maxMembers = 9;
  ReadLimits strings;
  // Neither the member names nor their one-letter texts come near ten bytes. It is the library
  // name, 70 bytes long, that goes over.
  strings.maxStringBytes = 10;
  ReadLimits size;
  // One byte below the real size, so the whole stream is too large by the smallest possible
  // margin.
  size.maxStreamBytes = bytes.size() - 1;
  const Case cases[] = {
      {"records", records, "more than 5 records"},
      {"values", values, "more than 9 values"},
      {"members", members, "member count 10"},
      {"string bytes", strings, "above the limit of 10"},
      {"stream size", size, "larger than the limit"},
  };
  for (const Case& c : cases) {
    auto r = ReadStream(bytes, c.limits);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(NrbfReaderErrors, NullRunsCannotBlowUpMemory) {
  // Many small records that each claim a million nulls must hit the value budget, not the heap.
  StreamBytes s;
  s.Header(1).Library(2, kLib);
  // The length is exactly the highest one allowed, so no single array is refused for its size. One
  // such array with its null run takes only 14 bytes: a type byte, id and length, then a type byte
  // and the count.
  s.Rec(RecordType::ArraySingleObject).I32(1).I32(1 << 20).Nulls(1 << 20);
  // Four arrays of 1048576 nulls claim 4194304 values between them, so only a total kept across
  // the whole stream can stop them. The ids 10 to 12 avoid those of the root and the library,
  // since a duplicate id would raise a different error.
  for (int i = 0; i < 3; ++i) s.Rec(RecordType::ArraySingleObject).I32(10 + i).I32(1 << 20).Nulls(1 << 20);
  s.End();
  auto r = ReadStream(s.str());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("values in the stream"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace fw::nrbf

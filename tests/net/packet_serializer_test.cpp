/*
 * Checks the protocol's byte form from both sides: messages built in code must encode to exact
 * hexadecimal strings, and hand-written bytes must decode or be refused. PacketSerializer turns
 * single messages into bytes and back, while PacketUtility adds the envelope, a Packet whose type
 * value equals the field number of its payload. The tests go from wire examples through round
 * trips of the message types to values outside closed enumerations, unlisted fields, broken data,
 * envelope calls and the type registry. They share one serializer, and each builds its own
 * messages.
 */
#include "net/packet_serializer.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include "net/net_test_support.h"
#include "net/packet_utility.h"

namespace fw {
namespace {

using google::protobuf::util::MessageDifferencer;
using testing::Bytes;
using testing::Hex;

const PacketSerializer& S() { return PacketSerializer::Shared(); }

// A failed encode is reported as a test failure, because the empty string it returns would look
// like a message of no bytes.
std::string Encoded(const google::protobuf::Message& m) {
  auto bytes = S().Encode(m);
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  return bytes.ok() ? Hex(*bytes) : "";
}

puff::Packet Envelope(puff::Packet::Type type, const google::protobuf::Message& payload) {
  puff::Packet p;
  // The type comes first, since AppendValue picks the payload field by it.
  p.set_type(type);
  EXPECT_TRUE(PacketUtility::AppendValue(p, payload).ok());
  return p;
}

// --- The wire examples of the protocol ---------------------------------------------------------

TEST(PacketWireTest, InitRequestIsSixBytes) {
  auto bytes = PacketUtility::SerializePacket(Envelope(puff::Packet::Init, puff::Init()));
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  // 08 is field 1 as a varint and E6 07 is 102 + 7 * 128 = 998. B2 3E is the tag 998 * 8 + 2, so
  // the payload's field number equals the type, and 00 is its length.
  EXPECT_EQ(Hex(*bytes), "08 E6 07 B2 3E 00");
}

TEST(PacketWireTest, LoginWithoutStoredPlatformIdCarriesAnEmptyText) {
  puff::Login login;
  login.set_platformid("");
  login.set_clientos(puff::ANDROID);  // equal to its default: never written
  EXPECT_EQ(Encoded(login), "0A 00");
  EXPECT_EQ(Encoded(Envelope(puff::Packet::Login, login)), "08 64 A2 06 02 0A 00");

  login.set_deviceuid("d");
  login.set_languagecode(puff::EN);
  EXPECT_EQ(Encoded(login), "0A 00 22 01 64 28 02");
}

TEST(PacketWireTest, LoginResultReplyBeginsWithTypeAndPayloadTag) {
  puff::LoginResult result;
  result.mutable_player()->set_gold(5);
  EXPECT_EQ(Encoded(Envelope(puff::Packet::LoginResult, result)), "08 65 AA 06 04 12 02 18 05");
}

// Setting a field is not enough to have it written: a value equal to the default is dropped. A
// reader gets the same value back, since an absent field reads as that default.
TEST(PacketWireTest, OptionalFieldsEqualToTheirDefaultAreLeftOut) {
  puff::LoginResult result;
  result.set_status(puff::SUCCESS);
  result.set_sessiontoken("");
  EXPECT_EQ(Encoded(result), "");
  result.set_status(puff::ERROR);
  EXPECT_EQ(Encoded(result), "08 02");

  puff::TPlayer player;
  player.set_gold(0);
  player.set_id(3);
  EXPECT_EQ(Encoded(player), "08 03");
  auto back = S().Decode<puff::TPlayer>(Bytes("08 03"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->gold(), 0);
  EXPECT_EQ(back->leaf(), 0);
}

// Required numbers and enumerations go out even when unset, while required texts and records go
// out once set, even empty. Each case creates a single payload, and the test encodes that payload
// without its envelope.
TEST(PacketWireTest, RequiredNumbersAreAlwaysWrittenAndRequiredTextsWhenSet) {
  struct Case {
    const char* what;
    std::function<void(puff::Packet&)> fill;
    const char* payload;
  };
  const std::vector<Case> cases = {
      {"unset ranking type is written as its first value", [](puff::Packet& p) { p.mutable_ranking(); }, "08 01"},
      {"unset player id is written as 0, unset text left out",
       [](puff::Packet& p) { p.mutable_cpstatus(); }, "10 00"},
      {"empty texts are written", [](puff::Packet& p) {
         p.mutable_accountchange()->set_platformid("");
         p.mutable_accountchange()->set_deviceuid("");
       },
       "08 00 12 00"},
      {"required record written when set, even empty", [](puff::Packet& p) { p.mutable_savead()->mutable_player(); },
       "0A 00"},
  };
  for (const Case& c : cases) {
    puff::Packet p;
    c.fill(p);
    const google::protobuf::Message* payload = nullptr;
    // Finds the one payload the case created; a case with another payload needs its own line here,
    // or the ASSERT below stops the test.
    if (p.has_ranking()) payload = &p.ranking();
    if (p.has_cpstatus()) payload = &p.cpstatus();
    if (p.has_accountchange()) payload = &p.accountchange();
    if (p.has_savead()) payload = &p.savead();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(Encoded(*payload), c.payload) << c.what;
  }
}

TEST(PacketWireTest, ScalarsUseTheirStandardForms) {
  puff::TCommon common;
  common.set_status(-1);  // a negative int32 takes ten bytes
  // The value is extended to 64 bits: nine bytes carry 7 bits each, 63 in all, and the final 01
  // carries the last one.
  EXPECT_EQ(Encoded(common), "08 FF FF FF FF FF FF FF FF FF 01");

  puff::TPlayerAdventure adventure;
  adventure.set_highestdistance(1.5);  // little-endian IEEE double
  // 1.5 is 3FF8000000000000 as a double, here with its lowest byte first; 09 is field 1 with eight
  // fixed bytes.
  EXPECT_EQ(Encoded(adventure), "09 00 00 00 00 00 00 F8 3F");

  puff::TPlayer player;
  player.set_nickname("\xEB\xB3\xB5");  // UTF-8 as is
  EXPECT_EQ(Encoded(player), "5A 03 EB B3 B5");
}

TEST(PacketWireTest, NicknameAndSupportCodeFollowTheNumberedFields) {
  puff::TPlayer player;
  // The setters run out of order, yet the bytes have to follow the field numbers: 5A is the
  // nickname in field 11, A2 06 the support code in field 100.
  player.set_cscode("C");
  player.set_nickname("N");
  player.set_leaf(4);
  player.set_id(1);
  player.set_platformid("P");
  player.set_gold(3);
  EXPECT_EQ(Encoded(player), "08 01 12 01 50 18 03 20 04 5A 01 4E A2 06 01 43");
}

TEST(PacketWireTest, RepeatedRecordsKeepTheirOrder) {
  puff::RankingResult result;
  result.set_type(puff::MADE_PUFF_TOT);
  for (int rank : {1, 2, 3}) result.add_ranklist()->set_rank(rank);
  EXPECT_EQ(Encoded(result), "08 02 12 02 10 01 12 02 10 02 12 02 10 03");

  // Ranks arrive as 3, 1, 2 and stay so: a list is kept in the order of the data, not sorted.
  auto back = S().Decode<puff::RankingResult>(Bytes("08 02 12 02 10 03 12 02 10 01 12 02 10 02"));
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back->ranklist_size(), 3);
  EXPECT_EQ(back->ranklist(0).rank(), 3);
  EXPECT_EQ(back->ranklist(1).rank(), 1);
  EXPECT_EQ(back->ranklist(2).rank(), 2);
}

TEST(PacketWireTest, AbsentFieldsReadAsTheirDefaults) {
  auto result = S().Decode<puff::LoginResult>("");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->status(), puff::SUCCESS);
  EXPECT_FALSE(result->has_player());
  auto gift = S().Decode<puff::TGiftBox>("");
  ASSERT_TRUE(gift.ok());
  EXPECT_EQ(gift->icontype(), puff::ICON_GOLD);
  EXPECT_EQ(gift->rewardtype(), puff::GOLD);
  auto cp = S().Decode<puff::CPStatusResult>("");
  ASSERT_TRUE(cp.ok());
  EXPECT_EQ(cp->cpstatus(), puff::ALREADY_RECEIVED);
  auto login = S().Decode<puff::Login>("");  // a missing required field is no error
  ASSERT_TRUE(login.ok());
  EXPECT_EQ(login->clientos(), puff::ANDROID);
  EXPECT_EQ(login->languagecode(), puff::KO);
}

TEST(PacketWireTest, TheLastOccurrenceOfAScalarWins) {
  auto player = S().Decode<puff::TPlayer>(Bytes("18 01 18 07 12 01 61 12 01 62"));
  ASSERT_TRUE(player.ok());
  EXPECT_EQ(player->gold(), 7);
  EXPECT_EQ(player->platformid(), "b");
}

// --- Every type, every field ---------------------------------------------------------------

TEST(PacketRoundTripTest, EveryMessageTypeWithAllFieldsSet) {
  for (const auto* d : testing::AllMessageTypes()) {
    SCOPED_TRACE(d->name());
    auto original = testing::NewMessage(d);
    testing::FillAllFields(*original);
    auto bytes = S().Encode(*original);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    if (d->field_count() > 0) {
      EXPECT_FALSE(bytes->empty());
    }
    auto back = testing::NewMessage(d);
    ASSERT_TRUE(S().DecodeInto(*bytes, *back).ok());
    EXPECT_TRUE(MessageDifferencer::Equals(*original, *back)) << back->DebugString();
    // Encoding the decoded copy must give the same bytes, which ties the output to the content and
    // not to how the message was built.
    auto again = S().Encode(*back);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(Hex(*again), Hex(*bytes));
  }
}

TEST(PacketRoundTripTest, EveryEnvelopeTypeCarriesItsPayload) {
  for (const puff::Packet& p : testing::FullEnvelopes()) {
    SCOPED_TRACE(PacketUtility::TypeName(p.type()));
    auto bytes = PacketUtility::SerializePacket(p);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto back = PacketUtility::DeserializePacket(*bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->type(), p.type());
    EXPECT_TRUE(MessageDifferencer::Equals(p, *back));
  }
}

// --- Closed enumerations -----------------------------------------------------------------------

struct EnumCase {
  const char* what;
  const char* bad;   // an envelope holding a value outside a list
  const char* good;  // the same envelope with a listed value
  const char* named; // what the error names
};

const std::vector<EnumCase>& EnumCases() {
  // Each pair carries the same fields and differs in the value of one enumeration. CA 01 is 74 +
  // 128 = 202 and C9 01 is 201. Errors give the path to the value, with list positions from 0, so
  // giftboxes[1] is the second box.
  static const std::vector<EnumCase> cases = {
      {"envelope type 202", "08 CA 01", "08 C9 01", "puff.Packet.type: 202"},
      {"envelope type 0", "08 00", "08 64", "puff.Packet.type: 0"},
      {"payload status", "08 65 AA 06 02 08 09", "08 65 AA 06 02 08 02", "puff.Packet.loginResult.status: 9"},
      {"negative login OS", "08 64 A2 06 0D 0A 00 10 FF FF FF FF FF FF FF FF FF 01", "08 64 A2 06 04 0A 00 10 02",
       "clientOS: -1"},
      {"required ranking type 0", "08 DA 01 D2 0D 02 08 00", "08 DA 01 D2 0D 02 08 04", "rankingResult.type: 0"},
      {"second gift box of the list", "08 D2 01 92 0D 08 0A 02 10 01 0A 02 18 03",
       "08 D2 01 92 0D 08 0A 02 10 01 0A 02 18 02", "giftboxes[1].rewardType: 3"},
      {"envelope type after the payload", "AA 06 00 08 CA 01", "AA 06 00 08 65", "puff.Packet.type: 202"},
  };
  return cases;
}

TEST(ClosedEnumerationTest, AnUnlistedValueAnywhereFailsTheWholeDecode) {
  for (const EnumCase& c : EnumCases()) {
    SCOPED_TRACE(c.what);
    // The good twin has to pass, which shows that the value alone makes the bad one fail.
    auto good = PacketUtility::DeserializePacket(Bytes(c.good));
    EXPECT_TRUE(good.ok()) << good.error();
    auto bad = PacketUtility::DeserializePacket(Bytes(c.bad));
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find(c.named), std::string::npos) << bad.error();
    // The standard reader alone takes the same bytes: the check is what refuses them.
    puff::Packet plain;
    EXPECT_TRUE(plain.ParsePartialFromString(Bytes(c.bad)));
  }
}

TEST(ClosedEnumerationTest, ADefinedFieldWithTheWrongWireTypeFails) {
  // LoginResult.player (a record) sent as a varint.
  auto result = S().Decode<puff::LoginResult>(Bytes("10 05"));
  // 10 is the tag of field 2 as a varint. A plain protobuf reader would keep it as an unknown
  // field; here it is an error that names the field.
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("puff.LoginResult.player"), std::string::npos) << result.error();
}

TEST(ClosedEnumerationTest, AnUnlistedValueFailsTheEncode) {
  namespace gp = google::protobuf;
  struct Case {
    const char* what;
    std::function<void(puff::Packet&)> spoil;
  };
  // Reflection keeps a value outside a closed list among the unknown fields, as a standard reader
  // does; the encode must refuse it wherever it sits.
  auto setEnum = [](gp::Message& m, const char* field, int value) {
    m.GetReflection()->SetEnumValue(&m, m.GetDescriptor()->FindFieldByName(field), value);
  };
  // The bad value sits in turn in the envelope itself, in its payload and in the second element of
  // a list, so the check has to walk the whole tree.
  const std::vector<Case> cases = {
      {"envelope type", [&](puff::Packet& p) { setEnum(p, "type", 202); }},
      {"payload", [&](puff::Packet& p) {
         p.set_type(puff::Packet::LoginResult);
         setEnum(*p.mutable_loginresult(), "status", 6);
       }},
      {"list element", [&](puff::Packet& p) {
         p.set_type(puff::Packet::LoadGiftBoxResult);
         p.mutable_loadgiftboxresult()->add_giftboxes();
         setEnum(*p.mutable_loadgiftboxresult()->add_giftboxes(), "iconType", 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    puff::Packet p;
    p.set_type(puff::Packet::Init);
    c.spoil(p);
    auto bytes = PacketUtility::SerializePacket(p);
    EXPECT_FALSE(bytes.ok());
  }
}

TEST(ClosedEnumerationTest, ADecodedMessageWithABadValueCannotBeWrittenBack) {
  puff::LoginResult plain;
  // The standard reader puts the 9 aside as an unknown field, so status still reads as its
  // default; the encoder has to look among the unknown fields to notice it.
  ASSERT_TRUE(plain.ParsePartialFromString(Bytes("08 09")));
  auto bytes = S().Encode(plain);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().find("9 is not a STATUS"), std::string::npos) << bytes.error();
}

// --- Unlisted fields, malformed data -------------------------------------------------------------

TEST(UnlistedFieldTest, APayloadOfAnUnknownKindIsKeptAndWrittenBack) {
  // Type Init, an unknown field 300 holding "abc" before the Init payload, and inside a LoginResult
  // of a second envelope a field 50 of a newer server.
  const std::string in = Bytes("08 E6 07 E2 12 03 61 62 63 B2 3E 00");
  // E2 12 is 2402 = 300 * 8 + 2, field 300 with a text of 3 bytes.
  auto p = PacketUtility::DeserializePacket(in);
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->type(), puff::Packet::Init);
  auto out = PacketUtility::SerializePacket(*p);
  ASSERT_TRUE(out.ok());
  // Defined fields first, then the retained one, unchanged.
  EXPECT_EQ(Hex(*out), "08 E6 07 B2 3E 00 E2 12 03 61 62 63");
}

TEST(UnlistedFieldTest, FieldsOfANewerVersionDoNotDisturbTheDefinedOnes) {
  // 90 03 is 400 = 50 * 8, so field 50 holds the varint 2A. The payload's 9 bytes are 3 for it, 2
  // for the status and 4 for the player; written back, it moves behind them and the length stays
  // 9.
  const std::string in = Bytes("08 65 AA 06 09 90 03 2A 08 02 12 02 18 07");
  auto p = PacketUtility::DeserializePacket(in);
  ASSERT_TRUE(p.ok()) << p.error();
  auto result = PacketUtility::GetExtensible<puff::LoginResult>(*p);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status(), puff::ERROR);
  EXPECT_EQ(result->player().gold(), 7);
  auto out = PacketUtility::SerializePacket(*p);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(Hex(*out), "08 65 AA 06 09 08 02 12 02 18 07 90 03 2A");
}

TEST(MalformedDataTest, DataThatIsNotAnEnvelopeFailsToDecode) {
  // E6 has its top bit set and so promises another byte. In the third case the outer length 4
  // fits, but the player inside claims 5 bytes with 2 left. E3 12 opens a group in field 300; the
  // field being unlisted is allowed, the missing end is not.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"truncated varint", "08 E6"},
      {"payload longer than the data", "08 E6 07 B2 3E 05 00"},
      {"truncated payload record", "08 65 AA 06 04 12 05 18 05"},
      {"field number 0", "00 01"},
      {"end of a group that never began", "0C"},
      {"wire type 7", "0F 00"},
      {"payload sent as a varint", "08 E6 07 B0 3E 00"},
      {"unterminated group", "08 E6 07 E3 12 08 01"},
  };
  for (const auto& [what, hex] : cases) {
    auto p = PacketUtility::DeserializePacket(Bytes(hex));
    EXPECT_FALSE(p.ok()) << what;
  }
}

TEST(MalformedDataTest, AFailedMergeLeavesTheTargetAsItWas) {
  puff::LoadGiftBoxResult boxes;
  boxes.add_giftboxes()->set_id(1);
  // The first box, with id 2, is fine, and the second holds 5 in field 2, which is refused.
  // Neither may be added: the target keeps its single box.
  ASSERT_FALSE(S().DecodeInto(Bytes("0A 02 08 02 0A 02 10 05"), boxes).ok());
  ASSERT_EQ(boxes.giftboxes_size(), 1);
  EXPECT_EQ(boxes.giftboxes(0).id(), 1);
}

TEST(MalformedDataTest, DecodingIntoAnExistingObjectMerges) {
  // Scalars in the data overwrite, a nested record is merged field by field, and fields not in the
  // data keep their values.
  puff::LoginResult target;
  target.mutable_player()->set_gold(5);
  target.mutable_player()->set_nickname("a");
  target.set_status(puff::ERROR);
  // status EXIST, player.leaf 3
  ASSERT_TRUE(S().DecodeInto(Bytes("08 03 12 02 20 03"), target).ok());
  EXPECT_EQ(target.status(), puff::EXIST);
  EXPECT_EQ(target.player().gold(), 5);
  EXPECT_EQ(target.player().leaf(), 3);
  EXPECT_EQ(target.player().nickname(), "a");

  puff::RankingResult list;
  list.set_type(puff::MADE_PUFF_ME);
  list.add_ranklist()->set_rank(1);
  ASSERT_TRUE(S().DecodeInto(Bytes("12 02 10 02"), list).ok());
  ASSERT_EQ(list.ranklist_size(), 2);
  EXPECT_EQ(list.ranklist(1).rank(), 2);
  EXPECT_EQ(list.type(), puff::MADE_PUFF_ME);
}

// --- Envelope operations -------------------------------------------------------------------------

TEST(EnvelopeTest, AppendValueUsesTheFieldOfTheCurrentType) {
  puff::Packet p;
  p.set_type(puff::Packet::Coupon);
  puff::Coupon coupon;
  coupon.set_couponno("ABCDEFGHIJKL");
  coupon.set_playerid(9);
  ASSERT_TRUE(PacketUtility::AppendValue(p, coupon).ok());
  EXPECT_EQ(p.coupon().couponno(), "ABCDEFGHIJKL");
  // D5 01 is type 213 and AA 0D the tag 213 * 8 + 2. The payload's 16 bytes are 2 for the player
  // id, 2 for the text's tag and length and 12 for the text.
  EXPECT_EQ(Encoded(p), "08 D5 01 AA 0D 10 08 09 12 0C 41 42 43 44 45 46 47 48 49 4A 4B 4C");

  // A message of another kind than the type names is refused and changes nothing.
  puff::Ranking ranking;
  EXPECT_FALSE(PacketUtility::AppendValue(p, ranking).ok());
  EXPECT_FALSE(p.has_ranking());
  EXPECT_EQ(p.coupon().playerid(), 9);
}

TEST(EnvelopeTest, GetExtensibleReadsThePayloadOfTheType) {
  auto p = PacketUtility::DeserializePacket(Bytes("08 D6 01 B2 0D 02 08 04"));
  ASSERT_TRUE(p.ok());
  auto result = PacketUtility::GetExtensible<puff::CouponResult>(*p);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status(), puff::NOT_FOUND);

  // An envelope without its payload field gives none.
  auto bare = PacketUtility::DeserializePacket(Bytes("08 D6 01"));
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(PacketUtility::GetExtensible<puff::CouponResult>(*bare).has_value());

  // Another payload than the type's is not the one asked for.
  auto other = PacketUtility::DeserializePacket(Bytes("08 D6 01 AA 0D 02 08 04"));
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(PacketUtility::GetExtensible<puff::CouponResult>(*other).has_value());
}

TEST(EnvelopeTest, GetExtensibleReadsThePayloadBytesAsTheAskedType) {
  // NickNameChangeResult and CouponResult share their layout: the payload of one reads as the other.
  auto p = PacketUtility::DeserializePacket(Bytes("08 D8 01 C2 0D 02 08 03"));
  ASSERT_TRUE(p.ok());
  auto as = PacketUtility::GetExtensible<puff::CouponResult>(*p);
  ASSERT_TRUE(as.has_value());
  EXPECT_EQ(as->status(), puff::EXIST);
  // A layout that does not fit (a text where a status should be) gives none.
  auto login = PacketUtility::DeserializePacket(Bytes("08 64 A2 06 03 0A 01 41"));
  // 0A is field 1 as a text, where CouponResult has a varint status, so the payload cannot be read
  // as that class and no value comes back.
  ASSERT_TRUE(login.ok());
  EXPECT_FALSE(PacketUtility::GetExtensible<puff::CouponResult>(*login).has_value());
}

TEST(EnvelopeTest, TypeNamesAndText) {
  EXPECT_EQ(PacketUtility::TypeName(puff::Packet::AccountChangeResult), "AccountChangeResult");
  EXPECT_EQ(PacketUtility::TypeName(202), "202");
  puff::Packet p;
  p.set_type(puff::Packet::Login);
  p.mutable_login()->set_platformid("");
  EXPECT_EQ(PacketUtility::ToText(p), "type: Login login { platformID: \"\" }");
}

// --- Registry ------------------------------------------------------------------------------------

TEST(PacketSerializerRegistryTest, FortyThreeTypesInCaseInsensitiveOrder) {
  // The nested enumeration Packet.Type has a key too, under its dotted name. An unknown name has
  // no key, and a key one past the last gives an empty name.
  EXPECT_EQ(S().TypeKey("AccountChange"), 0);
  EXPECT_EQ(S().TypeKey("AccountChangeResult"), 1);
  EXPECT_EQ(S().TypeKey("COUNTRY_CODE"), 2);
  EXPECT_EQ(S().TypeKey("TRanking"), 42);
  EXPECT_EQ(S().TypeName(42), "TRanking");
  EXPECT_TRUE(S().TypeKey("Packet.Type").has_value());
  EXPECT_FALSE(S().TypeKey("Nothing").has_value());
  EXPECT_EQ(S().TypeName(PacketSerializer::kTypeCount), "");
  for (int k = 0; k + 1 < PacketSerializer::kTypeCount; ++k) {
    // Lower case first, because capitals sort before small letters in a plain comparison and names
    // such as COUNTRY_CODE would fall out of place. The strict comparison of neighbours also rules
    // out duplicates.
    std::string a(S().TypeName(k)), b(S().TypeName(k + 1));
    for (auto* s : {&a, &b})
      for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_LT(a, b) << k;
  }
}

TEST(PacketSerializerRegistryTest, OnlyProtocolMessagesAreEncoded) {
  google::protobuf::FileDescriptorProto foreign;
  foreign.set_name("x.proto");
  auto bytes = S().Encode(foreign);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().find("not a protocol message"), std::string::npos);
  // Refused even for empty data, so the type is checked and not just the bytes.
  EXPECT_FALSE(S().DecodeInto("", foreign).ok());
}

}  // namespace
}  // namespace fw

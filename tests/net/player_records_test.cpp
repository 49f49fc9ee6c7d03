// Every field of the player record's table through the protocol: the state's server records, the
// protocol's messages, their encoded bytes and back into a new state (the login reply's path, and
// the upload's), and a login reply that carries exactly the fields the table names.
#include "net/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/packet_serializer.h"
#include "player/player_fields_sample.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

class PlayerRecordsTest : public testing::GameFixture {};

// A record as the protocol carries it: to its message, encoded, decoded, back.
template <class Proto, class Plain>
Plain OverTheWire(const Plain& plain) {
  Proto message;
  ToProto(plain, message);
  auto bytes = PacketSerializer::Shared().Encode(message);
  EXPECT_TRUE(bytes.ok()) << bytes.error();
  auto back = PacketSerializer::Shared().Decode<Proto>(bytes.ok() ? bytes.value() : std::string());
  EXPECT_TRUE(back.ok()) << back.error();
  return FromProto(back.ok() ? back.value() : Proto());
}

TEST_F(PlayerRecordsTest, EveryFieldSurvivesTheProtocolsRecords) {
  PlayerState sample;
  testing::FillEveryField(sample);
  PlayerState back;
  back.SetADInfo(OverTheWire<puff::TPlayerAd>(MakeTPlayerAd(sample)));
  back.SetAdventureInfo(OverTheWire<puff::TPlayerAdventure>(MakeTPlayerAdventure(sample)));
  back.SetBasketInfo(OverTheWire<puff::TPlayerBasket>(MakeTPlayerBasket(sample)));
  back.SetPlayerInfo(OverTheWire<puff::TPlayer>(MakeTPlayer(sample)));
  back.SetShopInfo(OverTheWire<puff::TPlayerShop>(MakeTPlayerShop(sample)));
  testing::ExpectSameRecordFields(sample, back, "state -> protocol records -> bytes -> state");
}

TEST_F(PlayerRecordsTest, TheTableNamesEveryFieldOfTheProtocolsPlayerRecords) {
  // A field added to puff.proto but not to the table (or the other way round) shows here.
  const std::pair<const google::protobuf::Descriptor*, std::vector<std::string>> records[] = {
#define FW_WIRE_NAME(member, Type, start, save, wire, ...) #wire,
      {puff::TPlayer::descriptor(), {FW_FIELDS_PLAYER(FW_WIRE_NAME)}},
      {puff::TPlayerShop::descriptor(), {FW_FIELDS_SHOP(FW_WIRE_NAME)}},
      {puff::TPlayerBasket::descriptor(), {FW_FIELDS_BASKET(FW_WIRE_NAME)}},
      {puff::TPlayerAdventure::descriptor(), {FW_FIELDS_ADVENTURE(FW_WIRE_NAME)}},
      {puff::TPlayerAd::descriptor(), {FW_FIELDS_ADS(FW_WIRE_NAME)}},
#undef FW_WIRE_NAME
  };
  for (const auto& [descriptor, names] : records) {
    std::vector<std::string> inProto;
    for (int i = 0; i < descriptor->field_count(); ++i) inProto.push_back(descriptor->field(i)->name());
    std::vector<std::string> inTable = names;
    std::sort(inProto.begin(), inProto.end());
    std::sort(inTable.begin(), inTable.end());
    EXPECT_EQ(inTable, inProto) << descriptor->name();
  }
}

}  // namespace
}  // namespace fw

// Every field of the player record's table through every path the game keeps it on: the five save
// files and the backup record (as MS-NRBF bytes), and the server's plain records. The sample sets
// every field away from its start value, so a field that a path drops or swaps shows by name.
#include <gtest/gtest.h>

#include "player/local_records.h"
#include "player/player_fields_sample.h"
#include "player/player_state_local.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using testing::DifferingFields;
using testing::ExpectSameRecordFields;
using testing::FillEveryField;

class PlayerFieldsTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    testing::GameFixture::SetUp();
    FillEveryField(sample_);
  }
  PlayerState sample_;
};

// Encodes a record as its save file does and reads it back.
template <class T>
T ThroughBytes(const T& record) {
  auto back = Decode<T>(Encode(record));
  EXPECT_TRUE(back.ok()) << RecordClassName<T>() << ": " << back.error();
  return back.ok() ? *back : T{};
}

TEST_F(PlayerFieldsTest, TheSampleSetsEveryFieldAwayFromItsStart) {
  EXPECT_EQ(DifferingFields(sample_, PlayerState{}), testing::AllFieldNames());
  EXPECT_EQ(testing::AllFieldNames().size(), 29u);  // the backup record's 29 members
}

TEST_F(PlayerFieldsTest, EveryFieldSurvivesTheFiveSaveFiles) {
  PlayerState back;
  back.SetLocalPlayerData(ThroughBytes(MakeLocalPlayerData(sample_)));
  back.SetLocalShopData(ThroughBytes(MakeLocalShopData(sample_)));
  back.SetLocalBasketData(ThroughBytes(MakeLocalBasketData(sample_)));
  back.SetLocalAdventureData(ThroughBytes(MakeLocalAdventureData(sample_)));
  back.SetLocalAdsData(ThroughBytes(MakeLocalAdsData(sample_)));
  ExpectSameRecordFields(sample_, back, "state -> five local records -> bytes -> state");
}

TEST_F(PlayerFieldsTest, EveryFieldSurvivesTheBackupAndItsFiveRecords) {
  const FernwickPlayerData backup = ThroughBytes(MakeFernwickPlayerData(sample_));
  PlayerState whole;
  whole.SetFernwickPlayerData(backup);
  ExpectSameRecordFields(sample_, whole, "state -> backup record -> bytes -> state");

  // The five files a downloaded backup rewrites, read back as the intro reads them.
  PlayerState split;
  split.SetLocalPlayerData(ThroughBytes(LocalPlayerDataFrom(backup)));
  split.SetLocalShopData(ThroughBytes(LocalShopDataFrom(backup)));
  split.SetLocalBasketData(ThroughBytes(LocalBasketDataFrom(backup)));
  split.SetLocalAdventureData(ThroughBytes(LocalAdventureDataFrom(backup)));
  split.SetLocalAdsData(ThroughBytes(LocalAdsDataFrom(backup)));
  ExpectSameRecordFields(sample_, split, "state -> backup record -> five local records -> state");

  EXPECT_EQ(CombineLocalRecords(MakeLocalPlayerData(sample_), MakeLocalShopData(sample_),
                                MakeLocalBasketData(sample_), MakeLocalAdventureData(sample_),
                                MakeLocalAdsData(sample_)),
            MakeFernwickPlayerData(sample_));
}

TEST_F(PlayerFieldsTest, EveryFieldSurvivesTheServerRecords) {
  PlayerState back;
  // The login reply's order: ad, adventure, basket, player, shop.
  back.SetADInfo(MakeTPlayerAd(sample_));
  back.SetAdventureInfo(MakeTPlayerAdventure(sample_));
  back.SetBasketInfo(MakeTPlayerBasket(sample_));
  back.SetPlayerInfo(MakeTPlayer(sample_));
  back.SetShopInfo(MakeTPlayerShop(sample_));
  ExpectSameRecordFields(sample_, back, "state -> server records -> state");
}

TEST_F(PlayerFieldsTest, SaveMembersStartAtTheStateStartValues) {
  // A file that lacks a member reads as a new player's value of that field.
  PlayerState fresh;
  PlayerState fromEmptyRecords;
  FillEveryField(fromEmptyRecords);
  fromEmptyRecords.BasketPuff.clear();  // an absent basket text leaves the basket as it is
  fromEmptyRecords.SetFernwickPlayerData(FernwickPlayerData{});
  ExpectSameRecordFields(fresh, fromEmptyRecords, "empty backup record -> state");
}

}  // namespace
}  // namespace fw

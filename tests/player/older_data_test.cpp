/*
 * Seeds the older preference keys, runs Load_UserData, and checks what reaches the player and
 * myEventData. The tests first give player fields values of their own, so that a copied field, an
 * untouched one and one put back to its start value can be told apart. Preferences must be set
 * before the call, since the load reads them during it.
 */
#include "player/older_data.h"

#include <gtest/gtest.h>

#include "engine/preferences.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

class LoadUserDataTest : public testing::GameFixture {};

TEST_F(LoadUserDataTest, NoOlderDataLeavesThePlayerAndResetsTheEventRecord) {
  engine::Preferences::Get().SetString("EVENT_TWO", "stale");
  gm().tplayer.gold = 77;
  Load_UserData(gm());
  EXPECT_EQ(player().gold, 77);
  EXPECT_EQ(player().treePuffCount, 3);
  EXPECT_TRUE(player().BasketPuff.empty());
  EXPECT_EQ(gm().myEventData.openCount, 30);
  // The fallback "x" would come back for a missing key, so the result shows that the key exists
  // and its stale text was replaced by an empty one.
  EXPECT_EQ(engine::Preferences::Get().GetString("EVENT_TWO", "x"), "");
}

TEST_F(LoadUserDataTest, OlderRecordsMoveIntoThePlayer) {
  auto& prefs = engine::Preferences::Get();
  prefs.SetString("USER_DATA",
                  R"({"gold":1234,"leaf":5,"makepuff":3,"treePuffCount":7,"nickName":"ignored",)"
                  R"("lastWatchAdTime":"636188256000000001","myBookInfo":[true,false,true],"Language":2})");
  prefs.SetString("PUFF_DATA", "2,WORKING,0:3,RECOVER,12.5:");
  prefs.SetString("EVENT_ONE", R"({"openCount":4,"lastOpenEventBoxTime":"123","isWoodenBox":true})");
  player().nickName = "kept";
  // Holds slot 0, so the two loaded entries land at 1 and 2.
  player().BasketPuff.push_back(std::make_shared<OneBasketPuff>());
  player().leaf = 99;
  Load_UserData(gm());

  EXPECT_EQ(player().gold, 1234);
  EXPECT_EQ(player().leaf, 5);
  EXPECT_EQ(player().makepuff, 3);
  EXPECT_EQ(player().treePuffCount, 7);
  // The JSON has no basketcap, so this is the start value.
  EXPECT_EQ(player().basketcap, 1);
  EXPECT_EQ(player().lastWatchAdTime, "636188256000000001");
  EXPECT_EQ(*player().nickName, "kept");  // not among the copied fields
  EXPECT_EQ(player().Language, 0);
  EXPECT_TRUE(player().myBookInfo[0]);
  EXPECT_FALSE(player().myBookInfo[1]);
  EXPECT_TRUE(player().myBookInfo[2]);
  // The older basket is appended to what the basket holds.
  ASSERT_EQ(player().BasketPuff.size(), 3u);
  EXPECT_EQ(player().BasketPuff[1]->char_value, 2);
  EXPECT_EQ(player().BasketPuff[2]->state, STATE::RECOVER);
  EXPECT_FLOAT_EQ(player().BasketPuff[2]->deltaRecoverTime, 12.5f);
  EXPECT_EQ(gm().myEventData.openCount, 4);
  EXPECT_EQ(gm().myEventData.lastOpenEventBoxTime, "123");
  // The record says true, yet the flag stays false: only the count and the time are taken over.
  EXPECT_FALSE(gm().myEventData.isWoodenBox);
}

TEST_F(LoadUserDataTest, BrokenOlderDataIsLoggedAndSkipped) {
  auto& prefs = engine::Preferences::Get();
  prefs.SetString("USER_DATA", "{\"gold\": 12");  // cut off
  // The first entry lacks its time and the second has no numeric level; only the third is
  // complete.
  prefs.SetString("PUFF_DATA", "2,WORKING:x,WORKING,0:4,RECOVER,1:");
  prefs.SetString("EVENT_ONE", "not json");
  player().gold = 50;
  Load_UserData(gm());
  // Unreadable JSON stops the whole copy, so gold keeps 50 instead of falling to the start value
  // 0.
  EXPECT_EQ(player().gold, 50);
  ASSERT_EQ(player().BasketPuff.size(), 1u);
  EXPECT_EQ(player().BasketPuff[0]->char_value, 4);
  EXPECT_EQ(gm().myEventData.openCount, 30);
  EXPECT_TRUE(LogContains("USER_DATA is not a JSON object"));
}

TEST_F(LoadUserDataTest, AMemberOfTheWrongTypeKeepsItsStartValue) {
  engine::Preferences::Get().SetString("USER_DATA", R"({"gold":"lots","leaf":3,"makepuff":1e40})");
  player().gold = 10;
  Load_UserData(gm());
  EXPECT_EQ(player().gold, 0);  // the scratch record's start value, as a missing member
  EXPECT_EQ(player().leaf, 3);
  // 1e40 is a number but does not fit int32_t, so it gives the start value 1 and is not clamped.
  EXPECT_EQ(player().makepuff, 1);
}

}  // namespace
}  // namespace fw

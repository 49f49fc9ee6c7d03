/*
 * Checks the player state's start values, its currency and upgrade lookups, its basket and book
 * texts, the fill from server records, and the files each save operation writes. Text and server
 * records both end in the same fields: SetBasketInfo and SetAdventureInfo take the same basket and
 * book texts that LoadPuffInfo and LoadPuffBookInfo parse. Basket puffs depend on shared state,
 * since their times follow the upgrade levels of player(), so those levels must be set before a
 * time is asked for.
 */
#include "player/player_state.h"

#include <gtest/gtest.h>

#include "player/local_data_manager.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

class PlayerStateTest : public testing::GameFixture {};

TEST_F(PlayerStateTest, ANewStateHasTheStartValues) {
  PlayerState p;
  EXPECT_EQ(p.treePuffCount, 3);
  // Levels count from 1, and level 1 already has an effect: basketcap 1 gives a capacity of 10 in
  // the capacity test.
  for (int level : {p.makepuff, p.automerge, p.treelevel, p.basketcap, p.poopspeed, p.poopofftime,
                    p.heartprobability, p.leafprobability, p.reduceblockdamage, p.reduceplanedamage,
                    p.reducebirddamage, p.plusheart, p.highestpufflevel})
    EXPECT_EQ(level, 1);
  // Stamps are text holding 100 ns ticks since year 1. A day has 864000000000 ticks, and 736329
  // days make this number.
  for (const auto* stamp : {&p.lastFreePaperBoxTime, &p.lastWatchAdTime, &p.lastFreeFebricBoxTime})
    EXPECT_EQ(*stamp, "636188256000000000");  // 2017-01-01 00:00
  EXPECT_FALSE(p.csCode.has_value());
  EXPECT_EQ(p.gold, 0);
  EXPECT_TRUE(p.BasketPuff.empty());
  for (bool b : p.myBookInfo) EXPECT_FALSE(b);
}

TEST_F(PlayerStateTest, GoldAdditionsApplyAtOnce) {
  player().AddGold(5);
  player().AddGold(7);
  EXPECT_EQ(player().gold, 12);
  // The additions went straight to gold, so nothing is left waiting in the queue.
  EXPECT_TRUE(player().goldQueue.empty());
  player().SubGold(20);
  EXPECT_EQ(player().MyGold(), -8);  // no bounds check: spenders check first
  player().AddLeaf(3);
  player().SubLeaf(1);
  EXPECT_EQ(player().MyLeaf(), 2);
}

TEST_F(PlayerStateTest, BasketCapacityComesFromTheBasketUpgradeRow) {
  EXPECT_EQ(player().GetMaxBasketCapacity(), 10);
  player().basketcap = 2;
  EXPECT_EQ(player().GetMaxBasketCapacity(), 12);  // 12.9 cut toward zero
  player().basketcap = 9;
  // A level without a row gives capacity 0 and a log line; it does not fall back to the last valid
  // row.
  EXPECT_EQ(player().GetMaxBasketCapacity(), 0);
  EXPECT_TRUE(LogContains("no BASKETCAP row"));
}

TEST_F(PlayerStateTest, BasketTextRoundTrip) {
  EXPECT_FALSE(player().SaveBasketPuffInfo().has_value());  // absent, not empty

  // An entry is level, state and time split by commas, and each ends with a colon, including the
  // last.
  player().LoadPuffInfo("3,WORKING,0:5,RECOVER,12.5:");
  ASSERT_EQ(player().BasketPuff.size(), 2u);
  EXPECT_EQ(player().BasketPuff[0]->char_value, 3);
  EXPECT_EQ(player().BasketPuff[0]->state, STATE::WORKING);
  // The text holds only the level; the ID shows that loading also looked up the puff's table row.
  EXPECT_EQ(player().BasketPuff[0]->baseInfo.ID, "p3");
  EXPECT_EQ(player().BasketPuff[1]->state, STATE::RECOVER);
  EXPECT_EQ(*player().SaveBasketPuffInfo(), "3,WORKING,0:5,RECOVER,12.5:");

  // Absent or empty texts leave the basket as it is; a text replaces it.
  player().LoadPuffInfo(std::nullopt);
  player().LoadPuffInfo(std::string());
  EXPECT_EQ(player().BasketPuff.size(), 2u);
  player().LoadPuffInfo("3,WORKING,0:");
  ASSERT_EQ(player().BasketPuff.size(), 1u);
  // An unknown state word does not drop the entry. It loads as NONE and is saved as NONE, so the
  // original word is lost.
  player().LoadPuffInfo("2,SLEEP,0:");
  ASSERT_EQ(player().BasketPuff.size(), 1u);
  EXPECT_EQ(player().BasketPuff[0]->state, STATE::NONE);
  EXPECT_EQ(*player().SaveBasketPuffInfo(), "2,NONE,0:");
}

TEST_F(PlayerStateTest, BrokenBasketEntriesAreSkipped) {
  // The entries fail in turn for a missing time, a level that is not a number, a time that is not
  // a number, no content and an empty level. The last one loads because fields after the third are
  // ignored.
  player().LoadPuffInfo("1,WORKING:x,WORKING,0:2,RECOVER,abc::,WORKING,3:4,WORKING,1.5,extra:");
  ASSERT_EQ(player().BasketPuff.size(), 1u);
  EXPECT_EQ(player().BasketPuff[0]->char_value, 4);
  EXPECT_TRUE(LogContains("skipped"));
}

TEST(RestTimeFormatTest, SevenSignificantDigits) {
  struct Case {
    float v;
    const char* want;
  };
  // 1.2345678 rounds to seven digits as 1.234568, and negative zero loses its sign. 1e7 needs
  // eight whole digits, so it switches to an exponent, which is written with a sign and at least
  // two digits.
  const Case cases[] = {{0.f, "0"},        {-0.f, "0"},           {35.5f, "35.5"}, {1.2345678f, "1.234568"},
                        {60.f, "60"},      {0.1f, "0.1"},         {1e7f, "1E+07"}, {123456.7f, "123456.7"},
                        {-2.25f, "-2.25"}, {1.0e-5f, "1E-05"}};
  for (const auto& c : cases) EXPECT_EQ(FormatRestTime(c.v), c.want) << c.v;
}

TEST_F(PlayerStateTest, BookText) {
  std::string all;
  for (int i = 0; i < kBookSize; ++i) all += "True:";
  player().LoadPuffBookInfo(all);
  for (bool b : player().myBookInfo) EXPECT_TRUE(b);
  EXPECT_EQ(player().SavePuffBookInfo(), all);

  player().myBookInfo.fill(false);
  // Slots 1 and 2 both start true, so an unchanged slot and one set to false give different
  // results.
  player().myBookInfo[1] = true;
  player().myBookInfo[2] = true;
  player().LoadPuffBookInfo("True::False:");
  EXPECT_TRUE(player().myBookInfo[0]);
  EXPECT_TRUE(player().myBookInfo[1]);  // empty part: unchanged
  EXPECT_FALSE(player().myBookInfo[2]);
  // An empty text changes no slot, so slot 0 stays true.
  player().LoadPuffBookInfo("");
  EXPECT_TRUE(player().myBookInfo[0]);

  const std::string saved = player().SavePuffBookInfo();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(saved.rfind("True:True:False:False:", 0), 0u);
  // Two "True:" parts of 5 characters and 78 "False:" parts of 6 make 478, so all 80 slots are
  // written.
  EXPECT_EQ(saved.size(), 2 * 5u + 78 * 6u);

  std::string tooLong = all + "True:False:";
  // 82 parts meet 80 slots; slot 79 is the last and still takes its own part.
  player().LoadPuffBookInfo(tooLong);  // the extra parts are ignored
  EXPECT_TRUE(player().myBookInfo[79]);
}

TEST_F(PlayerStateTest, RecordsOfABasketPuff) {
  OneBasketPuff p;
  p.MakeBasketPuff(5, "RECOVER", true);
  EXPECT_EQ(p.char_value, 5);
  EXPECT_EQ(p.state, STATE::RECOVER);
  EXPECT_EQ(p.ID(), "p5");
  EXPECT_EQ(p.GetPoopGold(), 300);
  // State words must match exactly, including case; anything else becomes NONE.
  for (const char* other : {"Recover", "", "working"}) {
    OneBasketPuff q;
    q.MakeBasketPuff(1, other, true);
    EXPECT_EQ(q.state, STATE::NONE) << other;
  }

  OneBasketPuff two;
  player().poopspeed = 2;  // drop-speed value 0.2
  two.MakeBasketPuff(2, STATE::WORKING, true);
  EXPECT_FLOAT_EQ(two.GetPoopTime(true), 8.f);
  EXPECT_FLOAT_EQ(two.deltaPoopTime, 8.f);
  // deltaPoopTime now equals the full 8, and the call with false comes to 0.
  EXPECT_FLOAT_EQ(two.GetPoopTime(false), 0.f);
  EXPECT_FLOAT_EQ(two.GetPoopOffTime(), 300.f);
  player().poopofftime = 2;  // five more minutes
  // The same puff gives 300 and then 600 without being made again, so the level is read at each
  // call and not stored in the puff.
  EXPECT_FLOAT_EQ(two.GetPoopOffTime(), 600.f);
  // GetPuffData gives its fields as text, the level included.
  auto d = two.GetPuffData();
  EXPECT_EQ(d.level, "2");
  EXPECT_EQ(d.state, "WORKING");
  EXPECT_EQ(d.recoverTime, "60");

  OneBasketPuff unknown;
  unknown.MakeBasketPuff(42, STATE::WORKING, true);  // no row: an empty copy
  // The missing row leaves an empty ID and zero gold, so callers can still ask such a puff for
  // both.
  EXPECT_EQ(unknown.ID(), "");
  EXPECT_EQ(unknown.GetPoopGold(), 0);
}

TEST_F(PlayerStateTest, FillsFromTheServerRecords) {
  TPlayerAd ad;
  ad.lastFreePaperBoxTime = "1";
  ad.lastWatchAdTime = "2";
  ad.lastFreeFebricBoxTime = "3";
  ad.freeAdCount = 4;
  player().SetADInfo(ad);
  EXPECT_EQ(player().lastFreePaperBoxTime, "1");
  EXPECT_EQ(player().lastWatchAdTime, "2");
  EXPECT_EQ(player().lastFreeFebricBoxTime, "3");
  EXPECT_EQ(player().FreeAdCount, 4);

  TPlayerAdventure adventure;
  adventure.highestDistance = 1234.5;
  adventure.treePuffCount = 9;
  adventure.totalMadePuff = 77;
  // Three parts for 80 slots: a short text is accepted and sets the slots it reaches.
  adventure.myBookInfo = "True:False:True:";
  player().SetAdventureInfo(adventure);
  EXPECT_DOUBLE_EQ(player().highestdistance, 1234.5);
  EXPECT_EQ(player().treePuffCount, 9);
  EXPECT_EQ(player().totalmadepuff, 77);
  EXPECT_TRUE(player().myBookInfo[2]);

  TPlayerBasket basket;
  basket.highestPuffLevel = 6;
  basket.basketPuff = "1,WORKING,0:";
  player().SetBasketInfo(basket);
  EXPECT_EQ(player().highestpufflevel, 6);
  EXPECT_EQ(player().BasketPuff.size(), 1u);

  TPlayer account;
  account.id = 42;
  account.platformID = "G_abc";
  account.gold = 100;
  account.leaf = 7;
  account.nickName = "Puffy";
  account.csCode = "CS1";
  player().SetPlayerInfo(account);
  EXPECT_EQ(player().id, 42);
  EXPECT_EQ(*player().platformID, "G_abc");
  EXPECT_EQ(*player().nickName, "Puffy");
  EXPECT_EQ(*player().csCode, "CS1");

  TPlayerShop shop;
  // The levels run from 2 to 13 without repeats, and none is the start value 1, so a swapped or
  // forgotten field fails its check.
  shop.makePuff = 2;
  shop.autoMerge = 3;
  shop.treeLevel = 4;
  shop.basketCap = 5;
  shop.poopSpeed = 6;
  shop.poopOfftime = 7;
  shop.heartProbability = 8;
  shop.leafProbability = 9;
  shop.reduceBlockDamage = 10;
  shop.reducePlaneDamage = 11;
  shop.reduceBirdDamage = 12;
  shop.plusHeart = 13;
  // The record's whole seconds become a float in the state.
  shop.deltaAutoMergeTime = 90;
  player().SetShopInfo(shop);
  EXPECT_EQ(player().makepuff, 2);
  EXPECT_EQ(player().automerge, 3);
  EXPECT_EQ(player().treelevel, 4);
  EXPECT_EQ(player().basketcap, 5);
  EXPECT_EQ(player().poopspeed, 6);
  EXPECT_EQ(player().poopofftime, 7);
  EXPECT_EQ(player().heartprobability, 8);
  EXPECT_EQ(player().leafprobability, 9);
  EXPECT_EQ(player().reduceblockdamage, 10);
  EXPECT_EQ(player().reduceplanedamage, 11);
  EXPECT_EQ(player().reducebirddamage, 12);
  EXPECT_EQ(player().plusheart, 13);
  EXPECT_FLOAT_EQ(player().deltaAutoMergeTime, 90.f);
}

TEST_F(PlayerStateTest, SaveOperationsWriteTheirFilesInOrder) {
  using F = SaveFile;
  struct Case {
    void (PlayerState::*op)();
    const char* line;
    // Expected files in the order they are written; the vector comparison below fails on a wrong
    // order as well as on a missing or extra file.
    std::vector<F> files;
  };
  const Case cases[] = {
      {&PlayerState::SaveGameInfo, "SAVE Player, Basket, Adventure INFO", {F::Basket, F::Player, F::Adventure}},
      {&PlayerState::SaveShopInfo, "SAVE SHOP INFO", {F::Shop, F::Player}},
      {&PlayerState::SaveAdventureInfo, "SAVE ADVENTURE INFO", {F::Adventure, F::Player}},
      {&PlayerState::SaveAdInfo, "SAVE AD INFO", {F::Ads, F::Player}},
  };
  for (const auto& c : cases) {
    // Both takes empty what earlier operations left behind. Without them the file list would hold
    // more than this operation's writes, and an older log line could satisfy the check.
    LocalDataManager::TakeWritten();
    engine::Log::TakeCaptured();
    (player().*c.op)();
    EXPECT_EQ(LocalDataManager::TakeWritten(), c.files) << c.line;
    EXPECT_TRUE(LogContains(c.line)) << c.line;
  }
}

}  // namespace
}  // namespace fw

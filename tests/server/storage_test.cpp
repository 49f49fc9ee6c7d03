// The storage on both backends: migrations, accounts, sessions, saves, gift boxes and coupons.
#include <gtest/gtest.h>

#include "server/storage/migrations.h"
#include "server/storage/pg_db.h"
#include "server/storage/sqlite_db.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Each test talks to the storage directly, with no handler between, and moves time only through
// the manual clock.
class StorageTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
  }
  Storage& s() { return db_->storage(); }

  // The generator gives the same pair at each draw, so callers need ids not yet used in the test.
  // A failure is recorded and yields an empty record, which keeps the function usable inside
  // expressions.
  PlayerRecord NewPlayer(const std::string& platformID, const std::string& cs) {
    auto p = s().CreateGuest({"dev", ""}, [&] { return GuestIds{platformID, cs}; });
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error());
    return p.ok() ? p.value() : PlayerRecord{};
  }

  std::unique_ptr<TestDb> db_;
};

TEST_P(StorageTest, FreshDatabaseIsAtTheLatestSchemaAndReopeningKeepsItsData) {
  EXPECT_EQ(s().SchemaVersion(), db::LatestSchemaVersion());
  const PlayerRecord p = NewPlayer("G_one", "CS1");
  // Opened while the first storage is still in use, on a schema that is already complete: the
  // start must find nothing to do and leave the player in place.
  auto again = db_->OpenAgain();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SchemaVersion(), db::LatestSchemaVersion());
  auto found = again->FindPlayer(p.id);
  ASSERT_TRUE(found.ok());
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->platformID, "G_one");
}

TEST_P(StorageTest, DatabaseOfANewerSchemaIsRefused) {
  {
    // substr(7) removes "sqlite:" to leave the file path. The connection bypasses the storage and
    // is closed at the end of the block, before the database is opened again.
    auto c = GetParam() == Backend::Sqlite ? db::OpenSqlite(db_->dbName().substr(7)) : db::OpenPostgres(db_->dbName());
    ASSERT_TRUE(c.ok());
    // Records one version above the latest known, as a later server would leave it.
    auto r = c.value()->Exec("INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, $3)",
                             {int64_t{db::LatestSchemaVersion() + 1}, std::string("from the future"), int64_t{0}});
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  // OpenStorage is called directly because OpenAgain would count the expected refusal as a test
  // failure.
  auto reopened = OpenStorage(db_->dbName(), db_->clockPtr());
  ASSERT_FALSE(reopened.ok());
  EXPECT_NE(reopened.error().find("newer"), std::string::npos) << reopened.error();
}

TEST_P(StorageTest, GuestIdsAreDrawnAgainWhenTaken) {
  NewPlayer("G_taken", "CS_TAKEN");
  int draws = 0;
  auto p = s().CreateGuest({}, [&] {
    ++draws;
    // The first pair collides only in its platform id and its CS code is free, so one taken half
    // is enough to reject the whole pair.
    return draws == 1 ? GuestIds{"G_taken", "CS_OTHER"} : GuestIds{"G_fresh", "CS_FRESH"};
  });
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(p->platformID, "G_fresh");
  EXPECT_EQ(p->csCode, "CS_FRESH");
  auto count = s().PlayerCount();
  ASSERT_TRUE(count.ok());
  // Two players, the one who held the id and the new one: the rejected draw left no row behind.
  EXPECT_EQ(count.value(), 2);
}

TEST_P(StorageTest, SettingsRoundTrip) {
  auto empty = s().GetSettings();
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->status, 0);
  // The values differ from field to field, so two columns swapped on the way in or out would be
  // noticed.
  ServerSettings set{1, 2003004, 1002003, "ios://x", "market://details?id=x", "back at 10:00"};
  ASSERT_TRUE(s().PutSettings(set).ok());
  auto got = s().GetSettings();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status, 1);
  EXPECT_EQ(got->latestIOSVersion, 2003004);
  EXPECT_EQ(got->latestAndroidVersion, 1002003);
  EXPECT_EQ(got->iosLink, "ios://x");
  EXPECT_EQ(got->androidLink, "market://details?id=x");
  EXPECT_EQ(got->inspection, "back at 10:00");
}

TEST_P(StorageTest, SessionsExpireAndAPlayerKeepsTheNewestTwenty) {
  const PlayerRecord p = NewPlayer("G_s", "CS_S");
  const int64_t now = db_->clock().NowSeconds();
  // The clock stands still and all expiries are equal, so the newest can be told only by the order
  // of the logins. Of hash0 to hash24, the first five must go.
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(s().RecordLogin(p.id, {}, "hash" + std::to_string(i), now + 100).ok());
  }
  for (int i = 0; i < 25; ++i) {
    auto got = s().SessionPlayer("hash" + std::to_string(i));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value().has_value(), i >= 5) << "hash" << i << ": exactly the newest twenty stay";
  }
  auto last = s().SessionPlayer("hash24");
  ASSERT_TRUE(last.ok());
  ASSERT_TRUE(last.value().has_value());
  EXPECT_EQ(last.value()->playerID, p.id);
  EXPECT_EQ(last.value()->expiresAt, now + 100);
  auto unknown = s().SessionPlayer("nothing");
  ASSERT_TRUE(unknown.ok());
  EXPECT_FALSE(unknown.value().has_value());

  db_->clock().AdvanceSeconds(101);
  auto expired = s().SessionPlayer("hash24");
  ASSERT_TRUE(expired.ok());
  EXPECT_FALSE(expired.value().has_value());
  auto swept = s().DeleteExpiredSessions();
  ASSERT_TRUE(swept.ok());
  // The five pruned sessions were gone already, and being refused as expired did not delete
  // hash24, so the sweep finds all twenty that were left.
  EXPECT_EQ(swept.value(), 20);
}

TEST_P(StorageTest, LoggingInByIdGivesThePlayerAsItWasAndRecordsTheLogin) {
  const PlayerRecord p = NewPlayer("G_in", "CS_IN");
  // From here the record shows the bound id, while the guest id still works for logging in. The
  // cases below use both.
  ASSERT_TRUE(s().BindPlatformID(p.id, "gpgs-in").ok());
  const PlayerRecord other = NewPlayer("G_other", "CS_OTHER");
  // A session of another player, to check at the end that pruning is kept to the player who logs
  // in.
  ASSERT_TRUE(s().RecordLogin(other.id, {}, "other", db_->clock().NowSeconds() + 100000).ok());

  // An unknown id is an ordinary answer without a value, not an error.
  auto unknown = s().LogIn("G_nobody", {"dev9", "push9"}, "nobody", db_->clock().NowSeconds() + 100);
  ASSERT_TRUE(unknown.ok()) << unknown.error();
  EXPECT_FALSE(unknown.value().has_value());
  auto none = s().SessionPlayer("nobody");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value()) << "an unknown id makes no session";

  // Both ids, a device given and not; each login gives the record as the one before left it. The
  // login time is kept to the minute: a login within it changes the row only for a new device.
  struct Case {
    const char* id;
    LoginInfo info;
    int64_t after;       // seconds after the previous login
    const char* device;  // stored afterwards
    bool stamped;        // the login time is this login's
  };
  // The minute runs from the last stamped login. The second case is 60 seconds after the first and
  // stamps. The third is 30 and the fourth 50 seconds after that, with no new device, so neither
  // does. The fifth is at 55 seconds, but dev2 is new, so it stamps. An empty device leaves the
  // stored one alone.
  const Case cases[] = {{"gpgs-in", {"dev1", "push1"}, 60, "dev1", true},
                        {"G_in", {"", ""}, 60, "dev1", true},
                        {"G_in", {"", ""}, 30, "dev1", false},
                        {"G_in", {"dev1", "push1"}, 20, "dev1", false},
                        {"G_in", {"dev2", ""}, 5, "dev2", true}};
  int64_t lastLogin = p.lastLoginAt;
  for (size_t i = 0; i < std::size(cases); ++i) {
    db_->clock().AdvanceSeconds(cases[i].after);
    const int64_t now = db_->clock().NowSeconds();
    const std::string hash = "in" + std::to_string(i);
    auto got = s().LogIn(cases[i].id, cases[i].info, hash, now + 100);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_TRUE(got.value().has_value()) << cases[i].id;
    EXPECT_EQ(got.value()->id, p.id);
    EXPECT_EQ(got.value()->platformID, "gpgs-in");
    // Compared before lastLogin moves on: the login returns the earlier time even when it stamps a
    // new one.
    EXPECT_EQ(got.value()->lastLoginAt, lastLogin) << "login " << i << ": the record as stored before it";
    auto stored = s().FindPlayer(p.id);
    ASSERT_TRUE(stored.ok() && stored.value().has_value());
    // Has to stand between the two checks, the one above expecting the old time and the one below
    // the new.
    if (cases[i].stamped) lastLogin = now;
    EXPECT_EQ(stored.value()->lastLoginAt, lastLogin) << "login " << i;
    EXPECT_EQ(stored.value()->deviceUID, cases[i].device) << "login " << i;
    auto session = s().SessionPlayer(hash);
    ASSERT_TRUE(session.ok() && session.value().has_value()) << "login " << i;
    EXPECT_EQ(session.value()->playerID, p.id);
    EXPECT_EQ(session.value()->expiresAt, now + 100);
  }
  // Unlike LogIn with an unknown id, RecordLogin with an id of no player is an error.
  auto ghost = s().RecordLogin(987654, {}, "ghost", db_->clock().NowSeconds() + 100);
  EXPECT_FALSE(ghost.ok()) << "a login of no player is refused";

  // The newest twenty sessions stay, the expired one goes at the next login; another player's stay.
  const int64_t now = db_->clock().NowSeconds();
  ASSERT_TRUE(s().LogIn("G_in", {}, "short", now + 1).ok());
  for (int i = 0; i < 22; ++i) {
    // Two seconds take the clock past the expiry of "short", so the login that follows can remove
    // it for its age.
    if (i == 2) db_->clock().AdvanceSeconds(2);
    ASSERT_TRUE(s().LogIn("G_in", {}, "many" + std::to_string(i), now + 100).ok());
  }
  // many0 and many1 are live but have at least twenty newer sessions after them, many2 to many21,
  // so the limit alone removes them.
  for (const std::string hash : {"in0", "in1", "in2", "in3", "in4", "short", "many0", "many1"}) {
    auto gone = s().SessionPlayer(hash);
    ASSERT_TRUE(gone.ok());
    EXPECT_FALSE(gone.value().has_value()) << hash;
  }
  for (int i = 2; i < 22; ++i) {
    auto kept = s().SessionPlayer("many" + std::to_string(i));
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(kept.value().has_value()) << "many" << i;
  }
  auto others = s().SessionPlayer("other");
  ASSERT_TRUE(others.ok());
  EXPECT_TRUE(others.value().has_value());
}

TEST_P(StorageTest, ASessionIsReadAgainWithinASecondAndDropsAtOnceWhenItsOwnLoginPrunesIt) {
  const PlayerRecord p = NewPlayer("G_c", "CS_C");
  // Takes the storage as a parameter, since the same session is asked of two storages that may
  // disagree for a while.
  const auto live = [&](Storage& st, const std::string& hash) {
    auto got = st.SessionPlayer(hash);
    EXPECT_TRUE(got.ok());
    return got.ok() && got.value().has_value();
  };
  const int64_t far = db_->clock().NowSeconds() + 100000;

  // Pruned by this storage's own logins: refused at once.
  ASSERT_TRUE(s().RecordLogin(p.id, {}, "own", far).ok());
  // The read leaves a copy in this storage, so the refusal below shows that its own logins drop
  // the copy as well as the row.
  ASSERT_TRUE(live(s(), "own"));
  // Twenty newer sessions, own0 to own19, leave no room for "own".
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(s().LogIn("G_c", {}, "own" + std::to_string(i), far).ok());
  EXPECT_FALSE(live(s(), "own")) << "pruned by this storage's login";

  // Pruned by another process: honoured here until this storage's copy is a second old.
  auto other = db_->OpenAgain();
  ASSERT_NE(other, nullptr);
  // Makes sure that a copy of own19 is held here before the other storage prunes the row.
  ASSERT_TRUE(live(s(), "own19"));
  // Twenty logins through the other storage push out what was there, own19 included, without this
  // storage hearing of it.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(other->RecordLogin(p.id, {}, "far" + std::to_string(i), far).ok());
  EXPECT_FALSE(live(*other, "own19"));
  EXPECT_TRUE(live(s(), "own19")) << "read within the second";
  // The copy serves for less than a second: at exactly one second the database is asked again.
  db_->clock().AdvanceSeconds(1);
  EXPECT_FALSE(live(s(), "own19"));

  // A session read just before its expiry is refused just after it, copy or not.
  const int64_t second = db_->clock().NowSeconds() + 10;
  // The clock goes to one millisecond before the expiry and then to one after it. The two reads
  // are 2 ms apart, so the copy is still fresh at the second, and the expiry has to be checked on
  // each read.
  db_->clock().SetMicros(second * 1000000 - 1000);
  ASSERT_TRUE(s().RecordLogin(p.id, {}, "brief", second).ok());
  ASSERT_TRUE(live(s(), "brief"));
  db_->clock().SetMicros(second * 1000000 + 1000);
  EXPECT_FALSE(live(s(), "brief"));
}

TEST_P(StorageTest, SettingsAreReadAgainWithinASecondAndAtOnceAfterTheirOwnChange) {
  ServerSettings first{0, 1, 1, "", "", "first"};
  ASSERT_TRUE(s().PutSettings(first).ok());
  // This read also fills the copy that must still answer after the other storage's change.
  ASSERT_EQ(s().GetSettings()->inspection, "first");

  // Another process (an admin command) changes them: seen once the copy is a second old.
  auto admin = db_->OpenAgain();
  ASSERT_NE(admin, nullptr);
  ServerSettings second{2, 1, 1, "", "", "second"};
  ASSERT_TRUE(admin->PutSettings(second).ok());
  EXPECT_EQ(s().GetSettings()->inspection, "first") << "answered from the copy within the second";
  db_->clock().AdvanceSeconds(1);
  auto renewed = s().GetSettings();
  ASSERT_TRUE(renewed.ok());
  EXPECT_EQ(renewed->inspection, "second");
  EXPECT_EQ(renewed->status, 2);

  // This storage's own change shows at once.
  ServerSettings third{1, 5, 6, "i", "a", "third"};
  // The clock does not move between the last read and the next, so the new values can only show if
  // this change replaces or drops the copy.
  ASSERT_TRUE(s().PutSettings(third).ok());
  auto own = s().GetSettings();
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->inspection, "third");
  EXPECT_EQ(own->latestAndroidVersion, 6);
}

TEST_P(StorageTest, TheSweepDropsEveryExpiredSessionAndNoLiveOne) {
  // More expired sessions than the sweep drops in one transaction.
  constexpr int kPlayers = 130;
  // Equal to the number of sessions a player may keep, so no login here prunes another and all 130
  // * 20 = 2600 rows are there for the sweep.
  constexpr int kPerPlayer = 20;
  std::vector<PlayerRecord> bulk(kPlayers);
  for (int i = 0; i < kPlayers; ++i) {
    bulk[static_cast<size_t>(i)].platformID = "G_bulk" + std::to_string(i);
    bulk[static_cast<size_t>(i)].csCode = "CS_BULK" + std::to_string(i);
  }
  ASSERT_TRUE(s().BulkInsertPlayers(bulk).ok());
  const int64_t now = db_->clock().NowSeconds();
  int expiring = 0;
  for (int i = 0; i < kPlayers; ++i) {
    auto p = s().FindPlayerByPlatformID("G_bulk" + std::to_string(i));
    ASSERT_TRUE(p.ok() && p.value().has_value());
    for (int k = 0; k < kPerPlayer; ++k) {
      // Players 0, 10 and so on to 120 each get one live session: 13 in all, which leaves 2600 -
      // 13 = 2587 to expire.
      const bool live = i % 10 == 0 && k == kPerPlayer - 1;  // the newest session of every tenth player
      if (!live) ++expiring;
      ASSERT_TRUE(s().RecordLogin(p.value()->id, {}, "h" + std::to_string(i) + "_" + std::to_string(k),
                                  live ? now + 1000 : now + 10)
                      .ok());
    }
  }
  // One second past the short expiry and far from the long one.
  db_->clock().AdvanceSeconds(11);
  auto expired = s().SessionPlayer("h1_0");
  ASSERT_TRUE(expired.ok());
  EXPECT_FALSE(expired.value().has_value()) << "an expired session is refused before any sweep";
  auto swept = s().DeleteExpiredSessions();
  ASSERT_TRUE(swept.ok()) << swept.error();
  // The sweep reports the total over all its transactions, 2587, not the size of the last one.
  EXPECT_EQ(swept.value(), expiring);
  auto again = s().DeleteExpiredSessions();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), 0);
  // Visits the same thirteen players and asks for the last session of each, the one made live
  // above.
  for (int i = 0; i < kPlayers; i += 10) {
    auto live = s().SessionPlayer("h" + std::to_string(i) + "_" + std::to_string(kPerPlayer - 1));
    ASSERT_TRUE(live.ok());
    EXPECT_TRUE(live.value().has_value()) << "player " << i;
  }
}

TEST_P(StorageTest, NicknameKeysAreUnique) {
  const PlayerRecord a = NewPlayer("G_a", "CS_A");
  const PlayerRecord b = NewPlayer("G_b", "CS_B");
  auto first = s().SetNickname(a.id, "Puffy", "puffy");
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), NickOutcome::Changed);
  // The spelling differs and the key is the same: uniqueness rests on the key alone, which the
  // caller supplies.
  auto second = s().SetNickname(b.id, "PUFFY", "puffy");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), NickOutcome::Taken);
  auto again = s().SetNickname(a.id, "PuFFy", "puffy");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), NickOutcome::Changed) << "a player may change the case of its own name";
  auto missing = s().SetNickname(999999, "Ghost", "ghost");
  ASSERT_TRUE(missing.ok());
  // A missing player is an outcome here, unlike in the saves, where it is an error.
  EXPECT_EQ(missing.value(), NickOutcome::NoPlayer);
  auto byKey = s().FindPlayerByNickKey("puffy");
  ASSERT_TRUE(byKey.ok() && byKey.value().has_value());
  // The name is the one a set last, which shows both that its second change was stored and that
  // b's refused one was not.
  EXPECT_EQ(byKey.value()->nickName, "PuFFy");
}

TEST_P(StorageTest, BoundIdLogsInAndTheGuestIdStillDoes) {
  const PlayerRecord a = NewPlayer("G_a", "CS_A");
  const PlayerRecord b = NewPlayer("G_b", "CS_B");
  auto bound = s().BindPlatformID(a.id, "gpgs-123");
  ASSERT_TRUE(bound.ok());
  EXPECT_EQ(bound.value(), BindOutcome::Bound);
  for (const char* id : {"gpgs-123", "G_a"}) {
    auto p = s().FindPlayerByPlatformID(id);
    ASSERT_TRUE(p.ok() && p.value().has_value()) << id;
    EXPECT_EQ(p.value()->id, a.id);
    // Whichever id was used for the search, the record shows the bound one.
    EXPECT_EQ(p.value()->platformID, "gpgs-123");
  }
  auto taken = s().BindPlatformID(b.id, "gpgs-123");
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken.value(), BindOutcome::Taken);
  // Binding the same id to the same player again succeeds, so a repeated request does no harm.
  auto twice = s().BindPlatformID(a.id, "gpgs-123");
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice.value(), BindOutcome::Bound);
  // Player a now shows its bound id, yet its guest id stays reserved. If b could bind "G_a", one
  // id would lead to two players.
  auto guestOfOther = s().BindPlatformID(b.id, "G_a");
  ASSERT_TRUE(guestOfOther.ok());
  EXPECT_EQ(guestOfOther.value(), BindOutcome::Taken);
}

TEST_P(StorageTest, SavesKeepTheBestDistanceAndPuffsMade) {
  const PlayerRecord p = NewPlayer("G_p", "CS_P");
  ASSERT_TRUE(s().SaveAdventure(p.id, {812.75, 3, 40, "1,0,1"}).ok());
  // Lower in distance and count, so the best values of 812.75 and 40 must stay, while the book
  // text has no best and is simply replaced by the later one.
  ASSERT_TRUE(s().SaveAdventure(p.id, {100.5, 4, 12, "1,1,1"}).ok());
  GameSave g;
  g.gold = 1234;
  g.leaf = 56;
  g.highestPuffLevel = 7;
  g.basketPuff = "1:0:0|2:0:0";
  g.treePuffCount = 2;
  g.totalMadePuff = 30;  // below the stored 40: kept at 40
  ASSERT_TRUE(s().SaveGame(p.id, g).ok());
  // Thirteen different values, so that any two levels exchanged between columns would fail the
  // comparison below.
  ASSERT_TRUE(s().SaveShop(p.id, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}).ok());
  AdTimes ad;
  // The three times differ only in their last digit. They are beyond what a double holds exactly,
  // so a detour through floating point would be likely to merge them; they have to stay text.
  ad.lastFreePaperBoxTime = "636188256000000000";
  ad.lastWatchAdTime = "636188256000000001";
  ad.lastFreeFebricBoxTime = "636188256000000002";
  ad.freeAdCount = 3;
  ASSERT_TRUE(s().SaveAd(p.id, ad).ok());
  auto got = s().FindPlayer(p.id);
  ASSERT_TRUE(got.ok() && got.value().has_value());
  const PlayerRecord& r = *got.value();
  EXPECT_DOUBLE_EQ(r.highestDistance, 812.75);
  EXPECT_EQ(r.totalMadePuff, 40);
  EXPECT_EQ(r.treePuffCount, 2);
  EXPECT_EQ(r.myBookInfo, "1,1,1");
  EXPECT_EQ(r.gold, 1234);
  EXPECT_EQ(r.leaf, 56);
  EXPECT_EQ(r.highestPuffLevel, 7);
  EXPECT_EQ(r.basketPuff, "1:0:0|2:0:0");
  EXPECT_EQ(r.shop, (ShopLevels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(r.ad.lastWatchAdTime, "636188256000000001");
  EXPECT_EQ(r.ad.freeAdCount, 3);
  // A save that finds no row to change must not pass for a success.
  EXPECT_FALSE(s().SaveShop(424242, {}).ok()) << "a save for no player is an error";
}

TEST_P(StorageTest, GiftBoxClaimOutcomes) {
  const PlayerRecord a = NewPlayer("G_a", "CS_A");
  const PlayerRecord b = NewPlayer("G_b", "CS_B");
  GiftBoxContents terms;
  terms.rewardType = 2;
  terms.iconType = 2;
  terms.rewardAmount = 50;
  terms.validSeconds = 3600;
  terms.localizeKey = "S00183";
  ASSERT_TRUE(s().SendGiftBox(a.id, terms, "test").ok());
  // The same terms with a shorter life, so the second box runs out while the first would still be
  // open.
  terms.validSeconds = 60;
  ASSERT_TRUE(s().SendGiftBox(a.id, terms, "test").ok());
  auto open = s().OpenGiftBoxes(a.id, 100);
  ASSERT_TRUE(open.ok());
  ASSERT_EQ(open->size(), 2u);
  // Boxes are listed in the order they were sent, so index 0 is the one valid for an hour.
  const int64_t longBox = open.value()[0].id;
  const int64_t shortBox = open.value()[1].id;
  EXPECT_EQ(open.value()[0].rewardAmount, 50);
  EXPECT_EQ(open.value()[0].localizeKey, "S00183");

  struct Case {
    int64_t player;
    int64_t box;
    ClaimOutcome want;
  };
  // The order matters: the attempt by b comes first and must leave the box open, or the owner's
  // claim after it would not succeed.
  const Case cases[] = {
      {b.id, longBox, ClaimOutcome::OtherPlayer},
      {a.id, longBox, ClaimOutcome::Claimed},
      {a.id, longBox, ClaimOutcome::AlreadyClaimed},
      {a.id, 987654, ClaimOutcome::NotFound},
  };
  for (const Case& c : cases) {
    auto r = s().ClaimGiftBox(c.player, c.box);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c.want) << "player " << c.player << " box " << c.box;
  }
  // One second past the short box's life. The long box has time left, but it was claimed above.
  db_->clock().AdvanceSeconds(61);
  auto late = s().ClaimGiftBox(a.id, shortBox);
  ASSERT_TRUE(late.ok());
  EXPECT_EQ(late.value(), ClaimOutcome::Expired);
  auto after = s().OpenGiftBoxes(a.id, 100);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->empty()) << "claimed and expired boxes are not listed";
}

TEST_P(StorageTest, GiftBoxesToEveryPlayer) {
  NewPlayer("G_a", "CS_A");
  NewPlayer("G_b", "CS_B");
  const PlayerRecord c = NewPlayer("G_c", "CS_C");
  GiftBoxContents terms;
  terms.rewardAmount = 100;
  // Without a player the box goes to everyone, and the result is the number of boxes made, here
  // one for each of the three players.
  auto sent = s().SendGiftBox(std::nullopt, terms, "all");
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(sent.value(), 3);
  auto open = s().OpenGiftBoxes(c.id, 100);
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open->size(), 1u);
  EXPECT_FALSE(s().SendGiftBox(int64_t{777777}, terms, "x").ok()) << "no such player";
}

TEST_P(StorageTest, CouponOutcomes) {
  const PlayerRecord a = NewPlayer("G_a", "CS_A");
  const PlayerRecord b = NewPlayer("G_b", "CS_B");
  const PlayerRecord c = NewPlayer("G_c", "CS_C");
  const int64_t now = db_->clock().NowSeconds();
  CouponTerms two;
  two.code = "SPRING2024AB";
  // Two uses for three players, so that the third to ask finds the coupon used up.
  two.maxUses = 2;
  two.rewards = {GiftBoxContents{1, 1, 500, 7 * 86400, "S00190", ""}, GiftBoxContents{2, 2, 20, 86400, "S00191", "v"}};
  ASSERT_TRUE(s().CreateCoupon(two).ok());
  EXPECT_FALSE(s().CreateCoupon(two).ok()) << "a code exists once";
  CouponTerms old;
  old.code = "OLDCOUPON123";
  old.expiresAt = now + 10;
  old.rewards = {GiftBoxContents{}};
  ASSERT_TRUE(s().CreateCoupon(old).ok());

  struct Case {
    int64_t player;
    std::string code;
    CouponOutcome want;
  };
  // Player a's second attempt must not count as a use. If it did, the two uses would be spent
  // before b asks, and b would get UsedUp instead of Redeemed.
  const Case cases[] = {
      {a.id, "NOSUCHCODE12", CouponOutcome::NotFound},
      {a.id, "SPRING2024AB", CouponOutcome::Redeemed},
      {a.id, "SPRING2024AB", CouponOutcome::AlreadyRedeemed},
      {b.id, "SPRING2024AB", CouponOutcome::Redeemed},
      {c.id, "SPRING2024AB", CouponOutcome::UsedUp},
  };
  for (const Case& k : cases) {
    auto r = s().RedeemCoupon(k.player, k.code);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), k.want) << k.player << " " << k.code;
  }
  auto boxes = s().OpenGiftBoxes(a.id, 100);
  ASSERT_TRUE(boxes.ok());
  // One redemption makes a box for each reward, listed in the order of the coupon's rewards: 500
  // first, then the one of type 2.
  ASSERT_EQ(boxes->size(), 2u);
  EXPECT_EQ(boxes.value()[0].rewardAmount, 500);
  EXPECT_EQ(boxes.value()[1].rewardType, 2);
  EXPECT_EQ(boxes.value()[1].localizeValue, "v");
  // A box's life runs from the redemption and not from the coupon's creation, so it lasts at least
  // 7 * 86400 = 604800 seconds from now.
  EXPECT_GE(boxes.value()[0].expiresAt, now + 7 * 86400);
  auto none = s().OpenGiftBoxes(c.id, 100);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty()) << "a refused redemption creates nothing";
  auto rec = s().FindCoupon("SPRING2024AB");
  ASSERT_TRUE(rec.ok() && rec.value().has_value());
  // Five attempts, of which only the two successful ones are counted.
  EXPECT_EQ(rec.value()->usedCount, 2);
  EXPECT_EQ(rec.value()->terms.rewards.size(), 2u);

  // One second past the coupon's expiry. Player c has not redeemed it and no use is recorded, so
  // only its age can be the reason for the refusal.
  db_->clock().AdvanceSeconds(11);
  auto expired = s().RedeemCoupon(c.id, "OLDCOUPON123");
  ASSERT_TRUE(expired.ok());
  EXPECT_EQ(expired.value(), CouponOutcome::Expired);
}

TEST_P(StorageTest, CrossPromotionOncePerPlayerAndPerDevice) {
  const PlayerRecord a = NewPlayer("G_a", "CS_A");
  const PlayerRecord b = NewPlayer("G_b", "CS_B");
  struct Case {
    int64_t player;
    std::string device;
    CrossPromoOutcome want;
  };
  // The second case fails on the player and the third on the device, so either is enough for a
  // refusal. The last shows that b's refused attempt did not mark b as having received.
  const Case cases[] = {
      {a.id, "phone-1", CrossPromoOutcome::NowReceived},
      {a.id, "phone-2", CrossPromoOutcome::AlreadyReceived},
      {b.id, "phone-1", CrossPromoOutcome::AlreadyReceived},
      {b.id, "phone-3", CrossPromoOutcome::NowReceived},
  };
  for (const Case& c : cases) {
    auto r = s().ClaimCrossPromo(c.player, c.device);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c.want) << c.player << " " << c.device;
  }
}

// Runs each test once per backend; those for PostgreSQL are skipped or fail in SetUp when no
// database is named.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing

// The operator's commands against a real storage.
#include <gtest/gtest.h>

#include <sstream>

#include "server/admin.h"
#include "server/names.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Runs whole operator command lines through RunAdmin against a database opened for the backend
// under test, then judges each by its exit code, its printed text and what the storage holds
// afterwards. Reading back through the storage keeps a command from passing on its own word. The
// exit codes form a contract: 0 for done, 1 for a well-formed command that the stored data
// refuses, 2 for a command line that is wrong in itself. Each test starts from a database of its
// own, and fixed ids and totals rely on that.
class AdminTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use db_ without checking
  // it again.
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
  }
  // Returns the exit code. Both streams are emptied first, so out_ and err_ hold the text of the
  // latest command only; check them before the next Run. The word "admin" fills the place of the
  // program name, ahead of the words under test.
  int Run(const std::vector<std::string>& words) {
    out_.str("");
    err_.str("");
    std::vector<std::string> args{"admin"};
    args.insert(args.end(), words.begin(), words.end());
    return RunAdmin(db_->storage(), db_->clock(), args, out_, err_);
  }
  Storage& s() { return db_->storage(); }
  // Both outside ids come from n: "a" gives G_a and CSa, so a test can name the player by
  // --platform or --cs without keeping the ids. The returned id is the storage's own.
  int64_t Guest(const std::string& n) {
    auto p = s().CreateGuest({}, [&] { return GuestIds{"G_" + n, "CS" + n}; });
    EXPECT_TRUE(p.ok());
    return p->id;
  }

  std::unique_ptr<TestDb> db_;
  std::ostringstream out_, err_;
};

TEST_P(AdminTest, StatusSetAndShow) {
  ASSERT_EQ(Run({"status", "set", "--status", "update", "--android-version", "1.2.3", "--android-link",
                 "market://details?id=fernwick", "--inspection", "back soon"}),
            0)
      << err_.str();
  auto got = s().GetSettings();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status, 1);
  // The three parts become one number that compares in version order: 1 * 1000000 + 2 * 1000 + 3 =
  // 1002003.
  EXPECT_EQ(got->latestAndroidVersion, 1002003);
  EXPECT_EQ(got->androidLink, "market://details?id=fernwick");
  ASSERT_EQ(Run({"status", "set", "--status", "maintenance"}), 0);
  got = s().GetSettings();
  EXPECT_EQ(got->status, 2);
  EXPECT_EQ(got->latestAndroidVersion, 1002003) << "unnamed settings stay";
  ASSERT_EQ(Run({"status", "show"}), 0);
  EXPECT_NE(out_.str().find("maintenance"), std::string::npos) << out_.str();
}

TEST_P(AdminTest, CouponsAreCreatedWithTheirGifts) {
  ASSERT_EQ(Run({"coupon", "create", "summer2025ab", "--gift", "gold:500:S00190", "--gift", "leaf:5", "--uses",
                 "100", "--expires-in", "30d", "--box-days", "3"}),
            0)
      << err_.str();
  // Typed in lower case, the code is found and listed in upper case, so the second create below
  // counts as a duplicate.
  auto c = s().FindCoupon("SUMMER2025AB");
  ASSERT_TRUE(c.ok() && c.value().has_value());
  EXPECT_EQ(c.value()->terms.maxUses, 100);
  // 30d is 30 * 86400 = 2592000 seconds from the storage's clock; a difference of up to 5 seconds
  // passes.
  EXPECT_NEAR(static_cast<double>(c.value()->terms.expiresAt), static_cast<double>(db_->clock().NowSeconds() + 30 * 86400), 5);
  ASSERT_EQ(c.value()->terms.rewards.size(), 2u);
  EXPECT_EQ(c.value()->terms.rewards[0].rewardAmount, 500);
  EXPECT_EQ(c.value()->terms.rewards[0].localizeKey, "S00190");
  EXPECT_EQ(c.value()->terms.rewards[1].rewardType, 2);
  // --box-days is a length of time, 3 * 86400 = 259200 seconds, kept apart from the moment the
  // coupon itself expires.
  EXPECT_EQ(c.value()->terms.rewards[1].validSeconds, 3 * 86400);
  EXPECT_EQ(Run({"coupon", "create", "SUMMER2025AB", "--gift", "gold:1"}), 1) << "the code exists";
  // A bare date means its first second in UTC, as the list shows below.
  ASSERT_EQ(Run({"coupon", "create", "--random", "--gift", "gold:1", "--expires", "2030-01-02"}), 0);
  ASSERT_EQ(Run({"coupon", "list"}), 0);
  EXPECT_NE(out_.str().find("SUMMER2025AB"), std::string::npos);
  EXPECT_NE(out_.str().find("2030-01-02T00:00:00Z"), std::string::npos) << out_.str();
}

TEST_P(AdminTest, GiftBoxesToOneOrAll) {
  const int64_t a = Guest("a");
  // A second player makes --all differ from a single send: it must report 2 boxes.
  Guest("b");
  ASSERT_EQ(Run({"giftbox", "send", "--player", std::to_string(a), "--type", "leaf", "--amount", "30", "--key",
                 "S00301", "--days", "2"}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"giftbox", "send", "--all", "--type", "gold", "--amount", "1000"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("sent 2 gift boxes"), std::string::npos) << out_.str();
  auto boxes = s().OpenGiftBoxes(a, 10);
  ASSERT_TRUE(boxes.ok());
  ASSERT_EQ(boxes->size(), 2u);
  // The leaf box was sent first and comes first. No icon was named, yet the icon type is 2, the
  // same as the reward type.
  EXPECT_EQ(boxes.value()[0].rewardType, 2);
  EXPECT_EQ(boxes.value()[0].iconType, 2);
  EXPECT_EQ(boxes.value()[0].localizeKey, "S00301");
  ASSERT_EQ(Run({"giftbox", "send", "--platform", "G_b", "--type", "gold", "--amount", "5"}), 0) << err_.str();
  ASSERT_EQ(Run({"player", "show", std::to_string(a)}), 0);
  EXPECT_NE(out_.str().find("platform id: G_a"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("leaf 30"), std::string::npos) << out_.str();
  ASSERT_EQ(Run({"player", "show", "--cs", "CSb"}), 0);
  EXPECT_NE(out_.str().find("G_b"), std::string::npos);
}

TEST_P(AdminTest, SeededPlayersGiveTheRankingsDepth) {
  // These three come first in an empty database, so Bee3 gets id 3. With the 300 below the total
  // is 303.
  ASSERT_EQ(Run({"players", "seed", "--count", "3", "--prefix", "Bee"}), 0) << err_.str();
  ASSERT_EQ(Run({"players", "seed", "--count", "300", "--unnamed", "--seed", "7"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("seeded 300 players"), std::string::npos) << out_.str();
  auto count = s().PlayerCount();
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value(), 303);
  auto bee = s().FindPlayerByNickKey(NicknameKey("Bee3"));
  ASSERT_TRUE(bee.ok() && bee.value().has_value()) << "named by prefix and number";
  EXPECT_EQ(bee.value()->id, 3);
  for (RankKind kind : {RankKind::Distance, RankKind::MadePuff}) {
    auto page = s().RankingPage(kind, 1, 30);
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->rows.size(), 30u);
    EXPECT_EQ(page->totalCount, 303);
    auto value = [kind](const RankRow& r) { return kind == RankKind::Distance ? r.highestDistance : r.totalMadePuff; };
    EXPECT_GT(value(page->rows.front()), value(page->rows.back())) << "the values are spread";
    // 303 players at 30 a page fill ten pages and leave 3 rows for page 11, the last of them at
    // place 303.
    auto last = s().RankingPage(kind, 11, 30);
    ASSERT_TRUE(last.ok());
    ASSERT_EQ(last->rows.size(), 3u);
    EXPECT_EQ(last->rows.back().place, 303);
    EXPECT_EQ(last->rows.back().playerID, 303) << "one seed's players stand in the order they were made";
  }
  // Names past the nickname rules and bad counts are refused before anything is written.
  auto before = s().PlayerCount();
  // Exit code 2 for each: a prefix too long, one with brackets, a count of zero, and a prefix
  // together with --unnamed, which contradict each other.
  EXPECT_EQ(Run({"players", "seed", "--count", "2", "--prefix", "VeryLongPrefixName"}), 2);
  EXPECT_EQ(Run({"players", "seed", "--count", "2", "--prefix", "[b]"}), 2);
  EXPECT_EQ(Run({"players", "seed", "--count", "0"}), 2);
  EXPECT_EQ(Run({"players", "seed", "--count", "2", "--prefix", "A", "--unnamed"}), 2);
  EXPECT_EQ(s().PlayerCount().value(), before.value());
}

TEST_P(AdminTest, GiftBoxExpiryInDaysOrAnyDuration) {
  const int64_t a = Guest("a");
  // Read once and compared exactly with all three expiries, so the clock must stand still while
  // the commands run.
  const int64_t now = db_->clock().NowSeconds();
  ASSERT_EQ(Run({"giftbox", "send", "--player", std::to_string(a), "--type", "gold", "--amount", "1", "--days", "2"}), 0)
      << err_.str();
  ASSERT_EQ(Run({"giftbox", "send", "--player", std::to_string(a), "--type", "gold", "--amount", "2", "--expires-in",
                 "90s"}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"giftbox", "send", "--player", std::to_string(a), "--type", "gold", "--amount", "3", "--expires-in",
                 "53h"}),
            0)
      << err_.str();
  auto boxes = s().OpenGiftBoxes(a, 10);
  ASSERT_TRUE(boxes.ok());
  ASSERT_EQ(boxes->size(), 3u);
  EXPECT_EQ(boxes.value()[0].expiresAt, now + 2 * 86400);
  EXPECT_EQ(boxes.value()[1].expiresAt, now + 90);
  // 53 hours is 190800 seconds, not a whole number of days, so rounding to days would show here.
  EXPECT_EQ(boxes.value()[2].expiresAt, now + 53 * 3600);
}

TEST_P(AdminTest, UsageErrorsChangeNothing) {
  // The player must exist: an --all command that slipped through would then leave a box to find.
  const int64_t a = Guest("a");
  // Each entry breaks one rule, such as a missing or unknown word, no gift, an amount of zero or
  // below, no receiver or two, a flag without its value, or two expiries at once.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"nothing"},
      {"status"},
      {"status", "set", "--status", "sleeping"},
      {"status", "set", "--android-version", "one"},
      {"coupon", "create", "SHORT", "--gift", "gold:1"},
      {"coupon", "create", "ABCDEFGHIJKL"},
      {"coupon", "create", "ABCDEFGHIJKL", "--gift", "diamond:5"},
      {"coupon", "create", "ABCDEFGHIJKL", "--gift", "gold:0"},
      {"coupon", "create", "ABCDEFGHIJKL", "--gift", "gold:5", "--expires", "tomorrow"},
      {"giftbox", "send", "--type", "gold", "--amount", "5"},
      {"giftbox", "send", "--all", "--player", std::to_string(a), "--type", "gold", "--amount", "5"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount", "-5"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount", "5", "--expires-in", "0s"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount", "5", "--expires-in", "soon"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount", "5", "--expires-in", "3651d"},
      {"giftbox", "send", "--all", "--type", "gold", "--amount", "5", "--days", "2", "--expires-in", "5h"},
      {"player", "show"},
  };
  for (const auto& args : bad) {
    std::string line;
    for (const auto& w : args) line += w + " ";
    EXPECT_EQ(Run(args), 2) << line;
    EXPECT_FALSE(err_.str().empty()) << line;
  }
  // The form is right but no such player exists, so the code is 1 and not 2.
  EXPECT_EQ(Run({"player", "show", "424242"}), 1);
  EXPECT_EQ(Run({"giftbox", "send", "--player", "424242", "--type", "gold", "--amount", "5"}), 1);
  auto boxes = s().AllGiftBoxes(a);
  ASSERT_TRUE(boxes.ok());
  EXPECT_TRUE(boxes->empty());
  auto coupons = s().ListCoupons();
  ASSERT_TRUE(coupons.ok());
  EXPECT_TRUE(coupons->empty());
  auto settings = s().GetSettings();
  ASSERT_TRUE(settings.ok());
  // A fresh database has status 0, so neither bad status command stored anything.
  EXPECT_EQ(settings->status, 0);
}

// Runs every test above once per backend; without it the parameterized tests would have no values
// to run with.
INSTANTIATE_TEST_SUITE_P(Backends, AdminTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing

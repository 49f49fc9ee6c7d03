// Racing requests on both backends: of the claims of one gift box exactly one wins, a coupon's use
// limit holds, one player redeems a coupon once, and one nickname goes to one player.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Sets twelve threads going together against one storage and one handler, then checks the answers
// they got and, in most tests, the records left behind. Players, boxes and coupons are made on the
// main thread first, so only the operation under test is contended. Race lines the threads up,
// runs the body once on each and returns the number of SUCCESS answers; handler tests turn any
// reply other than 200 into ERROR, so it cannot count as a win. The last two tests call the
// storage directly and keep their own counters, returning ERROR only because Race needs a status.
// Bodies run at the same time, so they share nothing but atomics and data that is no longer
// changing.
constexpr int kThreads = 12;

class ConcurrencyTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    StorageOptions o;
    // The pool is as large as the number of threads; with a smaller one they might queue for a
    // connection instead of meeting in the database.
    o.poolSize = kThreads;
    db_ = TestDb::Open(GetParam(), o);
    ASSERT_NE(db_, nullptr);
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
  }

  // Runs `body(i)` on kThreads threads released at once; counts the SUCCESS answers.
  int Race(const std::function<puff::STATUS(int)>& body) {
    std::latch start(kThreads);
    std::atomic<int> wins{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // The index is captured by value because the loop moves on while the threads run. The other
      // captures are references to locals, which is sound because every thread is joined before
      // Race returns.
      threads.emplace_back([&, i] {
        // No thread passes until the twelfth has arrived, so the early ones cannot finish before
        // the late ones exist.
        start.arrive_and_wait();
        if (body(i) == puff::SUCCESS) ++wins;
      });
    }
    for (std::thread& t : threads) t.join();
    return wins.load();
  }

  std::unique_ptr<TestDb> db_;
  std::unique_ptr<RequestHandler> handler_;
};

TEST_P(ConcurrencyTest, OneOfManyClaimsOfABoxWins) {
  const Player p = LoginGuest(*handler_);
  GiftBoxContents terms;
  terms.rewardAmount = 500;
  ASSERT_TRUE(db_->storage().SendGiftBox(p.id, terms, "t").ok());
  auto boxes = db_->storage().OpenGiftBoxes(p.id, 10);
  ASSERT_TRUE(boxes.ok() && boxes->size() == 1);
  puff::GiftBoxReward claim;
  claim.set_id(boxes.value()[0].id);
  std::atomic<int> refusedAsTaken{0};
  const int wins = Race([&](int) {
    HttpReply r = Send(*handler_, p, puff::Packet::GiftBoxReward, claim);
    if (r.status != 200) return puff::ERROR;
    const puff::STATUS s = DecodeReply(r.body).giftboxrewardresult().status();
    if (s == puff::EXIST) ++refusedAsTaken;
    return s;
  });
  EXPECT_EQ(wins, 1);
  // One win and eleven EXIST account for all twelve requests; an error or a NOT_FOUND would leave
  // this count short.
  EXPECT_EQ(refusedAsTaken.load(), kThreads - 1);
}

TEST_P(ConcurrencyTest, ACouponsUseLimitHoldsUnderRacingPlayers) {
  std::vector<Player> players;
  for (int i = 0; i < kThreads; ++i) players.push_back(LoginGuest(*handler_));
  CouponTerms c;
  c.code = "FIVEONLY0000";
  c.maxUses = 5;
  c.rewards = {GiftBoxContents{}};
  ASSERT_TRUE(db_->storage().CreateCoupon(c).ok());
  // Each thread redeems as a different player, so the once-per-player rule cannot be what stops
  // them: of twelve attempts the limit admits five.
  const int wins = Race([&](int i) {
    puff::Coupon m;
    m.set_playerid(players[static_cast<size_t>(i)].id);
    m.set_couponno(c.code);
    HttpReply r = Send(*handler_, players[static_cast<size_t>(i)], puff::Packet::Coupon, m);
    return r.status == 200 ? DecodeReply(r.body).couponresult().status() : puff::ERROR;
  });
  EXPECT_EQ(wins, 5);
  auto rec = db_->storage().FindCoupon(c.code);
  ASSERT_TRUE(rec.ok() && rec.value().has_value());
  // The stored count is compared as well, since it could drift from the number of successes that
  // were reported.
  EXPECT_EQ(rec.value()->usedCount, 5);
}

TEST_P(ConcurrencyTest, OnePlayerRedeemsACouponOnceUnderRacingRequests) {
  const Player p = LoginGuest(*handler_);
  CouponTerms c;
  c.code = "ONCEPERHEAD1";
  c.rewards = {GiftBoxContents{}};
  ASSERT_TRUE(db_->storage().CreateCoupon(c).ok());
  const int wins = Race([&](int) {
    puff::Coupon m;
    m.set_playerid(p.id);
    m.set_couponno(c.code);
    HttpReply r = Send(*handler_, p, puff::Packet::Coupon, m);
    return r.status == 200 ? DecodeReply(r.body).couponresult().status() : puff::ERROR;
  });
  EXPECT_EQ(wins, 1);
  // Each redemption grants one box, so a second box would expose a losing request that still left
  // its reward. The limit of 100 leaves room for such extras to show.
  auto boxes = db_->storage().OpenGiftBoxes(p.id, 100);
  ASSERT_TRUE(boxes.ok());
  EXPECT_EQ(boxes->size(), 1u);
}

TEST_P(ConcurrencyTest, OneNicknameGoesToOnePlayer) {
  std::vector<Player> players;
  for (int i = 0; i < kThreads; ++i) players.push_back(LoginGuest(*handler_));
  const int wins = Race([&](int i) {
    puff::NickNameChange m;
    m.set_playerid(players[static_cast<size_t>(i)].id);
    // Six threads ask for each spelling, so a single winner is possible only if uniqueness ignores
    // case.
    m.set_nickname(i % 2 ? "Bramble" : "BRAMBLE");
    HttpReply r = Send(*handler_, players[static_cast<size_t>(i)], puff::Packet::NickNameChange, m);
    return r.status == 200 ? DecodeReply(r.body).nicknamechangeresult().status() : puff::ERROR;
  });
  EXPECT_EQ(wins, 1);
}

// Writes that race may be committed together; one that fails (a name taken) must not undo the
// others that went with it.
TEST_P(ConcurrencyTest, AWriteThatFailsLeavesTheWritesRacingItStored) {
  std::vector<int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    const std::string n = std::to_string(i);
    auto p = db_->storage().CreateGuest({}, [&] { return GuestIds{"G_race" + n, "CS_RACE" + n}; });
    ASSERT_TRUE(p.ok()) << p.error();
    ids.push_back(p->id);
  }
  std::atomic<int> shared{0};
  std::atomic<int> own{0};
  Race([&](int i) {
    const int64_t id = ids[static_cast<size_t>(i)];
    // Odd threads take names of their own, such as Own3, and the six even ones compete for Shared.
    // The expected result is one Shared and six own names.
    const bool mine = i % 2 == 1;
    const std::string name = mine ? "Own" + std::to_string(i) : "Shared";
    // The last argument is the lower-case key under which the name is looked up again below.
    auto r = db_->storage().SetNickname(id, name, mine ? "own" + std::to_string(i) : "shared");
    if (r.ok() && r.value() == NickOutcome::Changed) ++(mine ? own : shared);
    return puff::ERROR;
  });
  EXPECT_EQ(shared.load(), 1);
  EXPECT_EQ(own.load(), kThreads / 2);
  // Reading the names back catches a write that was reported as Changed but undone together with a
  // failed one.
  for (int i = 1; i < kThreads; i += 2) {
    auto p = db_->storage().FindPlayerByNickKey("own" + std::to_string(i));
    ASSERT_TRUE(p.ok());
    ASSERT_TRUE(p.value().has_value()) << i;
    EXPECT_EQ(p.value()->nickName, "Own" + std::to_string(i));
  }
}

TEST_P(ConcurrencyTest, RacingLoginsEachGetTheirOwnOutcome) {
  // Logins that share the writer's batches, some of them of no player (refused): each caller gets
  // its own answer back, and every login that succeeded left a working session.
  constexpr int kRounds = 30;
  std::vector<int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    const std::string n = std::to_string(i);
    auto p = db_->storage().CreateGuest({}, [&] { return GuestIds{"G_in" + n, "CS_IN" + n}; });
    ASSERT_TRUE(p.ok()) << p.error();
    ids.push_back(p->id);
  }
  std::atomic<int> wrong{0};
  const int64_t expires = db_->clock().NowSeconds() + 1000;
  Race([&](int i) {
    for (int k = 0; k < kRounds; ++k) {
      // The hash is unique to the thread and round, for example t3_7, so a session found later can
      // only come from that login.
      const std::string hash = "t" + std::to_string(i) + "_" + std::to_string(k);
      // In every round four of the twelve threads log in a player id that does not exist, which
      // mixes failures with successes. A success here is an error.
      if ((i + k) % 3 == 0) {
        if (db_->storage().RecordLogin(987654 + i, {}, hash, expires).ok()) ++wrong;
      } else {
        auto got = db_->storage().LogIn("G_in" + std::to_string(i), {}, hash, expires);
        // The returned id must be the caller's own; another player's would mean that answers were
        // swapped between threads.
        if (!got.ok() || !got.value() || got.value()->id != ids[static_cast<size_t>(i)]) ++wrong;
      }
    }
    return puff::ERROR;
  });
  EXPECT_EQ(wrong.load(), 0);
  for (int i = 0; i < kThreads; ++i) {
    // Rounds 20 to 29 are read back, leaving out those where the login was meant to be refused.
    for (int k = kRounds - 10; k < kRounds; ++k) {
      if ((i + k) % 3 == 0) continue;
      auto s = db_->storage().SessionPlayer("t" + std::to_string(i) + "_" + std::to_string(k));
      ASSERT_TRUE(s.ok());
      ASSERT_TRUE(s.value().has_value()) << i << " " << k;
      EXPECT_EQ(s.value()->playerID, ids[static_cast<size_t>(i)]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrencyTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing

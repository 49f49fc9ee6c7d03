// Rankings on both backends against a plain sort of the same players: pages, places, ties and the
// rows around a player, with and without rank marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/random.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// A player's expected standing in one of the two rankings: the oracle's counterpart of a RankRow.
struct Entry {
  int64_t id;
  int64_t value;
  int64_t reached;  // the order of the save that reached the value
};

// Each test has its own database and, beside it, a model of both rankings in dist_ and made_puff_.
// The model learns only of what goes through AddPlayer and Save. A test that writes through
// another storage leaves the model behind, so it must not call the Expect helpers after that.
class RankingTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    StorageOptions o;
    o.rankMarkEvery = 4;  // small, so that the marks are walked even with few players
    db_ = TestDb::Open(GetParam(), o);
    // A fatal failure in SetUp keeps the test body from running, so the tests may use db_ without
    // checking it.
    ASSERT_NE(db_, nullptr);
  }
  Storage& s() { return db_->storage(); }

  int64_t AddPlayer(const std::string& nick = "") {
    // The counter makes both ids unique within the test. The generator would give the same pair if
    // asked again, so it relies on the pair being free at the first draw.
    const std::string n = std::to_string(++made_);
    auto p = s().CreateGuest({}, [&] { return GuestIds{"G_" + n, "CS" + n}; });
    EXPECT_TRUE(p.ok());
    if (!nick.empty()) {
      EXPECT_TRUE(s().SetNickname(p->id, nick, nick).ok());
    }
    // A new player is ranked at once, with value 0, behind the zeros that came before it. Both
    // entries record one moment, so the increment has to stay in the first of these two
    // statements.
    dist_[p->id] = {p->id, 0, ++order_};
    made_puff_[p->id] = {p->id, 0, order_};
    return p->id;
  }

  // A run that ends with this distance and count; the oracle follows the storage's rules.
  void Save(int64_t id, double distance, int64_t made) {
    ASSERT_TRUE(s().SaveAdventure(id, {distance, 0, made, ""}).ok());
    ++order_;
    // Distances rank by whole metres: 500.9 and then 500.95 both become 500, so the second is no
    // improvement and the earlier moment stands.
    const int64_t whole = static_cast<int64_t>(distance);
    // Strictly greater, here and for the count below: reaching the same value again must not renew
    // the moment, or the player would fall behind others tied with it.
    if (whole > dist_[id].value) dist_[id] = {id, whole, order_};
    if (made > made_puff_[id].value) made_puff_[id] = {id, made, order_};
  }

  std::vector<Entry> Oracle(RankKind kind) const {
    std::vector<Entry> out;
    for (const auto& [id, e] : kind == RankKind::Distance ? dist_ : made_puff_) out.push_back(e);
    // Higher value first, then the earlier moment, then the lower id. Each entry of one ranking
    // took its own order number, so the id only completes the ordering.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
      if (a.value != b.value) return a.value > b.value;
      if (a.reached != b.reached) return a.reached < b.reached;
      return a.id < b.id;
    });
    return out;
  }

  void ExpectPagesMatch(RankKind kind, int pageSize) {
    const std::vector<Entry> want = Oracle(kind);
    // The two extra pages cover a part-filled last page and at least one page past the end. With
    // 57 players and 7 a page, 57 / 7 + 2 = 10: page 9 holds the one row left over and page 10
    // must be empty.
    const int64_t pages = static_cast<int64_t>(want.size()) / pageSize + 2;
    for (int64_t page = 1; page <= pages; ++page) {
      auto got = s().RankingPage(kind, page, pageSize);
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(got->totalCount, static_cast<int64_t>(want.size()));
      const size_t start = static_cast<size_t>((page - 1) * pageSize);
      // The comparison has to come first, because the subtraction is unsigned and would wrap. For
      // 57 players and 7 a page, page 10 starts at 63 and expects 0 rows, while page 9 starts at
      // 56 and expects 1.
      const size_t n = start >= want.size() ? 0 : std::min<size_t>(pageSize, want.size() - start);
      // Fatal, since the loop below indexes got->rows up to n.
      ASSERT_EQ(got->rows.size(), n) << "page " << page;
      for (size_t i = 0; i < n; ++i) {
        const RankRow& r = got->rows[i];
        const Entry& e = want[start + i];
        EXPECT_EQ(r.playerID, e.id) << "page " << page << " row " << i;
        EXPECT_EQ(r.place, static_cast<int64_t>(start + i + 1));
        EXPECT_EQ(kind == RankKind::Distance ? r.highestDistance : r.totalMadePuff, e.value);
      }
    }
  }

  // Compares each row with the oracle by the place it claims, so the window may begin anywhere as
  // long as it is full, unbroken and holds the player. Where it begins is pinned down by
  // AroundTheFirstAndTheLastPlayer.
  void ExpectAroundMatches(RankKind kind, int64_t id, int rows) {
    const std::vector<Entry> want = Oracle(kind);
    auto got = s().RankingAround(kind, id, rows);
    ASSERT_TRUE(got.ok()) << got.error();
    // The window keeps its full size near either end of the ranking and shrinks only when there
    // are fewer players than rows asked for.
    ASSERT_EQ(got->rows.size(), std::min<size_t>(rows, want.size()));
    bool sawSelf = false;
    for (const RankRow& r : got->rows) {
      // Both bounds are fatal checks because the place becomes an index into want just below.
      ASSERT_GE(r.place, 1);
      ASSERT_LE(r.place, static_cast<int64_t>(want.size()));
      EXPECT_EQ(r.playerID, want[static_cast<size_t>(r.place - 1)].id) << "place " << r.place;
      sawSelf = sawSelf || r.playerID == id;
    }
    EXPECT_TRUE(sawSelf) << "the player's own row is among the rows";
    for (size_t i = 1; i < got->rows.size(); ++i) EXPECT_EQ(got->rows[i].place, got->rows[i - 1].place + 1);
  }

  std::unique_ptr<TestDb> db_;
  std::map<int64_t, Entry> dist_;
  std::map<int64_t, Entry> made_puff_;
  // A logical clock shared by both rankings. Only the order of its values matters, not their
  // distance from each other.
  int64_t order_ = 0;
  int made_ = 0;
};

TEST_P(RankingTest, TiesGoToWhoReachedTheValueFirst) {
  const int64_t a = AddPlayer("a");
  const int64_t b = AddPlayer("b");
  const int64_t c = AddPlayer("c");
  Save(b, 500.9, 10);
  Save(a, 500.2, 10);  // the same whole metres, reached later
  Save(c, 501.0, 3);
  Save(b, 500.95, 2);  // not higher in whole metres: b keeps its moment
  // By now c has 501, while b and a both have 500, b since the first save and a since the second.
  // That gives c, b, a.
  auto page = s().RankingPage(RankKind::Distance, 1, 30);
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page->rows.size(), 3u);
  EXPECT_EQ(page->rows[0].playerID, c);
  EXPECT_EQ(page->rows[1].playerID, b);
  EXPECT_EQ(page->rows[2].playerID, a);
  EXPECT_EQ(page->rows[1].highestDistance, 500);
  EXPECT_EQ(page->rows[0].nickname, "c");
  // By puffs made, b and a tie at 10 with b first, and c has 3. The last save's count of 2 must
  // not lower b's 10.
  auto made = s().RankingPage(RankKind::MadePuff, 1, 30);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->rows[0].playerID, b);
  EXPECT_EQ(made->rows[1].playerID, a);
  EXPECT_EQ(made->rows[2].playerID, c);
  ExpectPagesMatch(RankKind::Distance, 30);
}

TEST_P(RankingTest, PagesAndPlacesMatchASortWithAndWithoutMarks) {
  engine::Random rng(7);
  std::vector<int64_t> ids;
  for (int i = 0; i < 57; ++i) ids.push_back(AddPlayer());
  for (int round = 0; round < 3; ++round) {
    for (int64_t id : ids) {
      // Few distinct values, so that ties are common.
      if (rng.Range(0, 3) != 0) Save(id, rng.Range(0, 12) * 10.0 + 0.5, rng.Range(0, 8));
    }
  }
  // No marks yet: every walk starts at the top.
  ExpectPagesMatch(RankKind::Distance, 7);
  ExpectPagesMatch(RankKind::MadePuff, 7);
  ASSERT_TRUE(s().RefreshRankMarks(0).ok());
  // The same pages once more, now with marks in place: marks may change how a page is found, but
  // not what it holds.
  ExpectPagesMatch(RankKind::Distance, 7);
  ExpectPagesMatch(RankKind::MadePuff, 7);
  ExpectPagesMatch(RankKind::MadePuff, 30);
  for (int64_t id : {ids.front(), ids[20], ids[33], ids.back()}) {
    ExpectAroundMatches(RankKind::Distance, id, 30);
    ExpectAroundMatches(RankKind::MadePuff, id, 9);
  }
}

TEST_P(RankingTest, RenewedMarksFollowChanges) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 40; ++i) {
    ids.push_back(AddPlayer());
    // Later players rank higher in both rankings. The first player's count of 0 is no improvement
    // on its starting 0, so there it keeps the moment of its creation.
    Save(ids.back(), 100.0 + i, i);
  }
  ASSERT_TRUE(s().RefreshRankMarks(0).ok());
  Save(ids.front(), 5000, 5000);  // from the bottom to the top
  Save(ids[10], 5001, 1);
  ASSERT_TRUE(s().RefreshRankMarks(60).ok());  // renewed a moment ago: left as it is
  // Now the marks are older than the sixty seconds allowed, so the next call renews them. By
  // distance ids[10] leads with 5001 before ids.front() with 5000; by puffs made ids.front()
  // leads, and ids[10] keeps its 10 because 1 is lower.
  db_->clock().AdvanceSeconds(61);
  ASSERT_TRUE(s().RefreshRankMarks(60).ok());
  ExpectPagesMatch(RankKind::Distance, 6);
  ExpectPagesMatch(RankKind::MadePuff, 6);
  ExpectAroundMatches(RankKind::Distance, ids.front(), 5);
  ExpectAroundMatches(RankKind::Distance, ids[25], 5);
}

TEST_P(RankingTest, APageIsUpToASecondOldAfterAnotherProcessChangesItAndNewAfterOurOwnChange) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(AddPlayer());
    Save(ids.back(), 100.0 + i, i);
  }
  // Gives the leader's id and the total count. ASSERT cannot be used in a lambda that returns a
  // value, so a failed read is recorded and yields a pair of zeros, which matches none of the
  // expectations.
  const auto top = [&] {
    auto page = s().RankingPage(RankKind::Distance, 1, 30);
    EXPECT_TRUE(page.ok());
    return page.ok() && !page->rows.empty() ? std::make_pair(page->rows[0].playerID, page->totalCount)
                                            : std::make_pair(int64_t{0}, int64_t{0});
  };
  // This read also fills the storage's copy of the page, which the stale read further down depends
  // on.
  ASSERT_EQ(top(), std::make_pair(ids.back(), int64_t{10}));

  // Another process: a player goes to the top and a new one arrives.
  auto other = db_->OpenAgain();
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->SaveAdventure(ids.front(), {9000, 0, 0, ""}).ok());
  ASSERT_TRUE(other->CreateGuest({}, [] { return GuestIds{"G_elsewhere", "CS_ELSEWHERE"}; }).ok());
  EXPECT_EQ(top(), std::make_pair(ids.back(), int64_t{10})) << "the copy, within its second";
  db_->clock().AdvanceSeconds(1);
  EXPECT_EQ(top(), std::make_pair(ids.front(), int64_t{11}));

  // Our own changes show at once: a save, a new player.
  Save(ids[3], 9500, 0);
  // The 9500 has to beat the 9000 saved by the other storage. The clock has not moved since the
  // last read, so a page kept from then would still show ids.front().
  EXPECT_EQ(top().first, ids[3]);
  AddPlayer();
  // Ten players at first, one from the other storage and this one.
  EXPECT_EQ(top().second, 12);
}

TEST_P(RankingTest, AroundTheFirstAndTheLastPlayer) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back(AddPlayer());
    // Distances run from 10 to 120, so the last player made holds place 1 and the first holds
    // place 12.
    Save(ids.back(), 10.0 * (i + 1), 0);
  }
  ASSERT_TRUE(s().RefreshRankMarks(0).ok());
  auto top = s().RankingAround(RankKind::Distance, ids.back(), 5);
  ASSERT_TRUE(top.ok());
  ASSERT_EQ(top->rows.size(), 5u);
  EXPECT_EQ(top->rows[0].playerID, ids.back());
  EXPECT_EQ(top->rows[0].place, 1);
  // At the bottom the window slides up instead of being cut: five rows ending at place 12 are
  // places 8 to 12.
  auto bottom = s().RankingAround(RankKind::Distance, ids.front(), 5);
  ASSERT_TRUE(bottom.ok());
  ASSERT_EQ(bottom->rows.size(), 5u);
  EXPECT_EQ(bottom->rows.back().playerID, ids.front());
  EXPECT_EQ(bottom->rows.back().place, 12);
  // ids[6] has 70 metres and five players are ahead of it, so it is at place 6. A window of five
  // around it is places 4 to 8, with the player at index 2.
  auto middle = s().RankingAround(RankKind::Distance, ids[6], 5);
  ASSERT_TRUE(middle.ok());
  ASSERT_EQ(middle->rows.size(), 5u);
  EXPECT_EQ(middle->rows[2].playerID, ids[6]) << "the player in the middle of the window";
  // An unknown player is no error: the answer is ok and has no rows.
  auto nobody = s().RankingAround(RankKind::Distance, 999999, 5);
  ASSERT_TRUE(nobody.ok());
  EXPECT_TRUE(nobody->rows.empty());
}

TEST_P(RankingTest, PagesPastTheEndAndBeforeTheStart) {
  for (int i = 0; i < 3; ++i) AddPlayer();
  for (int64_t page : {int64_t{0}, int64_t{-5}}) {
    auto first = s().RankingPage(RankKind::MadePuff, page, 30);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->rows.size(), 3u) << "page " << page << " reads as page 1";
  }
  // For the largest page number, (page - 1) * 30 does not fit in 64 bits. Such a page must still
  // read as one past the end, with the true total.
  for (int64_t page : {int64_t{2}, int64_t{1} << 40, INT64_MAX}) {
    auto past = s().RankingPage(RankKind::MadePuff, page, 30);
    ASSERT_TRUE(past.ok());
    EXPECT_TRUE(past->rows.empty()) << "page " << page;
    EXPECT_EQ(past->totalCount, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RankingTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing

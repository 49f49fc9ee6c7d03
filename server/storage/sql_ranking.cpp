// Rankings of the SQL storage.
//
// Both rankings order every player by (key, reached_at, id) ascending, the key being the value
// negated, over an index of exactly those columns. Neither a page nor a place is found by
// OFFSET over the whole ranking or by counting every row above a player: that costs time in
// proportion to the place. Instead the storage keeps rank marks, the key found at every
// `rankMarkEvery`-th place (B) when the marks were last renewed, and starts every walk at the
// nearest mark:
//
//  - page n: the mark at or before its first place, then at most B + page size index entries;
//  - a player's place: the last mark at or before the player's key plus the entries between the
//    two, about B;
//  - the rows around a player: two short index walks from the player's key.
//
// A ranking shorter than B needs no mark and is always exact. In a longer one, a place is exact as
// of the marks' renewal plus the changes since then between the mark and the row; the server
// renews the marks in the background.
#include <algorithm>
#include <limits>

#include "server/storage/sql_storage.h"

namespace fw::server {

using db::Connection;
using db::DbError;
using db::DbResult;
using db::ErrorKind;
using db::InTransaction;
using db::TxMode;
using db::Value;

namespace {

struct Key {
  int64_t key = 0;
  int64_t at = 0;
  int64_t id = 0;
};

struct Mark {
  int64_t place = 0;
  Key key;
};

// A ranking row from the four columns at `at`: id, nickname, Puffs made, distance key.
RankRow RowFrom(const db::Row& r, size_t at = 0) {
  RankRow row;
  row.playerID = r.Int(at);
  row.nickname = r.Text(at + 1);
  row.totalMadePuff = r.Int(at + 2);
  row.highestDistance = -r.Int(at + 3);
  return row;
}

// The start of every walk when a ranking has no mark: below every key.
constexpr int64_t kLowestKey = std::numeric_limits<int64_t>::min();

// Where the rows around a player go (the rest of RankingAround's arithmetic is shared).
struct Around {
  int64_t place = 0;
  std::vector<RankRow> above;  // nearest first
  std::vector<RankRow> from;   // the player's row first
};

void TakeAround(const Around& a, int64_t want, RankPage& out) {
  const int64_t haveAbove = static_cast<int64_t>(a.above.size());
  const int64_t haveBelow = static_cast<int64_t>(a.from.size()) - 1;  // without the player's row
  int64_t takeAbove = std::min<int64_t>(haveAbove, std::max<int64_t>((want - 1) / 2, want - 1 - haveBelow));
  int64_t takeBelow = std::min<int64_t>(haveBelow, want - 1 - takeAbove);
  for (int64_t i = takeAbove - 1; i >= 0; --i) {
    RankRow rr = a.above[static_cast<size_t>(i)];
    rr.place = a.place - (i + 1);
    out.rows.push_back(std::move(rr));
  }
  for (int64_t i = 0; i <= takeBelow; ++i) {
    RankRow rr = a.from[static_cast<size_t>(i)];
    rr.place = a.place + i;
    out.rows.push_back(std::move(rr));
  }
}

DbResult<int64_t> TotalCount(Connection& c) {
  auto r = c.Exec("SELECT value FROM counters WHERE name = 'players'", {});
  if (!r) return r.error();
  return r->rows.empty() ? int64_t{0} : r->rows[0].Int(0);
}

int KindNumber(RankKind kind) { return kind == RankKind::Distance ? 1 : 2; }

}  // namespace

Result<RankPage> SqlStorage::RankingPage(RankKind kind, int64_t page, int pageSize) {
  if (page < 1) page = 1;
  const int64_t now = NowMicros();
  if (auto copy = pages_.Find(kind, page, pageSize, now)) return std::move(*copy);
  const uint64_t generation = pages_.Generation();
  auto read = ReadRankingPage(kind, page, pageSize);
  if (read) pages_.Put(kind, page, pageSize, read.value(), now, generation);
  return read;
}

Result<RankPage> SqlStorage::ReadRankingPage(RankKind kind, int64_t page, int pageSize) {
  const RankSql& q = SqlFor(kind);
  if (pool_->dialect() == db::Dialect::Postgres) {
    // One statement: far past the end it reads nothing but the count (the page is capped so that
    // its first place cannot overflow).
    if (page < 1) page = 1;
    page = std::min<int64_t>(page, std::numeric_limits<int32_t>::max());
    const int64_t start = (page - 1) * std::max(pageSize, 1);
    auto lease = pool_->Acquire();
    if (!lease) return Result<RankPage>::Fail(sql::Describe(lease.error()));
    auto rows = lease.value()->Exec(q.pageOne, {int64_t{KindNumber(kind)}, start + 1, int64_t{pageSize}, kLowestKey});
    if (!rows) return Result<RankPage>::Fail(sql::Describe(rows.error()));
    RankPage out;
    int64_t place = start;
    for (const db::Row& row : rows->rows) {
      out.totalCount = row.Int(0);
      if (row.IsNull(1)) continue;  // the count alone: no row on this page
      RankRow rr = RowFrom(row, 1);
      rr.place = ++place;
      out.rows.push_back(std::move(rr));
    }
    return out;
  }
  auto r = InTransaction<RankPage>(*pool_, TxMode::Read, [&](Connection& c) -> DbResult<RankPage> {
    RankPage out;
    auto total = TotalCount(c);
    if (!total) return total.error();
    out.totalCount = total.value();
    if (page < 1) page = 1;
    // Past the last page there is nothing to read; this also keeps the start from overflowing.
    if (page > out.totalCount / std::max(pageSize, 1) + 1) return out;
    const int64_t start = (page - 1) * pageSize;  // 0-based index of the page's first row
    auto mark = c.Exec(
        "SELECT place, rank_key, reached_at, player_id FROM rank_marks WHERE kind = $1 AND place <= $2"
        " ORDER BY place DESC LIMIT 1",
        {int64_t{KindNumber(kind)}, start + 1});
    if (!mark) return mark.error();
    DbResult<db::QueryResult> rows = DbError{};
    if (mark->rows.empty()) {
      rows = c.Exec(q.pageTop, {int64_t{pageSize}, start});
    } else {
      const db::Row& m = mark->rows[0];
      const int64_t offset = start - (m.Int(0) - 1);
      rows = c.Exec(q.pageFrom, {m.Int(1), m.Int(2), m.Int(3), int64_t{pageSize}, offset});
    }
    if (!rows) return rows.error();
    int64_t place = start;
    for (const db::Row& row : rows->rows) {
      RankRow rr = RowFrom(row);
      rr.place = ++place;
      out.rows.push_back(std::move(rr));
    }
    return out;
  });
  if (!r) return Result<RankPage>::Fail(sql::Describe(r.error()));
  return std::move(r.value());
}

Result<RankPage> SqlStorage::RankingAround(RankKind kind, int64_t playerID, int rows) {
  const RankSql& q = SqlFor(kind);
  if (pool_->dialect() == db::Dialect::Postgres) {
    auto lease = pool_->Acquire();
    if (!lease) return Result<RankPage>::Fail(sql::Describe(lease.error()));
    const int64_t want = std::max(rows, 0);
    auto got = lease.value()->Exec(q.aroundOne,
                                   {int64_t{KindNumber(kind)}, playerID, std::max<int64_t>(want - 1, 0), want, kLowestKey});
    if (!got) return Result<RankPage>::Fail(sql::Describe(got.error()));
    RankPage out;
    Around a;
    for (const db::Row& row : got->rows) {
      switch (row.Int(0)) {
        case 0:
          out.totalCount = row.Int(1);
          a.place = row.Int(2);
          break;
        case 1: a.above.push_back(RowFrom(row, 3)); break;
        default: a.from.push_back(RowFrom(row, 3)); break;
      }
    }
    if (a.from.empty() || rows < 1) return out;
    TakeAround(a, want, out);
    return out;
  }
  auto r = InTransaction<RankPage>(*pool_, TxMode::Read, [&](Connection& c) -> DbResult<RankPage> {
    RankPage out;
    auto total = TotalCount(c);
    if (!total) return total.error();
    out.totalCount = total.value();
    auto mine = c.Exec(q.playerKey, {playerID});
    if (!mine) return mine.error();
    if (mine->rows.empty() || rows < 1) return out;
    const Key me{mine->rows[0].Int(0), mine->rows[0].Int(1), playerID};

    // The player's place: from the last mark at or before the player's key.
    auto mark = c.Exec(
        "SELECT place, rank_key, reached_at, player_id FROM rank_marks WHERE kind = $1 AND"
        " (rank_key, reached_at, player_id) <= ($2, $3, $4) ORDER BY rank_key DESC, reached_at DESC,"
        " player_id DESC LIMIT 1",
        {int64_t{KindNumber(kind)}, me.key, me.at, me.id});
    if (!mark) return mark.error();
    int64_t place = 0;
    if (mark->rows.empty()) {
      auto n = c.Exec(q.countBelow, {me.key, me.at, me.id});
      if (!n) return n.error();
      place = n->rows[0].Int(0) + 1;
    } else {
      const db::Row& m = mark->rows[0];
      auto n = c.Exec(q.countBetween, {m.Int(1), m.Int(2), m.Int(3), me.key, me.at, me.id});
      if (!n) return n.error();
      place = m.Int(0) + n->rows[0].Int(0);
    }

    // The rows around it: up to half a window above, the rest below; a short side gives its
    // share to the other.
    const int64_t want = rows;
    auto above = c.Exec(q.before, {me.key, me.at, me.id, want - 1});
    if (!above) return above.error();
    auto below = c.Exec(q.from, {me.key, me.at, me.id, want});
    if (!below) return below.error();
    Around a;
    a.place = place;
    for (const db::Row& row : above->rows) a.above.push_back(RowFrom(row));
    for (const db::Row& row : below->rows) a.from.push_back(RowFrom(row));
    TakeAround(a, want, out);
    return out;
  });
  if (!r) return Result<RankPage>::Fail(sql::Describe(r.error()));
  return std::move(r.value());
}

Status SqlStorage::RefreshRankMarks(int64_t maxAgeSeconds) {
  for (RankKind kind : {RankKind::Distance, RankKind::MadePuff}) {
    if (Status s = RefreshKind(kind, maxAgeSeconds); !s) return s;
  }
  return Status::Ok();
}

Status SqlStorage::RefreshKind(RankKind kind, int64_t maxAgeSeconds) {
  const int64_t kindNo = KindNumber(kind);
  const int64_t now = NowSeconds();
  // A lease, so that of several processes sharing the database only one renews at a time; a
  // renewal that dies leaves a lease that runs out by itself.
  constexpr int64_t kLeaseSeconds = 120;
  auto lease = InTransaction<bool>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<bool> {
    auto u = c.Exec(
        "UPDATE rank_meta SET lease_until = $2 WHERE kind = $1 AND lease_until < $3 AND"
        " ($4 = 0 OR refreshed_at <= $3 - $4)",
        {kindNo, now + kLeaseSeconds, now, maxAgeSeconds});
    if (!u) return u.error();
    return u->changes == 1;
  });
  if (!lease) return Status::Fail(sql::Describe(lease.error()));
  if (!lease.value()) return Status::Ok();  // fresh enough, or another process is at it

  auto marks = InTransaction<std::vector<Mark>>(*pool_, TxMode::Read, [&](Connection& c) -> DbResult<std::vector<Mark>> {
    auto r = c.Exec(SqlFor(kind).marks, {int64_t{options_.rankMarkEvery}});
    if (!r) return r.error();
    std::vector<Mark> out;
    out.reserve(r->rows.size());
    for (const db::Row& row : r->rows) out.push_back(Mark{row.Int(3), Key{row.Int(0), row.Int(1), row.Int(2)}});
    return out;
  });
  auto written = InTransaction<bool>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<bool> {
    if (marks) {
      auto d = c.Exec("DELETE FROM rank_marks WHERE kind = $1", {kindNo});
      if (!d) return d.error();
      for (const Mark& m : marks.value()) {
        auto ins = c.Exec(
            "INSERT INTO rank_marks (kind, place, rank_key, reached_at, player_id) VALUES ($1, $2, $3, $4, $5)",
            {kindNo, m.place, m.key.key, m.key.at, m.key.id});
        if (!ins) return ins.error();
      }
    }
    auto u = marks ? c.Exec("UPDATE rank_meta SET refreshed_at = $2, lease_until = 0, mark_count = $3 WHERE kind = $1",
                            {kindNo, now, static_cast<int64_t>(marks->size())})
                   : c.Exec("UPDATE rank_meta SET lease_until = 0 WHERE kind = $1", {kindNo});
    if (!u) return u.error();
    return true;
  });
  pages_.Drop();
  if (!marks) return Status::Fail(sql::Describe(marks.error()));
  if (!written) return Status::Fail(sql::Describe(written.error()));
  return Status::Ok();
}

}  // namespace fw::server

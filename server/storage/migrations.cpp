#include "server/storage/migrations.h"

#include <set>

#include "server/names.h"

namespace fw::server::db {
namespace {

// Version 1: accounts and their records, login ids, sessions, gift boxes, coupons, settings and
// the ranking marks.
//
// Rankings: every player is ranked by best whole-metre distance and by Puffs made. The keys are
// stored negated (dist_key = -distance) so that one ascending index (key, reached_at, id) gives the
// order "highest first, who reached it first, then lowest id", and row-value comparisons on those
// three columns are index ranges.
constexpr const char* kSchema1 = R"SQL(
CREATE TABLE players (
  id {ID},
  platform_id TEXT NOT NULL UNIQUE,
  cs_code TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL DEFAULT '',
  nick_key TEXT UNIQUE,
  device_uid TEXT NOT NULL DEFAULT '',
  push_token TEXT NOT NULL DEFAULT '',
  gold BIGINT NOT NULL DEFAULT 0,
  leaf BIGINT NOT NULL DEFAULT 0,
  highest_puff_level INTEGER NOT NULL DEFAULT 0,
  basket_puff TEXT NOT NULL DEFAULT '',
  highest_distance DOUBLE PRECISION NOT NULL DEFAULT 0,
  tree_puff_count INTEGER NOT NULL DEFAULT 0,
  total_made_puff BIGINT NOT NULL DEFAULT 0,
  my_book_info TEXT NOT NULL DEFAULT '',
  shop_make_puff INTEGER NOT NULL DEFAULT 0,
  shop_auto_merge INTEGER NOT NULL DEFAULT 0,
  shop_tree_level INTEGER NOT NULL DEFAULT 0,
  shop_basket_cap INTEGER NOT NULL DEFAULT 0,
  shop_poop_speed INTEGER NOT NULL DEFAULT 0,
  shop_poop_offtime INTEGER NOT NULL DEFAULT 0,
  shop_heart_probability INTEGER NOT NULL DEFAULT 0,
  shop_leaf_probability INTEGER NOT NULL DEFAULT 0,
  shop_reduce_block_damage INTEGER NOT NULL DEFAULT 0,
  shop_reduce_plane_damage INTEGER NOT NULL DEFAULT 0,
  shop_reduce_bird_damage INTEGER NOT NULL DEFAULT 0,
  shop_plus_heart INTEGER NOT NULL DEFAULT 0,
  shop_delta_auto_merge_time INTEGER NOT NULL DEFAULT 0,
  ad_last_free_paper_box_time TEXT NOT NULL DEFAULT '',
  ad_last_watch_ad_time TEXT NOT NULL DEFAULT '',
  ad_last_free_febric_box_time TEXT NOT NULL DEFAULT '',
  ad_free_ad_count INTEGER NOT NULL DEFAULT 0,
  dist_key BIGINT NOT NULL DEFAULT 0,
  dist_at BIGINT NOT NULL,
  made_key BIGINT NOT NULL DEFAULT 0,
  made_at BIGINT NOT NULL,
  cp_received_at BIGINT,
  created_at BIGINT NOT NULL,
  last_login_at BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX players_dist_rank ON players (dist_key, dist_at, id);
CREATE INDEX players_made_rank ON players (made_key, made_at, id);

CREATE TABLE platform_ids (
  platform_id TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  bound_at BIGINT NOT NULL
);
CREATE INDEX platform_ids_player ON platform_ids (player_id);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_player ON sessions (player_id, created_at);
CREATE INDEX sessions_expiry ON sessions (expires_at);

CREATE TABLE gift_boxes (
  id {ID},
  player_id BIGINT NOT NULL REFERENCES players (id),
  icon_type INTEGER NOT NULL,
  reward_type INTEGER NOT NULL,
  reward_amount INTEGER NOT NULL,
  expires_at BIGINT NOT NULL,
  localize_key TEXT NOT NULL DEFAULT '',
  localize_value TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  claimed_at BIGINT
);
CREATE INDEX gift_boxes_open ON gift_boxes (player_id, id) WHERE claimed_at IS NULL;

CREATE TABLE coupons (
  id {ID},
  code TEXT NOT NULL UNIQUE,
  expires_at BIGINT NOT NULL DEFAULT 0,
  max_uses BIGINT NOT NULL DEFAULT 0,
  used_count BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE TABLE coupon_rewards (
  coupon_id BIGINT NOT NULL REFERENCES coupons (id),
  seq INTEGER NOT NULL,
  icon_type INTEGER NOT NULL,
  reward_type INTEGER NOT NULL,
  reward_amount INTEGER NOT NULL,
  box_valid_seconds BIGINT NOT NULL,
  localize_key TEXT NOT NULL DEFAULT '',
  localize_value TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (coupon_id, seq)
);
CREATE TABLE coupon_redemptions (
  coupon_id BIGINT NOT NULL REFERENCES coupons (id),
  player_id BIGINT NOT NULL REFERENCES players (id),
  redeemed_at BIGINT NOT NULL,
  PRIMARY KEY (coupon_id, player_id)
);

CREATE TABLE cp_claims (
  device_uid TEXT PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players (id),
  claimed_at BIGINT NOT NULL
);

CREATE TABLE server_settings (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE counters (
  name TEXT PRIMARY KEY,
  value BIGINT NOT NULL
);
INSERT INTO counters (name, value) VALUES ('players', 0);

CREATE TABLE rank_marks (
  kind INTEGER NOT NULL,
  place BIGINT NOT NULL,
  rank_key BIGINT NOT NULL,
  reached_at BIGINT NOT NULL,
  player_id BIGINT NOT NULL,
  PRIMARY KEY (kind, place)
);
CREATE INDEX rank_marks_key ON rank_marks (kind, rank_key, reached_at, player_id);
CREATE TABLE rank_meta (
  kind INTEGER PRIMARY KEY,
  refreshed_at BIGINT NOT NULL DEFAULT 0,
  lease_until BIGINT NOT NULL DEFAULT 0,
  mark_count BIGINT NOT NULL DEFAULT 0
);
INSERT INTO rank_meta (kind) VALUES (1);
INSERT INTO rank_meta (kind) VALUES (2);
)SQL";

// Version 2: nickname keys in the form NicknameKey gives them now (Unicode-normalised and
// case-folded, where the first keys were only lower-cased). A stored key that its new form would
// give to an older player too (say "ｂｅｅ" where "bee" exists) keeps its old form: both players keep
// their names, and no new name can take either key. The nicknames themselves do not change.
DbStatus RenewNicknameKeys(Connection& c) {
  auto rows = c.Exec("SELECT id, nickname, nick_key FROM players WHERE nick_key IS NOT NULL ORDER BY id", {});
  if (!rows) return rows.error();
  struct Change {
    int64_t id;
    std::string oldKey, newKey;
  };
  std::set<std::string> taken;
  std::vector<Change> changes;
  for (const Row& r : rows->rows) {
    std::string key = NicknameKey(r.Text(1));
    if (key == r.Text(2)) {
      taken.insert(std::move(key));
    } else {
      changes.push_back({r.Int(0), r.Text(2), std::move(key)});
    }
  }
  if (changes.empty()) return {};
  // The keys being changed are let go first, so that one may move to another's old form.
  for (const Change& ch : changes) {
    if (auto u = c.Exec("UPDATE players SET nick_key = NULL WHERE id = $1", {ch.id}); !u) return u.error();
  }
  for (const Change& ch : changes) {
    Value key = Null();
    if (taken.insert(ch.newKey).second) {
      key = ch.newKey;
    } else if (taken.insert(ch.oldKey).second) {
      key = ch.oldKey;
    }
    if (auto u = c.Exec("UPDATE players SET nick_key = $2 WHERE id = $1", {ch.id, key}); !u) return u.error();
  }
  return {};
}

std::string Expand(const char* sql, Dialect dialect) {
  std::string out(sql);
  const std::string token = "{ID}";
  const std::string id = dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY"
                                                    : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
  for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + id.size())) {
    out.replace(at, token.size(), id);
  }
  return out;
}

// Version 3: a player's sessions indexed with their expiry, so that the pruning at each login
// reads the player's index entries only and fetches the one row it removes; the rankings' indexes
// hold what a ranking row shows (nickname, Puffs made, distance key), so that a page or the rows
// around a player are read from the index alone, not from a player row each (among a million
// players, rows scattered over the whole table).
constexpr const char* kSchema3 = R"SQL(
DROP INDEX sessions_player;
CREATE INDEX sessions_player ON sessions (player_id, created_at, expires_at);
DROP INDEX players_dist_rank;
CREATE INDEX players_dist_rank ON players (dist_key, dist_at, id, nickname, total_made_puff);
DROP INDEX players_made_rank;
CREATE INDEX players_made_rank ON players (made_key, made_at, id, nickname, total_made_puff, dist_key);
)SQL";

constexpr const char* kMigrationsTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "applied_at BIGINT NOT NULL)";

// Any fixed number: the key of the advisory lock that serialises migrating processes.
constexpr int64_t kMigrationLock = 0x46575352;

}  // namespace

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> all = {
      {1, "players, sessions, gift boxes, coupons, settings, rankings", kSchema1},
      {2, "nickname keys normalised", "", RenewNicknameKeys},
      {3, "sessions indexed by player with their expiry, ranking rows in the ranking indexes", kSchema3},
  };
  return all;
}

int LatestSchemaVersion() { return Migrations().back().version; }

DbResult<int> SchemaVersion(Pool& pool) {
  auto lease = pool.Acquire();
  if (!lease) return lease.error();
  Connection& c = *lease.value();
  if (DbStatus s = c.ExecScript(kMigrationsTable); !s) return s.error();
  auto r = c.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
  if (!r) return r.error();
  return static_cast<int>(r->rows.empty() ? 0 : r->rows[0].Int(0));
}

DbStatus Migrate(Pool& pool) {
  {
    auto lease = pool.Acquire();
    if (!lease) return lease.error();
    Connection& c = *lease.value();
    if (c.dialect() == Dialect::Postgres) {
      // Two processes creating the table at once can collide even with IF NOT EXISTS.
      if (DbStatus s = c.Begin(TxMode::DurableWrite); !s) return s;
      auto locked = c.Exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
      if (!locked) {
        c.Rollback();
        return locked.error();
      }
      if (DbStatus s = c.ExecScript(kMigrationsTable); !s) {
        c.Rollback();
        return s;
      }
      if (DbStatus s = c.Commit(); !s) return s;
    } else if (DbStatus s = c.ExecScript(kMigrationsTable); !s) {
      return s;
    }
  }
  for (const Migration& m : Migrations()) {
    auto applied = InTransaction<bool>(pool, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
      if (c.dialect() == Dialect::Postgres) {
        auto locked = c.Exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
        if (!locked) return locked.error();
      }
      auto cur = c.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
      if (!cur) return cur.error();
      const int64_t version = cur->rows.empty() ? 0 : cur->rows[0].Int(0);
      if (version > LatestSchemaVersion()) {
        return DbError{ErrorKind::Other, "the database schema is at version " + std::to_string(version) +
                                             ", newer than this server knows (" +
                                             std::to_string(LatestSchemaVersion()) + ")"};
      }
      if (version >= m.version) return false;
      if (version != m.version - 1) {
        return DbError{ErrorKind::Other, "schema version " + std::to_string(version) + " has no path to " +
                                             std::to_string(m.version)};
      }
      if (DbStatus s = *m.sql ? c.ExecScript(Expand(m.sql, c.dialect())) : DbStatus{}; !s) {
        return DbError{s.error().kind, "migration " + std::to_string(m.version) + ": " + s.error().message};
      }
      if (DbStatus s = m.step ? m.step(c) : DbStatus{}; !s) {
        return DbError{s.error().kind, "migration " + std::to_string(m.version) + ": " + s.error().message};
      }
      auto rec = c.Exec("INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, $3)",
                        {int64_t{m.version}, std::string(m.name), int64_t{static_cast<int64_t>(time(nullptr))}});
      if (!rec) return rec.error();
      return true;
    });
    if (!applied) return applied.error();
  }
  return {};
}

}  // namespace fw::server::db

#include "server/storage/sql_storage.h"

#include <cmath>
#include <limits>

#include "server/names.h"
#include "server/storage/migrations.h"
#include "server/storage/pg_db.h"
#include "server/storage/sqlite_db.h"

namespace fw::server {

using db::Connection;
using db::DbError;
using db::DbResult;
using db::ErrorKind;
using db::InTransaction;
using db::TxMode;
using db::Value;

namespace sql {

// The players table's columns of the player record's fields (src/player/player_fields.h), and
// what a new player starts with in each: the start values of the game's own state, except for the
// texts the game keeps in another form (the basket and the book start empty, as the game writes
// them for a fresh state; the account's texts are the server's own).
#define FW_COLUMN(member, Type, start, save, wire, accessor, column, ...) ", p." #column
#define FW_SERVER_START(codec, Type, start) FW_SERVER_START_##codec(Type, start)
#define FW_SERVER_START_Copy(Type, start) Type(start)
#define FW_SERVER_START_Text(Type, start) std::string()
#define FW_SERVER_START_Stamp(Type, start) std::string(kStartTickText)
#define FW_SERVER_START_WholeSeconds(Type, start) int32_t(start)
#define FW_SERVER_START_BasketText(Type, start) std::string()
#define FW_SERVER_START_BookText(Type, start) std::string()

const char* const kPlayerColumns = "p.device_uid, p.created_at, p.last_login_at" FW_FIELDS_ALL(FW_COLUMN);
#undef FW_COLUMN

namespace {

// Tick count of 1 January 2017 00:00, the start value of the free-box and advert times.
constexpr const char* kStartTickText = "636188256000000000";

void ReadCell(const db::Row& r, size_t i, int32_t& out) { out = static_cast<int32_t>(r.Int(i)); }
void ReadCell(const db::Row& r, size_t i, int64_t& out) { out = r.Int(i); }
void ReadCell(const db::Row& r, size_t i, double& out) { out = r.Real(i); }
void ReadCell(const db::Row& r, size_t i, std::string& out) { out = r.Text(i); }

}  // namespace

Value ToValue(int32_t v) { return int64_t{v}; }
Value ToValue(int64_t v) { return v; }
Value ToValue(double v) { return v; }
Value ToValue(const std::string& v) { return v; }

const std::vector<FieldColumn>& FieldColumns() {
#define FW_FIELD_COLUMN(member, Type, start, save, wire, accessor, column, codec, ...) \
  {#column, ToValue(FW_SERVER_START(codec, Type, start))},
  static const std::vector<FieldColumn> all = {FW_FIELDS_ALL(FW_FIELD_COLUMN)};
#undef FW_FIELD_COLUMN
  return all;
}
#undef FW_SERVER_START

std::string UpdateSql(const std::vector<const char*>& columns) {
  std::string text = "UPDATE players SET ";
  for (size_t i = 0; i < columns.size(); ++i) {
    text += (i ? ", " : "") + std::string(columns[i]) + " = $" + std::to_string(i + 2);
  }
  return text + " WHERE id = $1";
}

PlayerRecord PlayerFromRow(const db::Row& r) {
#define FW_READ_CELL(member, Type, start, save, wire, ...) ReadCell(r, i++, to.wire);
  PlayerRecord p;
  size_t i = 0;
  p.deviceUID = r.Text(i++);
  p.createdAt = r.Int(i++);
  p.lastLoginAt = r.Int(i++);
  {
    PlayerRecord& to = p;
    FW_FIELDS_PLAYER(FW_READ_CELL)
  }
  {
    ShopLevels& to = p.shop;
    FW_FIELDS_SHOP(FW_READ_CELL)
  }
  {
    PlayerRecord& to = p;
    FW_FIELDS_BASKET(FW_READ_CELL)
    FW_FIELDS_ADVENTURE(FW_READ_CELL)
  }
  {
    AdTimes& to = p.ad;
    FW_FIELDS_ADS(FW_READ_CELL)
  }
#undef FW_READ_CELL
  return p;
}

std::string Describe(const DbError& e) { return "database: " + e.message; }

}  // namespace sql

namespace {

template <class T>
Result<T> Lift(DbResult<T>&& r) {
  if (!r) return Result<T>::Fail(sql::Describe(r.error()));
  return std::move(r.value());
}

Status LiftStatus(const DbResult<bool>& r) {
  if (!r) return Status::Fail(sql::Describe(r.error()));
  return Status::Ok();
}

// Runs one statement outside an explicit transaction.
DbResult<db::QueryResult> Query(db::Pool& pool, std::string_view text, const std::vector<Value>& params) {
  auto lease = pool.Acquire();
  if (!lease) return lease.error();
  return lease.value()->Exec(text, params);
}

constexpr const char* kSettingNames[] = {"status",      "latest_ios_version", "latest_android_version",
                                         "ios_link",    "android_link",       "inspection"};

// Best distances are ranked in whole metres and must fit the protocol's 32-bit row field.
int64_t WholeMetres(double d) {
  if (!std::isfinite(d) || d <= 0) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int64_t>(std::floor(d));
}

}  // namespace

SqlStorage::SqlStorage(std::unique_ptr<db::Pool> pool, std::shared_ptr<Clock> clock,
                       const StorageOptions& options)
    : pool_(std::move(pool)), clock_(std::move(clock)), options_(options) {
  if (options_.rankMarkEvery < 1) options_.rankMarkEvery = 1;
  for (int k = 0; k < 2; ++k) {
    const std::string key = k == 0 ? "dist_key" : "made_key";
    const std::string at = k == 0 ? "dist_at" : "made_at";
    const std::string cols = "(" + key + ", " + at + ", id)";
    const std::string asc = key + ", " + at + ", id";
    const std::string desc = key + " DESC, " + at + " DESC, id DESC";
    const std::string rowCols = "p.id, p.nickname, p.total_made_puff, p.dist_key";
    RankSql& s = rankSql_[static_cast<size_t>(k)];
    s.playerKey = "SELECT " + key + ", " + at + " FROM players WHERE id = $1";
    // One walk of the ranking's index in its order: the rows skipped from the mark (fewer than B)
    // are index entries only, and nothing is sorted.
    s.pageTop = "SELECT " + rowCols + " FROM players p ORDER BY " + asc + " LIMIT $1 OFFSET $2";
    s.pageFrom = "SELECT " + rowCols + " FROM players p WHERE " + cols + " >= ($1, $2, $3) ORDER BY " + asc +
                 " LIMIT $4 OFFSET $5";
    s.countBelow = "SELECT COUNT(*) FROM players WHERE " + cols + " < ($1, $2, $3)";
    s.countBetween = "SELECT COUNT(*) FROM players WHERE " + cols + " >= ($1, $2, $3) AND " + cols + " < ($4, $5, $6)";
    s.before = "SELECT " + rowCols + " FROM players p WHERE " + cols + " < ($1, $2, $3) ORDER BY " + desc +
               " LIMIT $4";
    s.from = "SELECT " + rowCols + " FROM players p WHERE " + cols + " >= ($1, $2, $3) ORDER BY " + asc +
             " LIMIT $4";
    // The mark's key, or the lowest key when there is none ($N: the lowest 64-bit number).
    const auto markKey = [](const std::string& low) {
      return "(COALESCE(m.rank_key, " + low + "), COALESCE(m.reached_at, " + low + "), COALESCE(m.player_id, " + low +
             "))";
    };
    const std::string total = "(SELECT value FROM counters WHERE name = 'players')";
    const std::string lastMark = "SELECT place, rank_key, reached_at, player_id FROM rank_marks WHERE kind = $1";
    // $1 kind, $2 the page's first place (1-based), $3 page size, $4 the lowest key.
    s.pageOne = "SELECT t.value, r.* FROM " + total + " t(value) LEFT JOIN LATERAL (" + lastMark +
                " AND place <= $2 ORDER BY place DESC LIMIT 1) m ON true LEFT JOIN LATERAL (SELECT " + rowCols +
                " FROM players p WHERE " + cols + " >= " + markKey("$4") + " ORDER BY " + asc +
                " LIMIT $3 OFFSET $2 - COALESCE(m.place, 1)) r ON true";
    // $1 kind, $2 player, $3 rows above at most, $4 rows from the player's on, $5 the lowest key.
    // Tag 0 is one row with the count and the place; tag 1 the rows above (nearest first); tag 2
    // the player's row and those below. No tag 2 row: no such player.
    // The player's key as a sub-select: then each walk is an index range from it.
    const std::string meKey = "(SELECT k, a, i FROM me)";
    const std::string tagged = "CAST(NULL AS BIGINT), CAST(NULL AS BIGINT), " + rowCols;
    s.aroundOne = "WITH me AS (SELECT " + key + " AS k, " + at + " AS a, id AS i FROM players WHERE id = $2), m AS (" +
                  lastMark + " AND (rank_key, reached_at, player_id) <= " + meKey + " ORDER BY rank_key DESC,"
                  " reached_at DESC, player_id DESC LIMIT 1)"
                  " SELECT 0, " + total + ", COALESCE(m.place, 1) + (SELECT COUNT(*) FROM players p WHERE " + cols +
                  " >= " + markKey("$5") + " AND " + cols + " < " + meKey +
                  "), CAST(NULL AS BIGINT), CAST(NULL AS TEXT), CAST(NULL AS BIGINT), CAST(NULL AS BIGINT)"
                  " FROM (SELECT 1) one LEFT JOIN m ON true"
                  " UNION ALL (SELECT 1, " + tagged + " FROM players p WHERE " + cols + " < " + meKey +
                  " ORDER BY " + desc + " LIMIT $3)"
                  " UNION ALL (SELECT 2, " + tagged + " FROM players p WHERE " + cols + " >= " + meKey +
                  " ORDER BY " + asc + " LIMIT $4)";
    s.marks = "SELECT " + key + ", " + at + ", id, rn FROM (SELECT " + key + ", " + at + ", id, ROW_NUMBER() OVER (ORDER BY " +
              asc + ") AS rn FROM players) t WHERE rn > 1 AND (rn - 1) % $1 = 0 ORDER BY rn";
  }
}

std::string SqlStorage::BackendName() const {
  return pool_->dialect() == db::Dialect::Sqlite ? "sqlite" : "postgresql";
}

int SqlStorage::SchemaVersion() {
  auto v = db::SchemaVersion(*pool_);
  return v ? v.value() : -1;
}

// ---- settings ----

Result<ServerSettings> SqlStorage::GetSettings() {
  // Init asks on every start of the game: answer from a copy no older than a second, renewed by one
  // request while the others keep answering from the old one. Another process's change (an admin
  // command) shows within the second; this process's own at once.
  const int64_t now = NowMicros();
  std::shared_ptr<const CachedSettings> cached = settings_.load();
  if (cached && now - cached->readAt < kSettingsMaxAgeMicros) return cached->settings;
  if (cached && renewingSettings_.exchange(true)) return cached->settings;
  auto read = ReadSettings();
  if (read) settings_.store(std::make_shared<const CachedSettings>(CachedSettings{read.value(), now}));
  renewingSettings_.store(false);
  return read;
}

Result<ServerSettings> SqlStorage::ReadSettings() {
  auto r = Query(*pool_, "SELECT name, value FROM server_settings", {});
  if (!r) return Result<ServerSettings>::Fail(sql::Describe(r.error()));
  ServerSettings s;
  for (const db::Row& row : r->rows) {
    const std::string name = row.Text(0);
    const std::string value = row.Text(1);
    const int64_t n = std::strtoll(value.c_str(), nullptr, 10);
    if (name == "status") s.status = static_cast<int32_t>(n);
    else if (name == "latest_ios_version") s.latestIOSVersion = n;
    else if (name == "latest_android_version") s.latestAndroidVersion = n;
    else if (name == "ios_link") s.iosLink = value;
    else if (name == "android_link") s.androidLink = value;
    else if (name == "inspection") s.inspection = value;
  }
  return s;
}

Status SqlStorage::PutSettings(const ServerSettings& s) {
  const std::string values[] = {std::to_string(s.status), std::to_string(s.latestIOSVersion),
                                std::to_string(s.latestAndroidVersion), s.iosLink, s.androidLink, s.inspection};
  Status done = LiftStatus(InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    for (size_t i = 0; i < std::size(kSettingNames); ++i) {
      auto r = c.Exec(
          "INSERT INTO server_settings (name, value) VALUES ($1, $2) "
          "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
          {std::string(kSettingNames[i]), values[i]});
      if (!r) return r.error();
    }
    return true;
  }));
  settings_.store(nullptr);  // the next Init reads the new settings
  return done;
}

// ---- accounts ----

Result<std::optional<PlayerRecord>> SqlStorage::FindPlayerWhere(const char* where, const Value& key) {
  const std::string text = std::string("SELECT ") + sql::kPlayerColumns + " FROM players p " + where;
  auto r = Query(*pool_, text, {key});
  if (!r) return Result<std::optional<PlayerRecord>>::Fail(sql::Describe(r.error()));
  if (r->rows.empty()) return std::optional<PlayerRecord>();
  return std::optional<PlayerRecord>(sql::PlayerFromRow(r->rows[0]));
}

Result<std::optional<PlayerRecord>> SqlStorage::FindPlayerByPlatformID(const std::string& platformID) {
  return FindPlayerWhere("JOIN platform_ids a ON a.player_id = p.id WHERE a.platform_id = $1", platformID);
}

Result<std::optional<PlayerRecord>> SqlStorage::FindPlayer(int64_t playerID) {
  return FindPlayerWhere("WHERE p.id = $1", playerID);
}

Result<std::optional<PlayerRecord>> SqlStorage::FindPlayerByCsCode(const std::string& csCode) {
  return FindPlayerWhere("WHERE p.cs_code = $1", csCode);
}

Result<std::optional<PlayerRecord>> SqlStorage::FindPlayerByNickKey(const std::string& nickKey) {
  return FindPlayerWhere("WHERE p.nick_key = $1", nickKey);
}

namespace {

// A new player: the login's ids and device, the moments, and every field of the player record at
// its start value (the id is the database's; the platform id and the support code are drawn).
struct NewPlayerSql {
  std::string text;
  std::vector<Value> starts;
};

const NewPlayerSql& NewPlayer() {
  static const NewPlayerSql made = [] {
    NewPlayerSql n;
    std::string columns =
        "platform_id, cs_code, device_uid, push_token, dist_at, made_at, created_at, last_login_at";
    std::string values = "$1, $2, $3, $4, $5, $5, $6, $6";
    int next = 7;
    for (const sql::FieldColumn& f : sql::FieldColumns()) {
      const std::string_view name = f.column;
      if (name == "id" || name == "platform_id" || name == "cs_code") continue;
      columns += ", " + std::string(name);
      values += ", $" + std::to_string(next++);
      n.starts.push_back(f.start);
    }
    n.text = "INSERT INTO players (" + columns + ") VALUES (" + values + ") RETURNING id";
    return n;
  }();
  return made;
}

}  // namespace

Result<PlayerRecord> SqlStorage::CreateGuest(const LoginInfo& info, const std::function<GuestIds()>& makeIds) {
  const RankingChange change(pages_);
  constexpr int kDraws = 8;
  std::string lastError = "no draw";
  for (int draw = 0; draw < kDraws; ++draw) {
    const GuestIds ids = makeIds();
    auto made = InTransaction<PlayerRecord>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<PlayerRecord> {
      const int64_t now = NowSeconds();
      const int64_t micros = NowMicros();
      // A new player starts as a fresh game does: every upgrade at level 1, three Puffs waiting on
      // the tree, and the free-box and advert times at 1 January 2017 (the game fills its state
      // from these records on its first login).
      const NewPlayerSql& insert = NewPlayer();
      std::vector<Value> params{ids.platformID, ids.csCode, info.deviceUID, info.pushToken, micros, now};
      params.insert(params.end(), insert.starts.begin(), insert.starts.end());
      auto ins = c.Exec(insert.text, params);
      if (!ins) return ins.error();
      if (ins->rows.empty()) return DbError{ErrorKind::Other, "no id for the new player"};
      const int64_t id = ins->rows[0].Int(0);
      auto alias = c.Exec("INSERT INTO platform_ids (platform_id, player_id, bound_at) VALUES ($1, $2, $3)",
                          {ids.platformID, id, now});
      if (!alias) return alias.error();
      auto count = c.Exec("UPDATE counters SET value = value + 1 WHERE name = 'players'", {});
      if (!count) return count.error();
      auto back = c.Exec(std::string("SELECT ") + sql::kPlayerColumns + " FROM players p WHERE p.id = $1", {id});
      if (!back) return back.error();
      if (back->rows.empty()) return DbError{ErrorKind::Other, "the new player vanished"};
      return sql::PlayerFromRow(back->rows[0]);
    });
    if (made) return std::move(made.value());
    lastError = sql::Describe(made.error());
    if (made.error().kind != ErrorKind::Constraint) break;  // an id was taken: draw again
  }
  return Result<PlayerRecord>::Fail(lastError);
}

Result<NickOutcome> SqlStorage::SetNickname(int64_t playerID, const std::string& nickname,
                                            const std::string& nickKey) {
  const RankingChange change(pages_);
  auto r = InTransaction<NickOutcome>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<NickOutcome> {
    auto u = c.Exec("UPDATE players SET nickname = $2, nick_key = $3 WHERE id = $1", {playerID, nickname, nickKey});
    if (!u) return u.error();
    return u->changes == 0 ? NickOutcome::NoPlayer : NickOutcome::Changed;
  });
  if (!r && r.error().kind == ErrorKind::Constraint) return NickOutcome::Taken;
  return Lift(std::move(r));
}

Result<BindOutcome> SqlStorage::BindPlatformID(int64_t playerID, const std::string& platformID) {
  auto r = InTransaction<BindOutcome>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<BindOutcome> {
    auto owner = c.Exec("SELECT player_id FROM platform_ids WHERE platform_id = $1", {platformID});
    if (!owner) return owner.error();
    if (!owner->rows.empty() && owner->rows[0].Int(0) != playerID) return BindOutcome::Taken;
    auto exists = c.Exec("SELECT id FROM players WHERE id = $1", {playerID});
    if (!exists) return exists.error();
    if (exists->rows.empty()) return BindOutcome::NoPlayer;
    if (owner->rows.empty()) {
      auto ins = c.Exec("INSERT INTO platform_ids (platform_id, player_id, bound_at) VALUES ($1, $2, $3)",
                        {platformID, playerID, NowSeconds()});
      if (!ins) return ins.error();
    }
    auto u = c.Exec("UPDATE players SET platform_id = $2 WHERE id = $1", {playerID, platformID});
    if (!u) return u.error();
    return BindOutcome::Bound;
  });
  // Another process bound the same id between our check and our insert.
  if (!r && r.error().kind == ErrorKind::Constraint) return BindOutcome::Taken;
  return Lift(std::move(r));
}

// ---- sessions ----

namespace {
// A player keeps at most this many live sessions (devices); the oldest go first.
constexpr int64_t kSessionsKept = 20;
// The login time is kept to the minute: a login within a minute of the stored one that brings no
// new device or push token leaves the player's row as it is (no page of the players table written).
// `player` names the player; $2 is now (unix s), $3 the device, $4 the push token.
std::string LoginUpdate(const std::string& player) {
  return "UPDATE players SET last_login_at = $2,"
         " device_uid = CASE WHEN $3 = '' THEN device_uid ELSE $3 END,"
         " push_token = CASE WHEN $4 = '' THEN push_token ELSE $4 END"
         " WHERE id = " + player + " AND (last_login_at <= $2 - 60 OR last_login_at > $2"
         " OR ($3 <> '' AND $3 <> device_uid) OR ($4 <> '' AND $4 <> push_token))";
}
}  // namespace

Status SqlStorage::RecordLogin(int64_t playerID, const LoginInfo& info, const std::string& tokenHash,
                               int64_t expiresAt) {
  std::vector<std::string> pruned;
  Status done = LiftStatus(InTransaction<bool>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<bool> {
    pruned.clear();
    const int64_t now = NowSeconds();
    static const std::string update = LoginUpdate("$1");
    auto u = c.Exec(update, {playerID, now, info.deviceUID, info.pushToken});
    if (!u) return u.error();
    // An unknown player: the session's reference to it fails below.
    // The expired ones go, and those older than the newest kSessionsKept - 1, which leaves room
    // for this one (a session stamped in the same microsecond as the last one kept stays too). The
    // cut is one created_at read from the player's index, which holds the expiry as well, so only
    // the rows removed are fetched.
    auto d = c.Exec(
        "DELETE FROM sessions WHERE player_id = $1 AND (expires_at <= $2 OR created_at <"
        " (SELECT created_at FROM sessions WHERE player_id = $1 ORDER BY created_at DESC LIMIT 1 OFFSET $3))"
        " RETURNING token_hash",
        {playerID, now, kSessionsKept - 2});
    if (!d) return d.error();
    for (const db::Row& r : d->rows) pruned.push_back(r.Text(0));
    auto ins = c.Exec("INSERT INTO sessions (token_hash, player_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
                      {tokenHash, playerID, NowMicros(), expiresAt});
    if (!ins) return ins.error();
    return true;
  }));
  if (done) sessions_.Forget(pruned);
  return done;
}

Result<std::optional<PlayerRecord>> SqlStorage::LogIn(const std::string& platformID, const LoginInfo& info,
                                                      const std::string& tokenHash, int64_t expiresAt) {
  if (pool_->dialect() == db::Dialect::Sqlite) {
    // The lookup reads beside the others; only the login's writes queue for the one writer.
    auto found = FindPlayerByPlatformID(platformID);
    if (!found || !found.value()) return found;
    if (Status s = RecordLogin(found.value()->id, info, tokenHash, expiresAt); !s) {
      return Result<std::optional<PlayerRecord>>::Fail(s.error());
    }
    return found;
  }
  // PostgreSQL: one statement, one round trip. Its parts share one snapshot, so the player's row
  // reads as it was before the update, and the sessions' pruning sees them as RecordLogin does.
  static const std::string text =
      "WITH f AS (SELECT player_id AS id FROM platform_ids WHERE platform_id = $1),"
      " u AS (" + LoginUpdate("(SELECT id FROM f)") + "),"
      " d AS (DELETE FROM sessions WHERE player_id = (SELECT id FROM f) AND (expires_at <= $2 OR created_at <"
      " (SELECT created_at FROM sessions WHERE player_id = (SELECT id FROM f) ORDER BY created_at DESC"
      " LIMIT 1 OFFSET $5)) RETURNING token_hash),"
      " i AS (INSERT INTO sessions (token_hash, player_id, created_at, expires_at) SELECT $6, id, $7, $8 FROM f)"
      " SELECT " + std::string(sql::kPlayerColumns) + ", (SELECT string_agg(token_hash, ' ') FROM d)"
      " FROM players p WHERE p.id = (SELECT id FROM f)";
  auto r = Query(*pool_, text,
                 {platformID, NowSeconds(), info.deviceUID, info.pushToken, kSessionsKept - 2, tokenHash, NowMicros(),
                  expiresAt});
  if (!r) return Result<std::optional<PlayerRecord>>::Fail(sql::Describe(r.error()));
  if (r->rows.empty()) return std::optional<PlayerRecord>();
  const db::Row& row = r->rows[0];
  // The last column: the hashes of the sessions pruned, separated by spaces.
  std::vector<std::string> pruned;
  const std::string list = row.Text(row.cells.size() - 1);
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find(' ', at), list.size());
    pruned.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  sessions_.Forget(pruned);
  return std::optional<PlayerRecord>(sql::PlayerFromRow(row));
}

Result<std::optional<SessionRecord>> SqlStorage::SessionPlayer(const std::string& tokenHash) {
  const int64_t micros = NowMicros();
  const int64_t now = micros / 1000000;
  if (auto cached = sessions_.Find(tokenHash, micros)) {
    if (cached->expiresAt > now) return std::optional<SessionRecord>(*cached);
    return std::optional<SessionRecord>();
  }
  auto r = Query(*pool_, "SELECT player_id, expires_at FROM sessions WHERE token_hash = $1 AND expires_at > $2",
                 {tokenHash, now});
  if (!r) return Result<std::optional<SessionRecord>>::Fail(sql::Describe(r.error()));
  if (r->rows.empty()) return std::optional<SessionRecord>();
  const SessionRecord found{r->rows[0].Int(0), r->rows[0].Int(1)};
  sessions_.Put(tokenHash, found, micros);
  return std::optional<SessionRecord>(found);
}

Status SqlStorage::ExtendSession(const std::string& tokenHash, int64_t expiresAt) {
  Status done = LiftStatus(InTransaction<bool>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<bool> {
    auto u = c.Exec("UPDATE sessions SET expires_at = $2 WHERE token_hash = $1 AND expires_at < $2",
                    {tokenHash, expiresAt});
    if (!u) return u.error();
    return true;
  }));
  if (done) sessions_.Extend(tokenHash, expiresAt);
  return done;
}

Result<int64_t> SqlStorage::DeleteExpiredSessions() {
  // In short transactions, so that logins queued behind the sweep wait for one chunk at most.
  constexpr int64_t kChunk = 2000;
  const int64_t now = NowSeconds();
  int64_t total = 0;
  for (;;) {
    auto r = InTransaction<int64_t>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<int64_t> {
      auto d = c.Exec(
          "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions WHERE expires_at <= $1 LIMIT $2)",
          {now, kChunk});
      if (!d) return d.error();
      return d->changes;
    });
    if (!r) return Result<int64_t>::Fail(sql::Describe(r.error()));
    total += r.value();
    if (r.value() < kChunk) return total;
  }
}

// ---- saved state ----

namespace {

// Raises the Puffs made, and the moment it was reached, only when the new count is higher.
DbResult<bool> RaiseMadePuff(Connection& c, int64_t playerID, int64_t made, int64_t micros) {
  auto r = c.Exec(
      "UPDATE players SET made_at = CASE WHEN $2 > total_made_puff THEN $3 ELSE made_at END,"
      " made_key = CASE WHEN $2 > total_made_puff THEN -$2 ELSE made_key END,"
      " total_made_puff = CASE WHEN $2 > total_made_puff THEN $2 ELSE total_made_puff END WHERE id = $1",
      {playerID, made, micros});
  if (!r) return r.error();
  if (r->changes == 0) return DbError{ErrorKind::Other, "no player " + std::to_string(playerID)};
  return true;
}

}  // namespace

Status SqlStorage::SaveGame(int64_t playerID, const GameSave& save) {
  const RankingChange change(pages_);
  return LiftStatus(InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    auto u = c.Exec("UPDATE players SET gold = $2, leaf = $3 WHERE id = $1", {playerID, save.gold, save.leaf});
    if (!u) return u.error();
    if (save.highestPuffLevel) {
      auto b = c.Exec("UPDATE players SET highest_puff_level = $2 WHERE id = $1",
                      {playerID, int64_t{*save.highestPuffLevel}});
      if (!b) return b.error();
    }
    if (save.basketPuff) {
      auto b = c.Exec("UPDATE players SET basket_puff = $2 WHERE id = $1", {playerID, *save.basketPuff});
      if (!b) return b.error();
    }
    if (save.treePuffCount) {
      auto t = c.Exec("UPDATE players SET tree_puff_count = $2 WHERE id = $1",
                      {playerID, int64_t{*save.treePuffCount}});
      if (!t) return t.error();
    }
    return RaiseMadePuff(c, playerID, std::max<int64_t>(0, save.totalMadePuff), NowMicros());
  }));
}

Status SqlStorage::SaveAdventure(int64_t playerID, const AdventureSave& save) {
  const RankingChange change(pages_);
  const double distance = std::isfinite(save.highestDistance) && save.highestDistance > 0 ? save.highestDistance : 0;
  return LiftStatus(InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    const int64_t micros = NowMicros();
    auto u = c.Exec(
        "UPDATE players SET dist_at = CASE WHEN $3 > -dist_key THEN $4 ELSE dist_at END,"
        " dist_key = CASE WHEN $3 > -dist_key THEN -$3 ELSE dist_key END,"
        " highest_distance = CASE WHEN $2 > highest_distance THEN $2 ELSE highest_distance END,"
        " tree_puff_count = $5, my_book_info = $6 WHERE id = $1",
        {playerID, distance, WholeMetres(distance), micros, int64_t{save.treePuffCount}, save.myBookInfo});
    if (!u) return u.error();
    return RaiseMadePuff(c, playerID, std::max<int64_t>(0, save.totalMadePuff), micros);
  }));
}

namespace {

// Stores a record that its save message carries as it stands: every field into its column.
#define FW_COLUMN_NAME(member, Type, start, save, wire, accessor, column, ...) #column,
#define FW_COLUMN_VALUE(member, Type, start, save, wire, ...) params.push_back(sql::ToValue(record.wire));

DbResult<bool> UpdateColumns(Connection& c, const std::string& text, int64_t playerID, const std::vector<Value>& params) {
  std::vector<Value> all{playerID};
  all.insert(all.end(), params.begin(), params.end());
  auto u = c.Exec(text, all);
  if (!u) return u.error();
  if (u->changes == 0) return DbError{ErrorKind::Other, "no player " + std::to_string(playerID)};
  return true;
}

}  // namespace

Status SqlStorage::SaveShop(int64_t playerID, const ShopLevels& record) {
  static const std::string text = sql::UpdateSql({FW_FIELDS_SHOP(FW_COLUMN_NAME)});
  std::vector<Value> params;
  FW_FIELDS_SHOP(FW_COLUMN_VALUE)
  return LiftStatus(InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    return UpdateColumns(c, text, playerID, params);
  }));
}

Status SqlStorage::SaveAd(int64_t playerID, const AdTimes& record) {
  static const std::string text = sql::UpdateSql({FW_FIELDS_ADS(FW_COLUMN_NAME)});
  std::vector<Value> params;
  FW_FIELDS_ADS(FW_COLUMN_VALUE)
  return LiftStatus(InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    return UpdateColumns(c, text, playerID, params);
  }));
}

#undef FW_COLUMN_NAME
#undef FW_COLUMN_VALUE

Result<CrossPromoOutcome> SqlStorage::ClaimCrossPromo(int64_t playerID, const std::string& deviceUID) {
  auto r = InTransaction<CrossPromoOutcome>(
      *pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<CrossPromoOutcome> {
        const int64_t now = NowSeconds();
        if (!deviceUID.empty()) {
          auto seen = c.Exec("SELECT player_id FROM cp_claims WHERE device_uid = $1", {deviceUID});
          if (!seen) return seen.error();
          if (!seen->rows.empty()) return CrossPromoOutcome::AlreadyReceived;
        }
        auto u = c.Exec("UPDATE players SET cp_received_at = $2 WHERE id = $1 AND cp_received_at IS NULL",
                        {playerID, now});
        if (!u) return u.error();
        if (u->changes == 0) return CrossPromoOutcome::AlreadyReceived;
        if (!deviceUID.empty()) {
          // A device claimed by a racing request fails here and rolls the player's mark back.
          auto ins = c.Exec("INSERT INTO cp_claims (device_uid, player_id, claimed_at) VALUES ($1, $2, $3)",
                            {deviceUID, playerID, now});
          if (!ins) return ins.error();
        }
        return CrossPromoOutcome::NowReceived;
      });
  if (!r && r.error().kind == ErrorKind::Constraint) return CrossPromoOutcome::AlreadyReceived;
  return Lift(std::move(r));
}

Result<int64_t> SqlStorage::PlayerCount() {
  auto r = Query(*pool_, "SELECT value FROM counters WHERE name = 'players'", {});
  if (!r) return Result<int64_t>::Fail(sql::Describe(r.error()));
  return r->rows.empty() ? int64_t{0} : r->rows[0].Int(0);
}

Status SqlStorage::BulkInsertPlayers(const std::vector<PlayerRecord>& players) {
  const RankingChange change(pages_);
  constexpr size_t kBatch = 400;
  constexpr size_t kColumns = 11;
  return LiftStatus(InTransaction<bool>(*pool_, TxMode::Write, [&](Connection& c) -> DbResult<bool> {
    auto top = c.Exec("SELECT COALESCE(MAX(id), 0) FROM players", {});
    if (!top) return top.error();
    const int64_t before = top->rows[0].Int(0);
    for (size_t start = 0; start < players.size(); start += kBatch) {
      const size_t n = std::min(kBatch, players.size() - start);
      std::string text =
          "INSERT INTO players (platform_id, cs_code, nickname, nick_key, highest_distance, total_made_puff,"
          " dist_key, dist_at, made_key, made_at, created_at) VALUES ";
      std::vector<Value> params;
      params.reserve(n * kColumns);
      for (size_t i = 0; i < n; ++i) {
        const PlayerRecord& p = players[start + i];
        if (i) text += ", ";
        text += "(";
        for (size_t col = 0; col < kColumns; ++col) {
          if (col) text += ", ";
          text += "$" + std::to_string(i * kColumns + col + 1);
        }
        text += ")";
        const int64_t reached = p.createdAt * 1000000 + static_cast<int64_t>(start + i);
        params.emplace_back(p.platformID);
        params.emplace_back(p.csCode);
        params.emplace_back(p.nickName);
        if (p.nickName.empty()) {
          params.emplace_back();  // NULL: nameless players share no key
        } else {
          params.emplace_back(NicknameKey(p.nickName));
        }
        params.emplace_back(p.highestDistance);
        params.emplace_back(p.totalMadePuff);
        params.emplace_back(-WholeMetres(p.highestDistance));
        params.emplace_back(reached);
        params.emplace_back(-p.totalMadePuff);
        params.emplace_back(reached);
        params.emplace_back(p.createdAt);
      }
      auto ins = c.Exec(text, params);
      if (!ins) return ins.error();
    }
    auto alias = c.Exec(
        "INSERT INTO platform_ids (platform_id, player_id, bound_at) SELECT platform_id, id, created_at FROM"
        " players WHERE id > $1",
        {before});
    if (!alias) return alias.error();
    auto count = c.Exec("UPDATE counters SET value = value + $1 WHERE name = 'players'",
                        {static_cast<int64_t>(players.size())});
    if (!count) return count.error();
    return true;
  }));
}

// ---- opening ----

Result<std::unique_ptr<Storage>> OpenStorage(const std::string& name, std::shared_ptr<Clock> clock,
                                             const StorageOptions& options) {
  std::unique_ptr<db::Pool> pool;
  if (name.rfind("sqlite:", 0) == 0) {
    const std::string path = name.substr(7);
    if (path.empty()) return Result<std::unique_ptr<Storage>>::Fail("--db sqlite: needs a file path");
    auto writers = std::make_shared<std::mutex>();
    pool = std::make_unique<db::Pool>([path, writers] { return db::OpenSqlite(path, writers); }, options.poolSize,
                                      db::Dialect::Sqlite);
    auto writer = db::OpenSqliteWriter(path);
    if (!writer) return Result<std::unique_ptr<Storage>>::Fail(sql::Describe(writer.error()));
    pool->SetWriter(std::move(writer.value()));
  } else if (name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0) {
    pool = std::make_unique<db::Pool>([name] { return db::OpenPostgres(name); }, options.poolSize,
                                      db::Dialect::Postgres);
  } else {
    return Result<std::unique_ptr<Storage>>::Fail(
        "unknown database \"" + name.substr(0, name.find(':')) + "\": use sqlite:PATH or postgresql://...");
  }
  if (db::DbStatus s = db::Migrate(*pool); !s) {
    return Result<std::unique_ptr<Storage>>::Fail(sql::Describe(s.error()));
  }
  return std::unique_ptr<Storage>(std::make_unique<SqlStorage>(std::move(pool), std::move(clock), options));
}

}  // namespace fw::server

#include "server/storage/sqlite_db.h"

#include <sqlite3.h>

#include <unordered_map>

namespace fw::server::db {
namespace {

ErrorKind KindOf(int code) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
      return ErrorKind::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorKind::Busy;
    default:
      return ErrorKind::Other;
  }
}

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::shared_ptr<std::mutex> writers) : db_(db), writers_(std::move(writers)) {}
  ~SqliteConnection() override {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }

  DbResult<QueryResult> Exec(std::string_view sql, const std::vector<Value>& params) override {
    auto stmt = Prepare(sql);
    if (!stmt) return stmt.error();
    sqlite3_stmt* st = stmt.value();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      const int idx = static_cast<int>(i + 1);
      const Value& v = params[i];
      int rc = SQLITE_OK;
      if (const auto* n = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(st, idx, *n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(st, idx, *d);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        rc = sqlite3_bind_text64(st, idx, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else {
        rc = sqlite3_bind_null(st, idx);
      }
      if (rc != SQLITE_OK) return Error(rc);
    }
    QueryResult out;
    for (;;) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        const DbError e = Error(rc);
        sqlite3_reset(st);
        return e;
      }
      Row row;
      const int n = sqlite3_column_count(st);
      row.cells.reserve(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER:
            row.cells.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st, c)));
            break;
          case SQLITE_FLOAT:
            row.cells.emplace_back(sqlite3_column_double(st, c));
            break;
          case SQLITE_NULL:
            row.cells.emplace_back();
            break;
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int len = sqlite3_column_bytes(st, c);
            row.cells.emplace_back(std::string(text ? text : "", static_cast<size_t>(len)));
          }
        }
      }
      out.rows.push_back(std::move(row));
    }
    out.changes = sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes64(db_);
    sqlite3_reset(st);
    return out;
  }

  DbStatus ExecScript(std::string_view sql) override {
    char* err = nullptr;
    const std::string text(sql);
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      DbError e{KindOf(rc), err ? err : sqlite3_errstr(rc)};
      sqlite3_free(err);
      return e;
    }
    return {};
  }

  DbStatus Begin(TxMode mode) override {
    // The flush level is a property of the connection and cannot change inside a transaction.
    const bool durable = mode == TxMode::DurableWrite;
    if (durable != durable_) {
      if (DbStatus s = ExecScript(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"); !s) {
        return s;
      }
      durable_ = durable;
    }
    if (mode == TxMode::Read) return ExecScript("BEGIN DEFERRED");
    if (writers_) writing_ = std::unique_lock<std::mutex>(*writers_);
    // A writer takes the write lock at the start, so two writers never deadlock upgrading a read.
    DbStatus s = ExecScript("BEGIN IMMEDIATE");
    if (!s) EndWrite();
    return s;
  }

  DbStatus Commit() override {
    DbStatus s = ExecScript("COMMIT");
    if (s || sqlite3_get_autocommit(db_)) EndWrite();
    return s;
  }

  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) ExecScript("ROLLBACK");
    EndWrite();
  }

  bool Healthy() override {
    // A connection must come back to the pool outside any transaction.
    if (!sqlite3_get_autocommit(db_)) ExecScript("ROLLBACK");
    EndWrite();
    return sqlite3_get_autocommit(db_) != 0;
  }

 private:
  DbError Error(int rc) const { return DbError{KindOf(rc), sqlite3_errmsg(db_)}; }

  DbResult<sqlite3_stmt*> Prepare(std::string_view sql) {
    std::string key(sql);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    const std::string text = ToSqlitePlaceholders(sql);
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) return Error(rc);
    cache_.emplace(std::move(key), st);
    return st;
  }

  void EndWrite() {
    if (writing_.owns_lock()) writing_.unlock();
  }

  sqlite3* db_;
  std::shared_ptr<std::mutex> writers_;
  std::unique_lock<std::mutex> writing_;
  bool durable_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

DbResult<std::unique_ptr<Connection>> OpenSqlite(const std::string& path, std::shared_ptr<std::mutex> writers) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    DbError e{ErrorKind::Connection,
              "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
    if (db) sqlite3_close_v2(db);
    return e;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  auto conn = std::make_unique<SqliteConnection>(db, std::move(writers));
  if (DbStatus s = conn->ExecScript(
          "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
          " PRAGMA temp_store=MEMORY;");
      !s) {
    return DbError{ErrorKind::Connection, "cannot set up " + path + ": " + s.error().message};
  }
  return std::unique_ptr<Connection>(std::move(conn));
}

}  // namespace fw::server::db

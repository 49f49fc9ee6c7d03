#include "server/storage/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "base/thread_name.h"

namespace fw::server::db {
namespace {

// Lookup of cached statements by the caller's SQL text without copying it.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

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
    if (mode == TxMode::Read) return Run("BEGIN DEFERRED");
    // The flush level is a property of the connection and cannot change inside a transaction.
    if (DbStatus s = SetDurable(mode == TxMode::DurableWrite); !s) return s;
    if (writers_) writing_ = std::unique_lock<std::mutex>(*writers_);
    // A writer takes the write lock at the start, so two writers never deadlock upgrading a read.
    DbStatus s = Run("BEGIN IMMEDIATE");
    if (!s) EndWrite();
    return s;
  }

  DbStatus Commit() override {
    DbStatus s = Run("COMMIT");
    if (s || sqlite3_get_autocommit(db_)) EndWrite();
    return s;
  }

  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) Run("ROLLBACK");
    EndWrite();
  }

  bool Healthy() override {
    // A connection must come back to the pool outside any transaction.
    if (!sqlite3_get_autocommit(db_)) Run("ROLLBACK");
    EndWrite();
    return sqlite3_get_autocommit(db_) != 0;
  }

  // Commits of this connection flushed to disk (FULL) or not (NORMAL); outside a transaction only.
  DbStatus SetDurable(bool durable) {
    if (durable == durable_) return {};
    if (DbStatus s = Run(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"); !s) return s;
    durable_ = durable;
    return {};
  }

  sqlite3* handle() const { return db_; }

  // One cached statement without parameters or rows.
  DbStatus Run(std::string_view sql) {
    auto r = Exec(sql, {});
    if (!r) return r.error();
    return {};
  }

 private:
  DbError Error(int rc) const { return DbError{KindOf(rc), sqlite3_errmsg(db_)}; }

  DbResult<sqlite3_stmt*> Prepare(std::string_view sql) {
    if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
    std::string key(sql);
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
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> cache_;
};

// The one writer of a process: request threads queue their write transactions, and the writer's
// thread commits whatever has queued while the previous commit ran as one transaction, each body
// inside a savepoint of its own so that one body's error undoes only its own changes. A commit that
// fails (another process holds the database) runs the batch again.
//
// The write-ahead log is kept short beside it. Under steady reads SQLite's own checkpoints can copy
// the log back but never start it afresh (some reader always uses it), so the log would grow
// without end; and a checkpoint on the writer's thread (copying thousands of pages and flushing the
// file: tens of milliseconds) would stall every write queued behind it. So a checkpointer thread of
// its own copies the log back while the writer goes on, and only once the log is long does the
// writer restart it, which then copies the pages left, flushes the file and waits briefly for old
// readers. Under saturating writes the checkpointer falls behind (logins write about three pages
// each) and a restart stalls the writer for 20-100 ms; the bound is set high (256 MiB) so that such
// stalls come seconds apart and reach well under one request in a hundred. When writes pause,
// SQLite starts the log afresh by itself and cuts the file back to the journal size limit.
class SqliteBatchWriter final : public BatchWriter {
 public:
  SqliteBatchWriter(std::unique_ptr<SqliteConnection> c, std::unique_ptr<SqliteConnection> checkpointer)
      : c_(std::move(c)), checkpointer_(std::move(checkpointer)) {
    sqlite3_wal_hook(c_->handle(), &SqliteBatchWriter::OnCommit, this);
    thread_ = std::thread([this] {
      NameThisThread("fw-db-writer");
      Loop();
    });
    checkpointThread_ = std::thread([this] {
      NameThisThread("fw-db-checkpt");
      CheckpointLoop();
    });
  }
  ~SqliteBatchWriter() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    {
      std::lock_guard<std::mutex> lock(checkpointMu_);
      checkpointStopping_ = true;
    }
    checkpointWake_.notify_one();
    checkpointThread_.join();
  }

  DbStatus Run(TxMode mode, const std::function<DbStatus(Connection&)>& body) override {
    Job job;
    job.durable = mode == TxMode::DurableWrite;
    job.body = &body;
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(&job);
    }
    wake_.notify_one();
    job.done.acquire();
    for (Job* next : job.wakes) {
      if (next) next->done.release();
    }
    return job.result;
  }

 private:
  struct Job {
    bool durable = false;
    const std::function<DbStatus(Connection&)>* body = nullptr;
    DbStatus result;
    bool settled = false;  // its result is final for this batch
    std::binary_semaphore done{0};
    // The jobs of the same batch that this one wakes once it is woken itself.
    std::array<Job*, 2> wakes{};
  };

  // Wakes the callers of a committed batch as a binary tree: the writer wakes the first, and each
  // caller the next two, so the writer pays one wake-up instead of one per job and goes on to the
  // next batch (each wake-up is a system call, about a tenth of the writer's time under logins).
  // A job's caller reads whom it wakes before it may return; those jobs are still waiting then.
  static void WakeBatch(std::vector<Job*>& batch) {
    const size_t n = batch.size();
    for (size_t i = 0; i < n; ++i) {
      batch[i]->wakes = {2 * i + 1 < n ? batch[2 * i + 1] : nullptr, 2 * i + 2 < n ? batch[2 * i + 2] : nullptr};
    }
    if (n > 0) batch[0]->done.release();
  }

  // Log pages after which the checkpointer copies the log back, and after which the writer
  // restarts it; how long the writer waits for old readers.
  static constexpr int kCopyPages = 1000;
  static constexpr int kCheckpointPages = 65536;

 public:
  // The log's length at the restart bound and a batch past it: frames of a 4 KiB page and a
  // 24-byte header.
  static constexpr int64_t kLogBytesKept = (int64_t{kCheckpointPages} + 4096) * (4096 + 24) + 32;

 private:
  static constexpr int kCheckpointWaitMs = 20;
  static constexpr int kBusyWaitMs = 5000;

  static int OnCommit(void* self, sqlite3*, const char*, int pages) {
    auto* w = static_cast<SqliteBatchWriter*>(self);
    w->logPages_ = pages;
    if (pages >= kCopyPages) w->checkpointWake_.notify_one();
    return SQLITE_OK;
  }

  void CheckpointLoop() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(checkpointMu_);
        checkpointWake_.wait_for(lock, std::chrono::milliseconds(200), [this] {
          return checkpointStopping_ || logPages_.load() >= kCopyPages;
        });
        if (checkpointStopping_) return;
      }
      if (logPages_.load() < kCopyPages) continue;
      // Copies what no reader still needs, without taking the write lock.
      sqlite3_wal_checkpoint_v2(checkpointer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void Loop() {
    std::vector<Job*> batch;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        batch.swap(queue_);
      }
      CommitBatch(batch);
      // A released job belongs to its caller again, and may be gone at once.
      WakeBatch(batch);
      batch.clear();
      if (logPages_ >= kCheckpointPages) RestartLog();
    }
  }

  static bool Retryable(const DbError& e) { return e.kind == ErrorKind::Busy; }

  void CommitBatch(std::vector<Job*>& batch) {
    constexpr int kAttempts = 5;
    bool durable = false;
    for (Job* j : batch) {
      j->settled = false;
      durable = durable || j->durable;
    }
    DbError last{ErrorKind::Other, "no attempt"};
    // A batch runs its bodies one after the other in one transaction at first; only once a body has
    // failed does it run again with each body in a savepoint of its own, so that the common batch,
    // where every body succeeds, pays no savepoint statements (two a body).
    bool isolate = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (DbStatus s = c_->SetDurable(durable); !s) {
        last = s.error();
        if (Retryable(last)) continue;
        break;
      }
      if (DbStatus s = c_->Begin(durable ? TxMode::DurableWrite : TxMode::Write); !s) {
        last = s.error();
        if (Retryable(last)) continue;
        break;
      }
      const size_t pending = static_cast<size_t>(
          std::count_if(batch.begin(), batch.end(), [](const Job* j) { return !j->settled; }));
      const bool alone = pending == 1;
      const bool savepoints = !alone && isolate;
      bool restart = false;
      for (Job* j : batch) {
        if (j->settled) continue;
        if (savepoints) {
          if (DbStatus s = c_->Run("SAVEPOINT batch_item"); !s) {
            last = s.error();
            restart = true;
            break;
          }
        }
        DbStatus st = (*j->body)(*c_);
        if (st) {
          j->result = {};
          if (savepoints) c_->Run("RELEASE batch_item");
          continue;
        }
        // The body's own error is its answer; its changes go, the others' stay.
        j->result = st;
        j->settled = true;
        if (!savepoints || sqlite3_get_autocommit(c_->handle())) {
          // Nothing left to commit, or no savepoint holds this body's changes apart from the
          // others', or the error ended the whole transaction: run the rest again, each body in a
          // savepoint.
          restart = !alone;
          isolate = true;
          break;
        }
        c_->Run("ROLLBACK TO batch_item");
        c_->Run("RELEASE batch_item");
      }
      if (restart || (alone && std::all_of(batch.begin(), batch.end(), [](const Job* j) { return j->settled; }))) {
        c_->Rollback();
        if (restart) continue;
        return;
      }
      if (DbStatus s = c_->Commit(); !s) {
        c_->Rollback();
        last = s.error();
        if (Retryable(last)) continue;
        break;
      }
      for (Job* j : batch) j->settled = true;
      return;
    }
    for (Job* j : batch) {
      if (!j->settled) j->result = last;
    }
  }

  void RestartLog() {
    sqlite3* db = c_->handle();
    sqlite3_busy_timeout(db, kCheckpointWaitMs);
    int logged = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, &logged, &copied);
    sqlite3_busy_timeout(db, kBusyWaitMs);
    // Busy: a reader held on to the old log; the next batch tries again.
    if (rc == SQLITE_OK) logPages_ = 0;
  }

  std::unique_ptr<SqliteConnection> c_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Job*> queue_;
  bool stopping_ = false;
  std::atomic<int> logPages_{0};  // pages in the log after the writer's last commit
  std::thread thread_;

  std::unique_ptr<SqliteConnection> checkpointer_;
  std::mutex checkpointMu_;
  std::condition_variable checkpointWake_;
  bool checkpointStopping_ = false;
  std::thread checkpointThread_;
};

// Memory statistics take a process-wide mutex on every allocation; the server never reads them.
// They can only be switched off before SQLite starts.
void ConfigureOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

DbResult<std::unique_ptr<SqliteConnection>> OpenConnection(const std::string& path,
                                                           std::shared_ptr<std::mutex> writers) {
  ConfigureOnce();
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
  // A page cache of each connection's own, bounded at 8 MiB however many pages the requests touch.
  // No memory map: measured under logins it cost more than it saved, since every growth of the
  // file made each connection unmap and map it again. The log is cut back to 64 MiB whenever it
  // starts afresh.
  if (DbStatus s = conn->ExecScript(
          "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
          " PRAGMA temp_store=MEMORY; PRAGMA cache_size=-8192;"
          " PRAGMA journal_size_limit=67108864;");
      !s) {
    return DbError{ErrorKind::Connection, "cannot set up " + path + ": " + s.error().message};
  }
  return conn;
}

}  // namespace

DbResult<std::unique_ptr<Connection>> OpenSqlite(const std::string& path, std::shared_ptr<std::mutex> writers) {
  auto c = OpenConnection(path, std::move(writers));
  if (!c) return c.error();
  return std::unique_ptr<Connection>(std::move(c.value()));
}

DbResult<std::unique_ptr<BatchWriter>> OpenSqliteWriter(const std::string& path) {
  auto c = OpenConnection(path, nullptr);
  if (!c) return c.error();
  // Every write of the process passes through this one connection, and its pages (the players',
  // the sessions' indexes) are spread over the whole file: a larger cache of its own saves it
  // reading them back from the file on every batch. The log it restarts keeps its length up to the
  // restart bound (about 260 MiB), so that steady writes reuse the file's blocks instead of
  // cutting it back to 64 MiB at each restart and growing it again.
  if (DbStatus s = c.value()->ExecScript("PRAGMA cache_size=-65536; PRAGMA journal_size_limit=" +
                                         std::to_string(SqliteBatchWriter::kLogBytesKept));
      !s) {
    return s.error();
  }
  auto checkpointer = OpenConnection(path, nullptr);
  if (!checkpointer) return checkpointer.error();
  return std::unique_ptr<BatchWriter>(
      std::make_unique<SqliteBatchWriter>(std::move(c.value()), std::move(checkpointer.value())));
}

}  // namespace fw::server::db

#pragma once
// The small SQL layer under the storage: one connection interface that the SQLite and the
// PostgreSQL backends implement, typed values, a pool of connections and transactions with retry.
//
// SQL texts are written once, with PostgreSQL's numbered placeholders ($1, $2, ...); the SQLite
// connection rewrites them to its own numbered form. Every value reaches the database as a bound
// parameter: no SQL text is ever built from outside input.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fw::server::db {

using Value = std::variant<std::monostate, int64_t, double, std::string>;
inline Value Null() { return Value{}; }

struct Row {
  std::vector<Value> cells;

  bool IsNull(size_t i) const { return i >= cells.size() || cells[i].index() == 0; }
  int64_t Int(size_t i) const;
  double Real(size_t i) const;
  std::string Text(size_t i) const;
};

struct QueryResult {
  std::vector<Row> rows;
  int64_t changes = 0;  // rows changed by an INSERT, UPDATE or DELETE
};

enum class ErrorKind {
  Constraint,  // a unique or other constraint was violated
  Busy,        // the database was locked or the transaction must be retried
  Connection,  // the connection is gone
  Other,
};

struct DbError {
  ErrorKind kind = ErrorKind::Other;
  std::string message;
};

// A value or a database error.
template <class T>
class DbResult {
 public:
  DbResult(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  DbResult(DbError e) : v_(std::move(e)) {}    // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const DbError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, DbError> v_;
};

// Success, or a database error.
class DbStatus {
 public:
  DbStatus() = default;
  DbStatus(DbError e) : error_(std::move(e)) {}  // NOLINT
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const DbError& error() const { return *error_; }

 private:
  std::optional<DbError> error_;
};

enum class Dialect { Sqlite, Postgres };

enum class TxMode {
  Read,          // reads only
  Write,         // may lose its commit on power loss (never corrupts): sessions, logins
  DurableWrite,  // flushed to disk before the commit returns: claims, coupons, accounts
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  virtual DbResult<QueryResult> Exec(std::string_view sql, const std::vector<Value>& params) = 0;
  // Several statements without parameters (migrations).
  virtual DbStatus ExecScript(std::string_view sql) = 0;
  virtual DbStatus Begin(TxMode mode) = 0;
  virtual DbStatus Commit() = 0;
  virtual void Rollback() = 0;
  // False once the connection cannot be used any more; the pool then replaces it.
  virtual bool Healthy() = 0;
};

using ConnectionFactory = std::function<DbResult<std::unique_ptr<Connection>>()>;

// Write transactions handed to one writer that commits them in batches (SQLite: one writer at a
// time in any case, so writers queueing for the lock would each pay a commit of their own).
class BatchWriter {
 public:
  virtual ~BatchWriter() = default;
  // Runs `body` in a write transaction of `mode`, possibly one shared with other bodies; its
  // changes are committed, or rolled back on its error, as if it ran alone. A body may run more
  // than once (a retried batch), so it must give the same effect each time.
  virtual DbStatus Run(TxMode mode, const std::function<DbStatus(Connection&)>& body) = 0;
};

// A bounded number of connections shared by the request threads; a thread holds one for the
// length of a request's transaction. Each connection sits in its own slot with its own lock, and
// every thread starts looking at a slot of its own, so threads seldom meet on the fast path; only
// when every slot is busy does a thread wait, on its own slot's lock.
class Pool {
  struct alignas(64) Slot {
    std::mutex mu;
    std::unique_ptr<Connection> conn;  // made on first use, dropped when no longer healthy
  };

 public:
  Pool(ConnectionFactory factory, size_t size, Dialect dialect);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  class Lease {
   public:
    explicit Lease(Slot* slot) : slot_(slot) {}
    Lease(Lease&& o) noexcept : slot_(o.slot_) { o.slot_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection* operator->() { return slot_->conn.get(); }
    Connection& operator*() { return *slot_->conn; }

   private:
    Slot* slot_;
  };

  DbResult<Lease> Acquire();
  Dialect dialect() const { return dialect_; }
  size_t size() const { return size_; }

  // When set, write transactions go to the writer instead of a pooled connection.
  void SetWriter(std::unique_ptr<BatchWriter> writer) { writer_ = std::move(writer); }
  BatchWriter* writer() const { return writer_.get(); }

 private:
  DbResult<Lease> Take(Slot& slot);

  ConnectionFactory factory_;
  size_t size_;
  Dialect dialect_;
  std::unique_ptr<Slot[]> slots_;
  std::unique_ptr<BatchWriter> writer_;
};

// Runs `body` inside one transaction of `mode` on a pooled connection. The body returns a value or
// an error; an error rolls back. A transaction that the database asks to retry (lock timeout,
// serialization failure) runs again, a few times.
template <class T>
DbResult<T> InTransaction(Pool& pool, TxMode mode, const std::function<DbResult<T>(Connection&)>& body) {
  if (mode != TxMode::Read && pool.writer()) {
    std::optional<DbResult<T>> out;
    DbStatus s = pool.writer()->Run(mode, [&](Connection& c) -> DbStatus {
      out.emplace(body(c));
      if (!*out) return out->error();
      return {};
    });
    if (!s) return s.error();
    return std::move(*out);
  }
  constexpr int kAttempts = 5;
  DbError last{ErrorKind::Other, "no attempt"};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto lease = pool.Acquire();
    if (!lease) return lease.error();
    Connection& c = *lease.value();
    if (DbStatus s = c.Begin(mode); !s) {
      last = s.error();
      if (last.kind == ErrorKind::Busy || last.kind == ErrorKind::Connection) continue;
      return last;
    }
    DbResult<T> r = body(c);
    if (!r) {
      c.Rollback();
      last = r.error();
      if (last.kind == ErrorKind::Busy || last.kind == ErrorKind::Connection) continue;
      return last;
    }
    if (DbStatus s = c.Commit(); !s) {
      c.Rollback();
      last = s.error();
      if (last.kind == ErrorKind::Busy || last.kind == ErrorKind::Connection) continue;
      return last;
    }
    return r;
  }
  return last;
}

// Placeholder rewrite for SQLite: $N becomes ?N (outside quoted text).
std::string ToSqlitePlaceholders(std::string_view sql);

}  // namespace fw::server::db

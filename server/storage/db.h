#pragma once
// The small SQL layer under the storage: one connection interface that the SQLite and the
// PostgreSQL backends implement, typed values, a pool of connections and transactions with retry.
//
// SQL texts are written once, with PostgreSQL's numbered placeholders ($1, $2, ...); the SQLite
// connection rewrites them to its own numbered form. Every value reaches the database as a bound
// parameter: no SQL text is ever built from outside input.
#include <condition_variable>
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

// A fixed number of connections shared by the request threads; a thread holds one for the length
// of a request's transaction.
class Pool {
 public:
  Pool(ConnectionFactory factory, size_t size, Dialect dialect);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  class Lease {
   public:
    Lease(Pool* pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) { o.pool_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection* operator->() { return c_.get(); }
    Connection& operator*() { return *c_; }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> c_;
  };

  DbResult<Lease> Acquire();
  Dialect dialect() const { return dialect_; }
  size_t size() const { return size_; }

 private:
  void Release(std::unique_ptr<Connection> c);

  ConnectionFactory factory_;
  size_t size_;
  Dialect dialect_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t open_ = 0;  // connections created and not dropped, idle or leased
};

// Runs `body` inside one transaction of `mode` on a pooled connection. The body returns a value or
// an error; an error rolls back. A transaction that the database asks to retry (lock timeout,
// serialization failure) runs again, a few times.
template <class T>
DbResult<T> InTransaction(Pool& pool, TxMode mode, const std::function<DbResult<T>(Connection&)>& body) {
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

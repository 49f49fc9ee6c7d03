/*
 * Carries SQL to PostgreSQL through libpq and turns the answers into the storage's own rows and
 * errors. OpenPostgres connects, sets up the session and hands out a PgConnection, which owns the
 * libpq handle until it is destroyed. Exec prepares a statement on first use, then runs it with
 * text parameters and converts each cell by its column type; ExecScript sends plain SQL and also
 * serves the transaction calls. Failures of either go through ErrorOf, which sorts them by
 * SQLSTATE and frees the result.
 */
#include "server/storage/pg_db.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace fw::server::db {
namespace {

// Type ids of the built-in types we read and bind (fixed by PostgreSQL's catalogue).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// SQLSTATE codes group by their leading characters, so a prefix covers a family: a unique
// violation, 23505, matches "23" and becomes Constraint. A null state, as when libpq itself failed
// and the server sent no code, gives Other.
ErrorKind KindOfState(const char* state) {
  if (!state) return ErrorKind::Other;
  if (std::strncmp(state, "23", 2) == 0) return ErrorKind::Constraint;
  // serialization failure, deadlock, lock not available
  if (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 || std::strcmp(state, "55P03") == 0) {
    return ErrorKind::Busy;
  }
  // Class 08 is connection exceptions; 57P covers a server shutting down or not yet accepting
  // connections.
  if (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0) return ErrorKind::Connection;
  return ErrorKind::Other;
}

// Without a processor of its own, libpq prints server notices to stderr.
void IgnoreNotice(void*, const char*) {}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  // Finds or prepares the statement for this SQL and these parameter types, binds the values as
  // text and copies the result out before freeing it.
  DbResult<QueryResult> Exec(std::string_view sql, const std::vector<Value>& params) override {
    // Type 0 leaves the server to infer the type, which is what a NULL parameter gets.
    std::vector<Oid> types(params.size(), 0);
    std::string key(sql);
    // The parameter types are part of the key, because a prepared statement's types are fixed: the
    // same SQL with an integer and a string ends in "is", with an integer and a NULL in "in", and
    // each gets its own statement.
    key += '\x1f';
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (std::holds_alternative<int64_t>(v)) {
        types[i] = kInt8;
        key += 'i';
      } else if (std::holds_alternative<double>(v)) {
        types[i] = kFloat8;
        key += 'd';
      } else if (std::holds_alternative<std::string>(v)) {
        types[i] = kText;
        key += 's';
      } else {
        key += 'n';
      }
    }
    std::string* name = nullptr;
    if (auto it = prepared_.find(key); it != prepared_.end()) {
      name = &it->second;
    } else {
      // Entries are never removed, so the count gives a name not yet used on this connection: fw1,
      // fw2 and so on. A failed prepare adds no entry, and its name is tried again.
      std::string fresh = "fw" + std::to_string(prepared_.size() + 1);
      const std::string text(sql);
      PGresult* res = PQprepare(conn_, fresh.c_str(), text.c_str(), static_cast<int>(params.size()),
                                types.data());
      if (PQresultStatus(res) != PGRES_COMMAND_OK) return ErrorOf(res);
      PQclear(res);
      name = &prepared_.emplace(std::move(key), std::move(fresh)).first->second;
    }

    // Sized once and never grown, since `values` points into these strings until the call returns.
    // An entry left null in `values` is sent as SQL NULL.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      if (const auto* n = std::get_if<int64_t>(&v)) {
        texts[i] = std::to_string(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        char buf[40];
        // Seventeen significant digits are enough for a double to come back as the same value.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        texts[i] = *s;
      } else {
        continue;  // NULL
      }
      values[i] = texts[i].c_str();
    }
    PGresult* res = PQexecPrepared(conn_, name->c_str(), static_cast<int>(params.size()), values.data(),
                                   nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return ErrorOf(res);
    QueryResult out;
    const int nrows = PQntuples(res);
    const int ncols = PQnfields(res);
    out.rows.reserve(static_cast<size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
      Row row;
      row.cells.reserve(static_cast<size_t>(ncols));
      for (int c = 0; c < ncols; ++c) {
        if (PQgetisnull(res, r, c)) {
          row.cells.emplace_back();
          continue;
        }
        // The last argument of PQexecPrepared asked for text results, so numbers arrive as digits
        // and booleans as "t" or "f".
        const char* text = PQgetvalue(res, r, c);
        const size_t len = static_cast<size_t>(PQgetlength(res, r, c));
        switch (PQftype(res, c)) {
          case kInt8:
          case kInt4:
          case kInt2:
          case kOid: {
            int64_t n = 0;
            std::from_chars(text, text + len, n);
            row.cells.emplace_back(n);
            break;
          }
          case kBool:
            row.cells.emplace_back(static_cast<int64_t>(len > 0 && text[0] == 't'));
            break;
          case kFloat4:
          case kFloat8:
            row.cells.emplace_back(std::strtod(text, nullptr));
            break;
          // PostgreSQL sums bigints as numeric, so whole values are kept as integers: "42" becomes
          // the integer 42. With "4.5" the parse stops at the point, and the cell becomes the
          // double 4.5, as does a whole number too large for 64 bits.
          case kNumeric: {
            int64_t n = 0;
            auto [end, ec] = std::from_chars(text, text + len, n);
            if (ec == std::errc() && end == text + len) {
              row.cells.emplace_back(n);
            } else {
              row.cells.emplace_back(std::strtod(text, nullptr));
            }
            break;
          }
          default:
            row.cells.emplace_back(std::string(text, len));
        }
      }
      out.rows.push_back(std::move(row));
    }
    // The count is an empty string for commands that have none; for a SELECT it is the number of
    // rows returned.
    const char* changed = PQcmdTuples(res);
    if (changed && *changed) out.changes = std::strtoll(changed, nullptr, 10);
    PQclear(res);
    return out;
  }

  // Goes through PQexec, which accepts several statements separated by semicolons, as a prepared
  // statement does not. The status is that of the last one run; an error stops the rest.
  DbStatus ExecScript(std::string_view sql) override {
    const std::string text(sql);
    PGresult* res = PQexec(conn_, text.c_str());
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return ErrorOf(res);
    PQclear(res);
    return {};
  }

  DbStatus Begin(TxMode mode) override {
    switch (mode) {
      case TxMode::Read:
        // One snapshot for every read of the request (a ranking page and its marks agree).
        return ExecScript("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      case TxMode::Write:
        return ExecScript("BEGIN");
      case TxMode::DurableWrite:
        // The connection commits without waiting for the flush unless a transaction asks for it.
        return ExecScript("BEGIN; SET LOCAL synchronous_commit TO ON");
    }
    return ExecScript("BEGIN");
  }

  DbStatus Commit() override { return ExecScript("COMMIT"); }

  void Rollback() override {
    // Outside a transaction there is nothing to undo, so no round trip is spent.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) ExecScript("ROLLBACK");
  }

  bool Healthy() override {
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    // A transaction left open, or failed, is rolled back first; the state is then read again, as
    // the rollback can itself fail or find the connection gone.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) ExecScript("ROLLBACK");
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

 private:
  // Takes ownership of `res`, which may be null, so callers must not clear it. The message is
  // copied before the result that holds it is freed.
  DbError ErrorOf(PGresult* res) {
    DbError e;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    e.kind = KindOfState(state);
    // A lost connection outranks whatever the SQLSTATE said.
    if (PQstatus(conn_) != CONNECTION_OK) e.kind = ErrorKind::Connection;
    const char* msg = res ? PQresultErrorMessage(res) : nullptr;
    e.message = (msg && *msg) ? msg : PQerrorMessage(conn_);
    while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' ')) e.message.pop_back();
    if (res) PQclear(res);
    return e;
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

DbResult<std::unique_ptr<Connection>> OpenPostgres(const std::string& url) {
  PGconn* conn = PQconnectdb(url.c_str());
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    std::string msg = conn ? PQerrorMessage(conn) : "out of memory";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    // libpq returns a handle even when connecting fails, and it must still be finished, after its
    // message has been copied.
    if (conn) PQfinish(conn);
    return DbError{ErrorKind::Connection, "cannot connect to PostgreSQL: " + msg};
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  // From here the wrapper owns the handle, so a failure in the settings below closes it on return.
  auto c = std::make_unique<PgConnection>(conn);
  // Commits do not wait for the log's flush (a power loss may lose the last moments, never
  // corrupts): that is what sessions and logins want, and it lets a single-statement write run
  // without a transaction of its own. Durable transactions switch it back on for themselves.
  // Prepared statements keep one plan: every statement here is an index lookup or range whatever
  // its values, and planning the ranking statements afresh for each call cost more than running
  // them (around a player, 200,000 players: 0.58 ms a call planned each time, 0.22 ms with one plan).
  if (DbStatus s = c->ExecScript(
          "SET client_encoding TO 'UTF8'; SET TIME ZONE 'UTC'; SET synchronous_commit TO OFF;"
          " SET plan_cache_mode TO force_generic_plan");
      !s) {
    return DbError{ErrorKind::Connection, s.error().message};
  }
  return std::unique_ptr<Connection>(std::move(c));
}

}  // namespace fw::server::db

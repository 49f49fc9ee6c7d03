#include "server/storage/db.h"

#include <charconv>
#include <cstdlib>

namespace fw::server::db {

int64_t Row::Int(size_t i) const {
  if (i >= cells.size()) return 0;
  const Value& v = cells[i];
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) {
    int64_t out = 0;
    std::from_chars(s->data(), s->data() + s->size(), out);
    return out;
  }
  return 0;
}

double Row::Real(size_t i) const {
  if (i >= cells.size()) return 0;
  const Value& v = cells[i];
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* n = std::get_if<int64_t>(&v)) return static_cast<double>(*n);
  if (const auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::string Row::Text(size_t i) const {
  if (i >= cells.size()) return {};
  const Value& v = cells[i];
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

Pool::Pool(ConnectionFactory factory, size_t size, Dialect dialect)
    : factory_(std::move(factory)), size_(size == 0 ? 1 : size), dialect_(dialect) {}

Pool::~Pool() = default;

Pool::Lease::~Lease() {
  if (pool_ && c_) pool_->Release(std::move(c_));
}

DbResult<Pool::Lease> Pool::Acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!idle_.empty()) {
      std::unique_ptr<Connection> c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(c));
    }
    if (open_ < size_) break;
    cv_.wait(lock);
  }
  ++open_;
  lock.unlock();
  // Connecting happens outside the lock: it may take a network round trip.
  auto made = factory_();
  if (!made) {
    std::lock_guard<std::mutex> relock(mu_);
    --open_;
    cv_.notify_one();
    return made.error();
  }
  return Lease(this, std::move(made.value()));
}

void Pool::Release(std::unique_ptr<Connection> c) {
  std::lock_guard<std::mutex> lock(mu_);
  if (c->Healthy()) {
    idle_.push_back(std::move(c));
  } else {
    --open_;  // dropped; a later Acquire opens a fresh one
  }
  cv_.notify_one();
}

std::string ToSqlitePlaceholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char ch = sql[i];
    if (quote) {
      if (ch == quote) quote = 0;
      out += ch;
      continue;
    }
    if (ch == '\'' || ch == '"') {
      quote = ch;
      out += ch;
      continue;
    }
    if (ch == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      out += '?';
      continue;
    }
    out += ch;
  }
  return out;
}

}  // namespace fw::server::db

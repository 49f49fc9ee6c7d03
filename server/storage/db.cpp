#include "server/storage/db.h"

#include <atomic>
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
    : factory_(std::move(factory)),
      size_(size == 0 ? 1 : size),
      dialect_(dialect),
      slots_(std::make_unique<Slot[]>(size_)) {}

Pool::~Pool() = default;

Pool::Lease::~Lease() {
  if (!slot_) return;
  // A connection must come back healthy (outside any transaction); otherwise the next user of
  // the slot opens a fresh one.
  if (slot_->conn && !slot_->conn->Healthy()) slot_->conn.reset();
  slot_->mu.unlock();
}

namespace {

// Threads take home slots in the order they first ask, so they spread evenly over the slots.
size_t HomeSlot() {
  static std::atomic<size_t> next{0};
  thread_local const size_t home = next.fetch_add(1, std::memory_order_relaxed);
  return home;
}

}  // namespace

DbResult<Pool::Lease> Pool::Acquire() {
  const size_t home = HomeSlot() % size_;
  for (size_t i = 0; i < size_; ++i) {
    Slot& s = slots_[(home + i) % size_];
    if (s.mu.try_lock()) return Take(s);
  }
  // Every connection is in use: wait for the home slot's.
  slots_[home].mu.lock();
  return Take(slots_[home]);
}

// `slot` is locked by the caller; the lease unlocks it.
DbResult<Pool::Lease> Pool::Take(Slot& slot) {
  if (!slot.conn) {
    auto made = factory_();
    if (!made) {
      slot.mu.unlock();
      return made.error();
    }
    slot.conn = std::move(made.value());
  }
  return Lease(&slot);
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

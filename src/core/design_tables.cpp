/*
 * Turns the text rows of CSVReader into typed rows of the three design tables and looks rows up in
 * them. For each table a static list of columns pairs a header name with a function that stores
 * the cell, and Convert runs that list over the rows. Number cells go through ParseNumber, which
 * also backs the public Parse functions, so a cell passes or fails by the same rules everywhere. A
 * row that fails on one column is left out and conversion goes on with the next.
 */
#include "core/design_tables.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "base/log.h"
#include "base/ticks.h"

namespace fw {

using engine::Log;

void Puff_info::Set(const Puff_info* other) {
  if (!other) return;
  *this = *other;
}

// Both dates are fixed and valid, so the optionals are read without a test. The end date is a UTC
// moment turned into local time, while the last-open date is written as it stands, without a zone
// conversion.
EventData::EventData() {
  const int64_t endUtc = *engine::TicksFromDateTime({2017, 11, 6, 0, 0, 0, 0});
  EventEndDate = engine::TicksToText(engine::UtcToLocalTicks(endUtc));
  lastOpenEventBoxTime = engine::TicksToText(*engine::TicksFromDateTime({2017, 1, 1, 0, 0, 0, 0}));
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// from_chars accepts neither blanks nor a leading plus, so both are removed first: " +15 " gives
// 15. The result is empty, not zero, when the text is no number, so callers can tell a bad cell
// from a real 0.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up and fit the type. As int32_t, "12a" stops at the a, "3.0" stops
  // at the point and "2147483648" is out of range, so all three fail. For the unsigned type "-1"
  // fails too.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars reads words such as "inf" and "nan" as floating-point values; they are refused so
    // that no table value can spoil later arithmetic.
    if (!std::isfinite(v)) return std::nullopt;
  }
  return v;
}

// One column of a row type: its name and how to store the cell; false when the cell does not parse.
template <class RowT>
struct Column {
  const char* name;
  std::function<bool(RowT&, const std::string&)> store;
};

// The member pointer decides T, so the type declared in the row struct sets the accepted range and
// form: "2.5" is good for a float field and bad for an int32_t one.
template <class RowT, class T>
Column<RowT> Num(const char* name, T RowT::*field) {
  return {name, [field](RowT& r, const std::string& cell) {
            auto v = ParseNumber<T>(cell);
            if (!v) return false;
            r.*field = *v;
            return true;
          }};
}

template <class RowT>
Column<RowT> Text(const char* name, std::string RowT::*field) {
  return {name, [field](RowT& r, const std::string& cell) {
            r.*field = cell;
            return true;
          }};
}

// The columns listed are all required, while extra columns in a row are ignored. The first bad
// column ends the row, so a bad row gives one log line. The logged number is i + 1 among the rows
// passed in; it counts neither the header nor the lines CSVReader drops.
template <class RowT>
std::vector<RowT> Convert(const char* table, const std::vector<CSVReader::Row>& rows,
                          const std::vector<Column<RowT>>& columns) {
  std::vector<RowT> out;
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    RowT row;
    bool good = true;
    for (const auto& col : columns) {
      auto it = rows[i].find(col.name);
      if (it == rows[i].end()) {
        Log::Error(std::string(table) + ": row " + std::to_string(i + 1) + " has no column " + col.name +
                   "; row skipped");
        good = false;
        break;
      }
      if (!col.store(row, it->second)) {
        Log::Error(std::string(table) + ": row " + std::to_string(i + 1) + " column " + col.name + ": \"" +
                   it->second + "\" is not a number; row skipped");
        good = false;
        break;
      }
    }
    if (good) out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view t) { return ParseNumber<int32_t>(t); }
std::optional<int64_t> ParseInt64(std::string_view t) { return ParseNumber<int64_t>(t); }
std::optional<uint64_t> ParseUInt64(std::string_view t) { return ParseNumber<uint64_t>(t); }
std::optional<float> ParseFloat(std::string_view t) { return ParseNumber<float>(t); }
std::optional<double> ParseDouble(std::string_view t) { return ParseNumber<double>(t); }

std::vector<Puff_info> ConvertPuffInfo(const std::vector<CSVReader::Row>& rows) {
  using P = Puff_info;
  static const std::vector<Column<P>> columns = {
      Num("INDEX", &P::INDEX),       Text("ID", &P::ID),          Text("NAME", &P::NAME),
      Text("DESC", &P::DESC),        Num("IN_TIME", &P::IN_TIME), Num("IN_COIN", &P::IN_COIN),
      Num("OUT_TIME", &P::OUT_TIME), Num("OUT_COIN", &P::OUT_COIN), Num("HP", &P::HP),
      Num("RECOVER_TIME", &P::RECOVER_TIME),
  };
  return Convert("puff_info", rows, columns);
}

std::vector<Shop_info> ConvertShopInfo(const std::vector<CSVReader::Row>& rows) {
  using S = Shop_info;
  static const std::vector<Column<S>> columns = {
      Text("KEY", &S::KEY),
      Num("LEVEL", &S::LEVEL),
      Num("VALUE", &S::VALUE),
      Text("UNIT", &S::UNIT),
      {"PRICE",
       [](S& r, const std::string& cell) {
         // The price is bought as a signed and shown as an unsigned 64-bit number: both must hold it.
         if (!ParseInt64(cell) || !ParseUInt64(cell) || *ParseInt64(cell) < 0) return false;
         // The text is kept as read, blanks or a plus sign included, so later readers should parse
         // it with the functions above.
         r.PRICE = cell;
         return true;
       }},
  };
  return Convert("shop_info", rows, columns);
}

std::vector<Adventure_level> ConvertAdventureLevel(const std::vector<CSVReader::Row>& rows) {
  using A = Adventure_level;
  static const std::vector<Column<A>> columns = {
      Num("LEVEL", &A::LEVEL),         Num("SPEED", &A::SPEED),
      Num("RANGE", &A::RANGE),         Num("B_EASY", &A::B_EASY),
      Num("B_MIDDLE", &A::B_MIDDLE),   Num("B_HARD", &A::B_HARD),
      Num("B_DAMAGE", &A::B_DAMAGE),   Num("CE_DISTANCE", &A::CE_DISTANCE),
      Num("CE_EASY", &A::CE_EASY),     Num("CE_MIDDLE", &A::CE_MIDDLE),
      Num("CE_HARD", &A::CE_HARD),     Num("CE_DAMAGE", &A::CE_DAMAGE),
      Num("LE_TIME", &A::LE_TIME),     Num("LE_CHANCE", &A::LE_CHANCE),
      Num("LE_SPEED", &A::LE_SPEED),   Num("LE_DAMAGE", &A::LE_DAMAGE),
      Num("P_HEART", &A::P_HEART),     Num("P_LEAF", &A::P_LEAF),
      Num("LEVELUP_DISTANCE", &A::LEVELUP_DISTANCE),
  };
  return Convert("adventure_level", rows, columns);
}

// The result points into the caller's vector: it is valid only until that vector grows, is changed
// or is destroyed.
const Puff_info* FindPuffInfo(const std::vector<Puff_info>& rows, int32_t index) {
  for (const auto& r : rows)
    if (r.INDEX == index) return &r;
  return nullptr;
}

const Puff_info* FindPuffInfoById(const std::vector<Puff_info>& rows, std::string_view id) {
  for (const auto& r : rows)
    if (r.ID == id) return &r;
  return nullptr;
}

const Shop_info* FindShopInfo(const std::vector<Shop_info>& rows, std::string_view key, int32_t level) {
  for (const auto& r : rows)
    if (r.KEY == key && r.LEVEL == level) return &r;
  return nullptr;
}

const Adventure_level* FindAdventureLevel(const std::vector<Adventure_level>& rows, int32_t level) {
  for (const auto& r : rows)
    if (r.LEVEL == level) return &r;
  return nullptr;
}

}  // namespace fw

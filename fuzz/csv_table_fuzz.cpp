// Fuzzes the design-table reader and the conversion of its rows into the game's table records, and
// the number readers the conversions use.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/csv_reader.h"
#include "core/design_tables.h"
#include "fuzz_support.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rows = fw::CSVReader::Parse(text);
  const auto lines = fw::CSVReader::SplitLines(text);
  Require(lines.size() >= 1, "a text has at least one line");
  Require(rows.size() + 1 <= lines.size(), "at most one row a line after the header");
  const size_t headerFields = fw::CSVReader::SplitFields(lines[0]).size();
  for (const auto& row : rows) Require(row.size() <= headerFields, "a row has no column the header lacks");

  const auto puffs = fw::ConvertPuffInfo(rows);
  const auto shop = fw::ConvertShopInfo(rows);
  const auto levels = fw::ConvertAdventureLevel(rows);
  Require(puffs.size() <= rows.size() && shop.size() <= rows.size() && levels.size() <= rows.size(),
          "at most one record a row");
  for (const auto& p : puffs) Require(fw::FindPuffInfo(puffs, p.INDEX) != nullptr, "a converted puff is found by its index");

  // Each number reader on the whole text; what reads as an int64 in the int32 range reads as one.
  const auto i64 = fw::ParseInt64(text);
  const auto i32 = fw::ParseInt32(text);
  if (i32) Require(i64 == static_cast<int64_t>(*i32), "an int32 reads as the same int64");
  (void)fw::ParseUInt64(text);
  (void)fw::ParseFloat(text);
  (void)fw::ParseDouble(text);
  return 0;
}

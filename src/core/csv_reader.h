#pragma once
// CSVReader: reads the design tables ("puff_info", "shop_info", "adventure_level"), which are
// comma-separated text with a header line naming the columns.
//
// Splitting rules:
// - Lines end at CR LF, LF CR, LF or CR (tried in that order at each place).
// - A text of at most one line is an empty table.
// - A comma separates two fields only when an even number of double quotes follows it up to the
//   end of the line, so commas inside a quoted stretch stay in their field.
// - Header names are used exactly as split (no trimming, no unquoting).
// - A line whose first field is empty (blank lines included) gives no row.
// - A value loses all its leading and trailing double quotes and then every backslash; nothing
//   else is unescaped ("" inside a value stays doubled) and nothing is converted to a number.
// - Fields beyond the header's count are dropped; columns missing at the end of a line are absent
//   from its row. A repeated header name keeps the later column's value.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class CSVReader {
 public:
  // One table row: column name to text value.
  using Row = std::map<std::string, std::string>;

  // The rows of a table text, in line order.
  static std::vector<Row> Parse(std::string_view text);

  // The rows of the table text resource `name` ("puff_info", "shop_info", "adventure_level");
  // no rows (and a log line) when the resource is missing.
  static std::vector<Row> Read(const std::string& name);

  // The building blocks of Parse, offered for tests and tools.
  // The text's lines; like a regular-expression split, an ending line break leaves a last empty line.
  static std::vector<std::string_view> SplitLines(std::string_view text);
  // The fields of one line by the quote-aware comma rule (at least one field, possibly empty).
  static std::vector<std::string_view> SplitFields(std::string_view line);
  // A raw field turned into its stored value.
  static std::string CleanValue(std::string_view field);
};

}  // namespace fw

#include "core/csv_reader.h"

#include <algorithm>

namespace fw {

std::vector<std::string_view> CSVReader::SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    // A break of two characters is CR LF or LF CR; two equal ones (CR CR, LF LF) are two breaks.
    const bool pair = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c;
    i += pair ? 2 : 1;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string_view> CSVReader::SplitFields(std::string_view line) {
  // A comma separates when the count of quotes after it is even, that is when the count of quotes
  // before it has the parity of the line's total: one pass counts, a second one splits.
  const size_t totalQuotes = static_cast<size_t>(std::count(line.begin(), line.end(), '"'));
  std::vector<std::string_view> fields;
  size_t quotesSeen = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      ++quotesSeen;
    } else if (c == ',' && (totalQuotes - quotesSeen) % 2 == 0) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string CSVReader::CleanValue(std::string_view field) {
  const size_t first = field.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  const size_t last = field.find_last_not_of('"');
  const std::string_view inner = field.substr(first, last - first + 1);
  std::string value;
  value.reserve(inner.size());
  for (char c : inner) {
    if (c != '\\') value.push_back(c);
  }
  return value;
}

std::vector<CSVReader::Row> CSVReader::Parse(std::string_view text) {
  std::vector<Row> rows;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() <= 1) return rows;

  std::vector<std::string> header;
  for (std::string_view name : SplitFields(lines[0])) header.emplace_back(name);

  rows.reserve(lines.size() - 1);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = SplitFields(lines[i]);
    // The raw first field decides: a quoted empty cell ("") still makes a row.
    if (fields.empty() || fields[0].empty()) continue;
    Row row;
    const size_t count = std::min(header.size(), fields.size());
    for (size_t j = 0; j < count; ++j) row[header[j]] = CleanValue(fields[j]);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace fw

#include "base/log.h"
#include "engine/resources.h"

namespace fw {

std::vector<CSVReader::Row> CSVReader::Read(const std::string& name) {
  auto text = engine::Resources::Get().LoadText(name);
  if (!text) {
    engine::Log::Error("CSVReader: table \"" + name + "\" could not be loaded");
    return {};
  }
  return Parse(*text);
}

}  // namespace fw

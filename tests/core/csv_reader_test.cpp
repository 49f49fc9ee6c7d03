#include "core/csv_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace fw {
namespace {

using Row = CSVReader::Row;

TEST(CSVReaderLines, EveryLineEndGivesTheSameRows) {
  const std::vector<Row> expected = {
      {{"ID", "1"}, {"NAME", "one"}},
      {{"ID", "2"}, {"NAME", "two"}},
  };
  const std::vector<std::string> texts = {
      "ID,NAME\r\n1,one\r\n2,two",     // Windows
      "ID,NAME\n1,one\n2,two",         // Unix
      "ID,NAME\r1,one\r2,two",         // old Mac
      "ID,NAME\n\r1,one\n\r2,two",     // LF CR
      "ID,NAME\r\n1,one\n2,two",       // mixed
      "ID,NAME\n1,one\r\n2,two\r\n",   // trailing line end
      "ID,NAME\n1,one\n2,two\n\n\n",   // trailing blank lines
      "ID,NAME\r\n\r\n1,one\n\n2,two", // blank lines between
  };
  for (const auto& text : texts) EXPECT_EQ(CSVReader::Parse(text), expected) << text;
}

TEST(CSVReaderLines, SplitTriesCrLfThenLfCrThenSingles) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},  // LF CR, then LF
      {"a\r\n\rb", {"a", "", "b"}},  // CR LF, then CR
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CSVReader::SplitLines(c.text), c.lines) << c.text;
}

TEST(CSVReaderTable, TooFewLinesGiveNoRows) {
  for (const char* text : {"", "ID,NAME", "ID,NAME\n", "ID,NAME\r\n", "ID,NAME\n\n"}) {
    EXPECT_TRUE(CSVReader::Parse(text).empty()) << text;
  }
}

TEST(CSVReaderValues, QuotesAndBackslashes) {
  struct Case {
    std::string cell;      // as written in the file
    std::string expected;  // as stored
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"\"a,b\"", "a,b"},                // quoted comma stays in one value, quotes removed
      {"x\\y", "xy"},                    // backslashes removed
      {"\\\\n", "n"},                    // every backslash, not an escape sequence
      {"\"\"\"tri\"\"\"", "tri"},        // all leading and trailing quotes go
      {"\"a \"\"b\"\" c\"", "a \"\"b\"\" c"},  // doubled quotes inside stay doubled
      {"\"\"", ""},
      {" spaced ", " spaced "},          // no trimming of blanks
      {"12.50", "12.50"},                // no number conversion
  };
  for (const auto& c : cases) {
    const auto rows = CSVReader::Parse("ID,V\n1," + c.cell);
    ASSERT_EQ(rows.size(), 1u) << c.cell;
    EXPECT_EQ(rows[0].at("V"), c.expected) << c.cell;
  }
}

TEST(CSVReaderFields, CommaSplitsOnlyBeforeAnEvenNumberOfQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string_view> fields;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b,", {"a", "b", ""}},
      {",", {"", ""}},
      {"1,\"a,b\",c", {"1", "\"a,b\"", "c"}},
      {"\"x,\"\"y\"\",z\",w", {"\"x,\"\"y\"\",z\"", "w"}},
      // An unbalanced quote: the first comma has one quote after it and does not split.
      {"1,\"a,b", {"1,\"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CSVReader::SplitFields(c.line), c.fields) << c.line;
}

// The field and line rules are regular-expression splits; compare the linear scans with the
// patterns themselves on many generated lines.
std::vector<std::string> RegexSplit(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    const auto pos = static_cast<size_t>(it->position());
    parts.push_back(text.substr(start, pos - start));
    start = pos + static_cast<size_t>(it->length());
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string> ToStrings(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

TEST(CSVReaderFields, MatchTheRegularExpressionRules) {
  const std::regex fieldPattern(R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))");
  const std::regex linePattern("\r\n|\n\r|\n|\r");
  std::mt19937 gen(12345);
  const std::string fieldAlphabet = "a,\"\\";
  const std::string lineAlphabet = "a,\"\r\n";
  for (int n = 0; n < 2000; ++n) {
    const size_t length = gen() % 16;
    std::string line, text;
    for (size_t i = 0; i < length; ++i) {
      line.push_back(fieldAlphabet[gen() % fieldAlphabet.size()]);
      text.push_back(lineAlphabet[gen() % lineAlphabet.size()]);
    }
    ASSERT_EQ(ToStrings(CSVReader::SplitFields(line)), RegexSplit(line, fieldPattern)) << line;
    ASSERT_EQ(ToStrings(CSVReader::SplitLines(text)), RegexSplit(text, linePattern));
  }
}

TEST(CSVReaderTable, FieldCountsAgainstHeader) {
  const auto rows = CSVReader::Parse(
      "A,B,C\n"
      "1,2,3,4,5\n"  // more fields than header: extras ignored
      "6,7\n"        // fewer: C absent
      "8\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  EXPECT_EQ(rows[1], (Row{{"A", "6"}, {"B", "7"}}));
  EXPECT_EQ(rows[1].count("C"), 0u);
  EXPECT_EQ(rows[2], (Row{{"A", "8"}}));
}

TEST(CSVReaderTable, EmptyFirstCellSkipsTheLine) {
  const auto rows = CSVReader::Parse(
      "A,B\n"
      ",skipped\n"
      "\n"
      "\"\",kept\n"  // a quoted empty cell is not empty as written
      "1,x\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{{"A", ""}, {"B", "kept"}}));
  EXPECT_EQ(rows[1], (Row{{"A", "1"}, {"B", "x"}}));
}

TEST(CSVReaderTable, HeaderNamesAreTakenAsWritten) {
  const auto rows = CSVReader::Parse(" A,\"B\",C \n1,2,3");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{{" A", "1"}, {"\"B\"", "2"}, {"C ", "3"}}));
}

TEST(CSVReaderTable, RepeatedHeaderNameKeepsLaterColumn) {
  const auto rows = CSVReader::Parse("A,A\n1,2");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Row{{"A", "2"}}));
}

TEST(CSVReaderTable, RowsKeepLineOrder) {
  const auto rows = CSVReader::Parse("INDEX,ID\n3,c\n1,a\n2,b\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("ID"), "c");
  EXPECT_EQ(rows[1].at("ID"), "a");
  EXPECT_EQ(rows[2].at("ID"), "b");
}

}  // namespace
}  // namespace fw

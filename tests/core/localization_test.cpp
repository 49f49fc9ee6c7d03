/*
 * Checks how texts are looked up by key and language, and how their numbered and plural
 * placeholders are filled. Most tests feed small tables or formats of their own; the last one runs
 * the game's shipped table through the formatter. A table has to be set before Load, and the
 * language is chosen after it. The localization object, the text overrides and the captured log
 * are shared by the whole process, so tests put the language back and drain the log before
 * counting lines.
 */
#include "core/localization.h"

#include <gtest/gtest.h>

#include "core/csv_reader.h"
#include "base/log.h"
#include "engine/resources.h"

namespace fw {
namespace {

// A missing text falls back to English, an unknown key comes back as itself, and an unknown
// language is refused while the current one stays.
TEST(LocalizationTest, TextsByLanguageWithFallbacks) {
  auto& res = engine::Resources::Get();
  res.SetText("localization",
              "key,Korean,English,Thai,Japanese\n"
              "S00142,\"{0} 골드를 벌었어요, 와!\",\"You earned {0} gold, wow!\",,\n"
              "HELLO,안녕,Hello,สวัสดี,こんにちは\n");
  Localization& l = Localization::Get();
  l.Load();
  ASSERT_TRUE(l.SetLanguage("Korean"));
  EXPECT_EQ(l.Text("HELLO"), "안녕");
  // The quoted field keeps its comma, and the argument goes in as text, so "1,500" is not
  // reformatted.
  EXPECT_EQ(l.Format("S00142", {"1,500"}), "1,500 골드를 벌었어요, 와!");
  ASSERT_TRUE(l.SetLanguage("Thai"));
  EXPECT_EQ(l.Text("S00142"), "You earned {0} gold, wow!");  // no Thai text: English
  EXPECT_FALSE(l.SetLanguage("Klingon"));
  EXPECT_EQ(l.language(), "Thai");
  EXPECT_EQ(l.Text("NO_SUCH_KEY"), "NO_SUCH_KEY");
  l.SetLanguage("English");
  res.ClearTextOverrides();
}

// An argument may be used more than once and in any order: "{1}{0}{1}" with a and b gives "bab".
// Braces without a number, and numbers beyond the arguments, stay as written.
TEST(LocalizationTest, FormatReplacesNumberedArguments) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* want;
  };
  const Case cases[] = {
      {"{0}\n/{1}sec", {"10", "5"}, "10\n/5sec"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{2} missing", {"a"}, "{2} missing"},
      {"{x} {} {", {"a"}, "{x} {} {"},
      {"v{0}", {"1.2.3"}, "v1.2.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.want) << c.format;
}

bool Logged(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// "{0|leaf|leaves}" takes its first form when the argument's value is one, apart from sign: "-1"
// and "001" count as one, "1,001" and "1.5" do not. "1K" passes as a number and is plural. Text
// that is no number, such as "1." or an empty string, takes the second form and is logged.
TEST(LocalizationTest, PluralChoiceFollowsTheCount) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* want;
    const char* logged;  // part of the log line the case writes, or nullptr for none
  };
  const Case cases[] = {
      {"for {0} {0|leaf|leaves}?", {"1"}, "for 1 leaf?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"0"}, "for 0 leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"2"}, "for 2 leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"1,000"}, "for 1,000 leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"1,001"}, "for 1,001 leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"-1"}, "for -1 leaf?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"001"}, "for 001 leaf?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"1.5"}, "for 1.5 leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"1K"}, "for 1K leaves?", nullptr},
      {"for {0} {0|leaf|leaves}?", {"many"}, "for many leaves?", "\"many\" is no number"},
      {"for {0} {0|leaf|leaves}?", {""}, "for  leaves?", "\"\" is no number"},
      {"for {0} {0|leaf|leaves}?", {"1."}, "for 1. leaves?", "\"1.\" is no number"},
      // Two arguments, each choosing its own word; an empty form.
      {"{0} {0|leaf|leaves}, {1} Puff{1||s}", {"1", "3"}, "1 leaf, 3 Puffs", nullptr},
      {"{0} Puff{0||s}", {"1"}, "1 Puff", nullptr},
      // Languages that need no choice.
      {"나뭇잎 {0}개로 깨울까요?", {"1"}, "나뭇잎 1개로 깨울까요?", nullptr},
      {"ใช้ใบไม้ {0} ใบ", {"1,000"}, "ใช้ใบไม้ 1,000 ใบ", nullptr},
      // Malformed choices stay as written and are logged; the rest of the text is still filled.
      {"{1} for {0|leaf}", {"1", "x"}, "x for {0|leaf}", "needs two forms"},
      {"{0|a|b|c} left", {"1"}, "{0|a|b|c} left", "needs two forms"},
      {"{0|} left", {"1"}, "{0|} left", "needs two forms"},
      {"{1|leaf|leaves} and {0}", {"1"}, "{1|leaf|leaves} and 1", "no argument for {1|leaf|leaves}"},
      {"{0|{1}|b}", {"1", "x"}, "{0|{1}|b}", "needs two forms"},
      {"{0} {0|leaf|leaves", {"1"}, "1 {0|leaf|leaves", "unclosed placeholder"},
      {"{0|", {"1"}, "{0|", "unclosed placeholder"},
      {"{5} gold", {"1"}, "{5} gold", "no argument for {5}"},
      // Not placeholders at all: left alone, quietly.
      {"{x|a|b} {|a|b}", {"1"}, "{x|a|b} {|a|b}", nullptr},
  };
  engine::Log::TakeCaptured();
  for (const auto& c : cases) {
    EXPECT_EQ(FormatText(c.format, c.args), c.want) << c.format << " with " << c.args[0];
    // Taken after every case, so a line cannot be credited to the next one.
    const auto lines = engine::Log::TakeCaptured();
    if (c.logged) EXPECT_TRUE(Logged(lines, c.logged)) << c.format << " with " << c.args[0];
    else EXPECT_TRUE(lines.empty()) << c.format << " with " << c.args[0] << " logged " << lines.front();
  }
}

// The record of reported problems lasts beyond a single call. A format used here should therefore
// not be one another test has already caused to be logged.
TEST(LocalizationTest, AFormatProblemIsLoggedOnce) {
  engine::Log::TakeCaptured();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FormatText("Wake {0|it} up", {"2"}), "Wake {0|it} up");
  EXPECT_EQ(engine::Log::TakeCaptured().size(), 1u);
}

// Find returns nothing where Text would return the key. Only English stands in for a missing text:
// the Korean-only row is absent in Thai and found in Korean.
TEST(LocalizationTest, FindTellsWhetherAKeyHasAnyText) {
  auto& res = engine::Resources::Get();
  res.SetText("localization",
              "key,Korean,English,Thai,Japanese\n"
              "NEWS,소식,News,,\n"
              "KOREAN_ONLY,소식,,,\n"
              "BLANK,,,,\n");
  Localization& l = Localization::Get();
  l.Load();
  ASSERT_TRUE(l.SetLanguage("Thai"));
  EXPECT_EQ(l.Find("NEWS"), "News");  // English stands in
  EXPECT_EQ(l.Find("KOREAN_ONLY"), std::nullopt);
  EXPECT_EQ(l.Find("BLANK"), std::nullopt);
  EXPECT_EQ(l.Find("ABSENT"), std::nullopt);
  ASSERT_TRUE(l.SetLanguage("Korean"));
  EXPECT_EQ(l.Find("KOREAN_ONLY"), "소식");
  // Remove changes the loaded table, not the source it was read from.
  l.Remove("KOREAN_ONLY");
  EXPECT_EQ(l.Find("KOREAN_ONLY"), std::nullopt);
  EXPECT_EQ(l.Find("NEWS"), "소식");
  l.Load();  // a new load brings it back
  EXPECT_EQ(l.Find("KOREAN_ONLY"), "소식");
  l.SetLanguage("English");
  res.ClearTextOverrides();
  // Loads again once the overrides are gone, so that later tests do not see this small table.
  l.Load();
}

TEST(LocalizationTest, EveryShippedTextFillsWithoutProblems) {
  // Each text of the game's table, in each language, with counts of one and of two: nothing is
  // left unfilled and nothing is logged, and no English count reads "1 ...s".
  auto& res = engine::Resources::Get();
  res.ClearTextOverrides();
  res.SetDataDir(FW_SOURCE_DATA_DIR);
  const auto rows = CSVReader::Read("localization");
  // Without this, a table that failed to load would pass, as the loops would have nothing to
  // check.
  ASSERT_GT(rows.size(), 100u);
  engine::Log::TakeCaptured();
  for (const auto& row : rows)
    for (const char* lang : {"Korean", "English", "Thai", "Japanese"}) {
      const std::string& text = row.at(lang);
      for (const char* count : {"1", "2"}) {
        // Both arguments get the same count, which covers texts using {0} and {1}. A text asking
        // for {2} would keep its brace and fail below.
        const std::string filled = FormatText(text, {count, count});
        EXPECT_EQ(filled.find('{'), std::string::npos) << row.at("key") << " " << lang << ": " << filled;
        // The word check makes sense only for English with a count of one.
        if (std::string(lang) != "English" || std::string(count) != "1") continue;
        for (const char* plural : {"1 leaves", "1 seconds", "1 minutes", "1 Puffs", "1 coins"})
          EXPECT_EQ(filled.find(plural), std::string::npos) << row.at("key") << ": " << filled;
      }
    }
  // Compared as a whole list, so a failure prints the lines that were logged.
  EXPECT_EQ(engine::Log::TakeCaptured(), std::vector<std::string>{});
}

}  // namespace
}  // namespace fw

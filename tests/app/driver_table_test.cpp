// The driver's command table: lookup, the help it prints, and that every row is reachable.
#include "app/driver_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/driver.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"

namespace fw::app {
namespace {

// A line break at the end adds no empty line: "a\nb\n" gives two lines. An empty line in the
// middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The cells of a markdown table row: `|` ends a cell unless escaped.
size_t Cells(const std::string& row) {
  size_t bars = 0;
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == '|' && (i == 0 || row[i - 1] != '\\')) ++bars;
  // A row has one bar more than it has cells: "| a | b |" has three bars and two cells. The row
  // needs at least one bar, or the unsigned result would wrap; the caller passes only lines that
  // begin with one.
  return bars - 1;
}

// Makes a row whose evaluator returns its own head. The lookup test never calls it and compares
// the head of the row it found.
DriverExpressionForm Form(const std::string& head, size_t words) {
  return {head, head, "", words, [head](Game&, const std::vector<std::string>&, std::string& v, std::string&) {
            v = head;
            return true;
          }};
}

// A head that ends in a dot matches as a prefix, others only as the whole first word. The word
// count includes the head, so "pref" with 2 takes one argument, and 0 leaves the count open.
TEST(DriverTableTest, ExpressionsAreChosenByHeadPrefixAndWordCount) {
  DriverTable t;
  t.Add(Form("tplayer.", 1));
  t.Add(Form("pref", 2));
  t.Add(Form("text", 0));
  t.Add(Form("sent", 1));
  // Lies next to "sent" to show that a head without a final dot does not swallow longer words.
  t.Add(Form("sent.last", 1));
  struct Case {
    std::vector<std::string> expr;
    const char* head;  // nullptr: no row
  };
  const Case cases[] = {
      {{"tplayer.gold"}, "tplayer."},
      {{"tplayer."}, nullptr},  // a prefix needs something after it
      {{"tplayer"}, nullptr},
      {{"tplayer.gold", "x"}, nullptr},
      {{"pref", "KEY"}, "pref"},
      {{"pref"}, nullptr},
      {{"text"}, "text"},  // any number of words: the evaluator checks
      {{"text", "a", "b"}, "text"},
      {{"texts", "a"}, nullptr},
      {{"sent"}, "sent"},
      {{"sent.last"}, "sent.last"},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    const DriverExpressionForm* f = t.FindExpression(c.expr);
    // An empty expression has no first word to name in a failure message.
    const std::string what = c.expr.empty() ? "(none)" : c.expr[0];
    if (!c.head) {
      EXPECT_EQ(f, nullptr) << what;
    } else {
      ASSERT_NE(f, nullptr) << what;
      EXPECT_EQ(f->head, c.head) << what;
    }
  }
}

TEST(DriverTableTest, ANameRegisteredTwiceIsRefused) {
  DriverTable t;
  t.Add(DriverCommand{"seed", "N", "", DriverSection::SetUp, DriverOutput::Nothing, nullptr});
  // The name alone decides: this row has other arguments and another section and is still refused.
  EXPECT_THROW(t.Add(DriverCommand{"seed", "", "", DriverSection::Running, DriverOutput::Nothing, nullptr}),
               std::logic_error);
  t.Add(Form("pref", 2));
  EXPECT_THROW(t.Add(Form("pref", 2)), std::logic_error);
  t.Add(Form("pref", 1));  // another form of the same head
  // The refused rows left nothing behind: one command, and "pref" with two words and with one.
  EXPECT_EQ(t.commands().size(), 1u);
  EXPECT_EQ(t.expressions().size(), 2u);
}

TEST(DriverTableTest, TheHelpShowsEveryRowOnceAndTheMarkdownKeepsItsColumns) {
  const DriverTable& table = ScenarioDriverTable();
  const std::string plain = table.Help(false);
  // The text is split at this heading so that a command and an expression with the same wording
  // are not counted together.
  const size_t split = plain.find("\nExpressions (get, expect, until):\n");
  ASSERT_NE(split, std::string::npos);
  const std::vector<std::string> commandLines = Lines(plain.substr(0, split)), expressionLines = Lines(plain.substr(split));
  auto rowsStartingWith = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      // The line must end after the searched text or go on with a space, so "  run" does not count
      // a line that starts with "  runs".
      return l.rfind(start, 0) == 0 && (l.size() == start.size() || l[start.size()] == ' ');
    });
  };
  for (const DriverCommand& c : table.commands()) {
    EXPECT_FALSE(c.help.empty()) << c.name;
    // A line break in a help text would spread one row over several lines and break the table.
    EXPECT_EQ(c.help.find('\n'), std::string::npos) << c.name;
    const std::string usage = "  " + (c.args.empty() ? c.name : c.name + " " + c.args);
    EXPECT_EQ(rowsStartingWith(commandLines, usage), 1) << usage;
  }
  for (const DriverExpressionForm& e : table.expressions()) {
    EXPECT_FALSE(e.help.empty()) << e.form;
    EXPECT_EQ(rowsStartingWith(expressionLines, "  " + e.form), 1) << e.form;
  }

  const std::vector<std::string> md = Lines(table.Help(true));
  size_t commandRows = 0, expressionRows = 0;
  bool inExpressions = false;
  for (const std::string& l : md) {
    // Set once and never cleared, so the count relies on the expressions coming after all the
    // commands.
    if (l.rfind("### Expressions", 0) == 0) inExpressions = true;
    // Skips what is no data row: text and headings, the rule under a table's header, and the two
    // header rows.
    if (l.empty() || l[0] != '|' || l.rfind("|---", 0) == 0 || l.rfind("| command", 0) == 0 ||
        l.rfind("| expression", 0) == 0)
      continue;
    // Commands have three columns, expressions two. An unescaped bar in a text would add a cell
    // and fail here.
    EXPECT_EQ(Cells(l), inExpressions ? 2u : 3u) << l;
    ++(inExpressions ? expressionRows : commandRows);
  }
  // The totals catch a row that the markdown form leaves out or prints twice.
  EXPECT_EQ(commandRows, table.commands().size());
  EXPECT_EQ(expressionRows, table.expressions().size());
}

class DriverTableRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.ok());
    engine::Resources::Get().ClearTextOverrides();
  }
  // Runs in one test share the data folder, but each has its own driver and empty streams.
  int Run(const std::string& script) {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = data.path();
    ScenarioDriver driver(o);
    std::istringstream in(script);
    out.str("");
    err.str("");
    return driver.Run(in, out, err);
  }
  engine::testing::TempDir data;
  std::ostringstream out, err;
};

TEST_F(DriverTableRunTest, EveryRowIsReachableAndAnUnknownCommandIsNamed) {
  for (const DriverCommand& c : ScenarioDriverTable().commands()) {
    // The command runs without its arguments and may fail for that reason, so the exit code is not
    // looked at; only the message for an unknown command counts.
    Run(c.name + "\n");
    EXPECT_EQ(err.str().find("unknown or unsupported command"), std::string::npos) << c.name << ": " << err.str();
  }
  for (const DriverExpressionForm& e : ScenarioDriverTable().expressions()) {
    // Turns a row's form into a call the lookup accepts. "pref KEY" is cut to "pref" and gets a
    // second word, giving "get pref x"; a head ending in a dot gets an "x", since a bare prefix
    // finds no row.
    std::string expr = e.form.substr(0, e.form.find(' '));
    if (expr.back() == '.') expr += "x";
    if (e.words == 2) expr += " x";
    Run("get " + expr + "\n");
    EXPECT_EQ(err.str().find("unknown expression"), std::string::npos) << expr << ": " << err.str();
  }
  EXPECT_EQ(Run("start\nfly to the moon\n"), 2);
  EXPECT_EQ(err.str(), "line 2: unknown or unsupported command \"fly\" (fly to the moon)\n");
  EXPECT_EQ(Run("get nothing here\n"), 2);
  EXPECT_EQ(err.str(), "line 1: unknown expression \"nothing here\" (get nothing here)\n");
}

TEST(DriverHelpTest, HeadlessHelpPrintsTheTableAndMarkdownNeedsHelp) {
  ::testing::internal::CaptureStdout();
  // The captured output must equal the help text exactly, so nothing else may be printed along
  // with it.
  EXPECT_EQ(RunHeadless({"--headless", "--help"}, "fernwick"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), ScenarioDriverTable().Help(false));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunHeadless({"--headless", "--help", "--markdown"}, "fernwick"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), ScenarioDriverTable().Help(true));
  ::testing::internal::CaptureStderr();
  // Without --help the option is refused with code 2, and the reason goes to stderr, which is why
  // that stream is captured here.
  EXPECT_EQ(RunHeadless({"--headless", "--markdown"}, "fernwick"), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--markdown goes with --help"), std::string::npos);
}

}  // namespace
}  // namespace fw::app

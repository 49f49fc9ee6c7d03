/*
 * Keeps the driver's command and expression rows in the order they were registered, finds the row
 * for a script line and prints every row as help. Rows enter through the two `Add` overloads,
 * which refuse duplicates, and are read back by `FindCommand`, `FindExpression` and `Help`. The
 * lookups are linear scans in which the first matching row wins, so registration order decides
 * between expression rows that overlap. `DriverCall` gives a handler its arguments, either as
 * split words or as the untouched tail of the line.
 */
#include "app/driver_table.h"

#include <algorithm>
#include <stdexcept>

namespace fw::app {

// Cuts from `text` rather than joining `words`, because joining would lose repeated blanks. In
// "type box a  b" word 2 begins at offset 9, so Rest(2) is "a  b" with both blanks.
std::string DriverCall::Rest(size_t k) const {
  if (k >= begins.size()) return "";
  std::string rest = text.substr(begins[k]);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

// `n` counts the command word too: a command with two arguments asks for 3.
bool DriverCall::Need(size_t n, std::string& error) const {
  if (words.size() >= n) return true;
  error = words[0] + " needs more arguments";
  return false;
}

void DriverTable::Add(DriverCommand command) {
  // Checked before the push, so a throw leaves the table unchanged.
  if (FindCommand(command.name)) throw std::logic_error("driver command registered twice: " + command.name);
  commands_.push_back(std::move(command));
}

void DriverTable::Add(DriverExpressionForm form) {
  // Head and word count together form the key: one head may have several rows as long as their
  // counts differ.
  for (const auto& e : expressions_)
    if (e.head == form.head && e.words == form.words)
      throw std::logic_error("driver expression registered twice: " + form.head);
  expressions_.push_back(std::move(form));
}

const DriverCommand* DriverTable::FindCommand(const std::string& name) const {
  // The result points into the vector, and a later `Add` may move the rows, so a pointer must not
  // be kept across one.
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

const DriverExpressionForm* DriverTable::FindExpression(const std::vector<std::string>& expr) const {
  if (expr.empty()) return nullptr;
  const std::string& head = expr[0];
  for (const auto& e : expressions_) {
    const bool prefix = !e.head.empty() && e.head.back() == '.';
    // A prefix head needs at least one more character: "tplayer." takes "tplayer.gold" but not
    // "tplayer." alone.
    const bool named = prefix ? head.size() > e.head.size() && head.compare(0, e.head.size(), e.head) == 0
                              : head == e.head;
    if (named && (e.words == 0 || e.words == expr.size())) return &e;
  }
  return nullptr;
}

namespace {

const char* SectionTitle(DriverSection s) {
  switch (s) {
    case DriverSection::SetUp: return "Set-up commands (before `start`, or any time)";
    case DriverSection::Running: return "Running the game";
    case DriverSection::Reading: return "Reading the game";
  }
  return "";
}

const char* OutputText(DriverOutput o) {
  switch (o) {
    case DriverOutput::Nothing: return "";
    case DriverOutput::OneLine: return "one line";
    case DriverOutput::FailLine: return "a FAIL line when it fails";
  }
  return "";
}

std::string Usage(const DriverCommand& c) { return c.args.empty() ? c.name : c.name + " " + c.args; }

// A table cell: `|` would end the cell.
std::string Cell(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // "TARGET|X,Y" becomes "TARGET\|X,Y", which Markdown shows as a plain bar inside the cell.
    if (ch == '|') out += '\\';
    out += ch;
  }
  return out;
}

std::string Plain(std::string text) {
  std::erase(text, '`');
  return text;
}

std::string Padded(const std::string& text, size_t width) {
  // At least two blanks follow the text, even when it is wider than the column.
  return text.size() >= width ? text + "  " : text + std::string(width - text.size() + 2, ' ');
}

}  // namespace

std::string DriverTable::Help(bool markdown) const {
  const DriverSection sections[] = {DriverSection::SetUp, DriverSection::Running, DriverSection::Reading};
  std::string out;
  if (markdown) {
    for (DriverSection s : sections) {
      out += "### " + std::string(SectionTitle(s)) + "\n\n| command | effect | prints |\n|---|---|---|\n";
      for (const auto& c : commands_)
        if (c.section == s)
          out += "| `" + Cell(Usage(c)) + "` | " + Cell(c.help) + " |" +
                 " " + (c.output == DriverOutput::Nothing ? "" : std::string(OutputText(c.output)) + " ") + "|\n";
      out += "\n";
    }
    out += "### Expressions (`get`, `expect`, `until`)\n\n| expression | value |\n|---|---|\n";
    for (const auto& e : expressions_) out += "| `" + Cell(e.form) + "` | " + Cell(e.help) + " |\n";
    return out;
  }
  size_t width = 0;
  for (const auto& c : commands_) width = std::max(width, Usage(c).size());
  for (const auto& e : expressions_) width = std::max(width, e.form.size());
  // One very long usage would push every help text far right; a row over 32 characters just runs
  // past the column.
  width = std::min<size_t>(width, 32);
  out += "fernwick --headless --script FILE [--data-dir DIR] [--keep-data]\n"
         "Runs the game without a window and follows the script FILE (- for standard input), one command\n"
         "per line. Exit status: 0 when no expect failed, 1 when one did, 2 when a command could not be\n"
         "understood or executed. [one line]: the command prints one line; [FAIL line]: one line when its\n"
         "check fails (FAIL <line>: <command> (got <value>)).\n";
  for (DriverSection s : sections) {
    out += "\n" + Plain(SectionTitle(s)) + ":\n";
    for (const auto& c : commands_) {
      if (c.section != s) continue;
      out += "  " + Padded(Usage(c), width) + Plain(c.help);
      if (c.output == DriverOutput::OneLine) out += " [one line]";
      if (c.output == DriverOutput::FailLine) out += " [FAIL line]";
      out += "\n";
    }
  }
  out += "\nExpressions (get, expect, until):\n";
  for (const auto& e : expressions_) out += "  " + Padded(e.form, width) + Plain(e.help) + "\n";
  return out;
}

}  // namespace fw::app

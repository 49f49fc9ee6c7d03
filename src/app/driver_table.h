#pragma once
// The scenario driver's command table: every command the driver understands is one row (name,
// arguments, one line of help, what it prints, its handler), and every expression that `get`,
// `expect` and `until` read is one row of a second table. `ScenarioDriver::Execute` looks the
// command up; `fernwick --headless --help` prints both tables, and docs/driver.md carries the same
// text (`--help --markdown`), checked by a test.
//
// The groups register their rows: the driver's own commands (driver.cpp), the save files
// (driver_saves.cpp), the server link (driver_net.cpp), the screen (driver_widgets.cpp) and the
// game (driver_game.cpp).
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace fw::app {

class Game;
class ScenarioDriver;

// One command line as its handler sees it.
struct DriverCall {
  ScenarioDriver& driver;
  const std::vector<std::string>& words;  // words[0] is the command
  std::ostream& out;
  int lineNumber = 0;
  const std::string& text;            // the whole line as written
  const std::vector<size_t>& begins;  // where each word starts in `text`

  // The line's text from word k on, exactly as written (inner blanks kept, trailing ones dropped);
  // empty when the line has fewer words.
  std::string Rest(size_t k) const;
  // False with "COMMAND needs more arguments" when the line has fewer than n words.
  bool Need(size_t n, std::string& error) const;
};

// Where a command stands in the help: what a script does before or around `start`, what runs the
// game, what reads it.
enum class DriverSection { SetUp, Running, Reading };

// What a command writes to standard output.
enum class DriverOutput {
  Nothing,
  OneLine,     // always exactly one line
  FailLine,    // one FAIL line when its condition does not hold, else nothing
};

struct DriverCommand {
  std::string name;
  std::string args;  // e.g. "TARGET TARGET2", "on|off"; empty: none
  std::string help;  // one line
  DriverSection section = DriverSection::SetUp;
  DriverOutput output = DriverOutput::Nothing;
  // Executes the line; false with `error` set when it cannot be executed.
  std::function<bool(DriverCall& call, std::string& error)> run;
};

// An expression: chosen by its first word, which is `head` itself or, for a head ending in '.'
// ("tplayer."), any word that starts with it.
struct DriverExpressionForm {
  std::string head;
  std::string form;  // as the help shows it: "tplayer.FIELD", "text TARGET"
  std::string help;  // one line
  // The number of words the expression has, the head included; 0: any (the evaluator checks).
  size_t words = 1;
  std::function<bool(Game& game, const std::vector<std::string>& expr, std::string& value, std::string& error)>
      evaluate;
};

class DriverTable {
 public:
  // A name or head registered twice is a mistake in the driver's own code: it throws.
  void Add(DriverCommand command);
  void Add(DriverExpressionForm form);

  // nullptr when there is no such command.
  const DriverCommand* FindCommand(const std::string& name) const;
  // The row that reads `expr` (its first word and number of words), else nullptr.
  const DriverExpressionForm* FindExpression(const std::vector<std::string>& expr) const;

  const std::vector<DriverCommand>& commands() const { return commands_; }
  const std::vector<DriverExpressionForm>& expressions() const { return expressions_; }

  // Both tables as text: one line per row, sections in the order set-up, running, reading, then
  // the expressions. With `markdown`, as the tables of docs/driver.md.
  std::string Help(bool markdown) const;

 private:
  std::vector<DriverCommand> commands_;
  std::vector<DriverExpressionForm> expressions_;
};

// The driver's table, built from the groups on first use.
const DriverTable& ScenarioDriverTable();

// The groups' rows (each defined beside the code it drives).
void AddSaveDriverRows(DriverTable& table);
void AddNetDriverRows(DriverTable& table);
void AddWidgetDriverRows(DriverTable& table);
void AddGameDriverRows(DriverTable& table);
void AddAdventureDriverRows(DriverTable& table);
// Scroll views and list views (driver_lists.cpp).
void AddListDriverRows(DriverTable& table);
// The mailbox's rows and the embedded server's operator commands (driver_mail.cpp).
void AddMailDriverRows(DriverTable& table);
// The options window's clipboard, sound categories and saved game (driver_options.cpp).
void AddOptionsDriverRows(DriverTable& table);
// The game services' stand-in (services_stand_in.cpp).
void AddServicesDriverRows(DriverTable& table);
// The reminder plan and the promoted app's install check (driver_platform.cpp).
void AddPlatformDriverRows(DriverTable& table);
// The player's cloud account (driver_account.cpp).
void AddAccountDriverRows(DriverTable& table);
// The cloud services' stand-in and the game-services client the settings choose (driver_cloud.cpp).
void AddCloudDriverRows(DriverTable& table);
// driver_drive.cpp: the drive backup's stand-in.
void AddDriveDriverRows(DriverTable& table);

}  // namespace fw::app

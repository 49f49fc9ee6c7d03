#pragma once
// The headless scenario driver: runs the real game without a window and follows a script, one
// command per line. Exit status: 0 when no `expect` failed, 1 when one did, 2 when a command could
// not be understood or executed.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"

namespace fw::app {

class DriverTable;

class ScenarioDriver {
 public:
  explicit ScenarioDriver(GameOptions options);
  ~ScenarioDriver();

  // Runs the whole script; reports go to `out`, errors to `err`.
  int Run(std::istream& script, std::ostream& out, std::ostream& err);

  Game& game() { return *game_; }
  // The folder of the script file: relative file paths in commands (`savefile`) are taken from
  // it. Empty (a script from standard input): from the working folder.
  void SetScriptFolder(std::string folder) { scriptFolder_ = std::move(folder); }
  const std::string& scriptFolder() const { return scriptFolder_; }
  // A path written in the script: a relative one is taken from the script's folder.
  std::string ScriptPath(const std::string& path) const;

 private:
  friend const DriverTable& ScenarioDriverTable();
  // The driver's own rows of the command table: set-up, running the game, reading it.
  static void AddRows(DriverTable& table);

  struct Line {
    int number;
    std::string text;
    std::vector<std::string> words;
  };
  // Executes one command; false with `error` set when it cannot be executed.
  bool Execute(const Line& line, std::ostream& out, std::string& error);
  // The value of an expression; false with `error` when it cannot be evaluated.
  bool Evaluate(const std::vector<std::string>& expr, std::string& value, std::string& error);
  // An `expect` condition; false with `error` when malformed. `holds` and `got` tell the outcome.
  bool Condition(const std::vector<std::string>& words, size_t from, size_t to, bool& holds, std::string& got,
                 std::string& error);
  bool Set(const std::vector<std::string>& words, const std::string& rest, std::string& error);
  // `restart [SECONDS]`: ends the game and makes a new one on the same data folder, SECONDS later.
  bool Restart(const std::vector<std::string>& words, std::string& error);
  void RunFrames(long count);
  void RunSeconds(double seconds);

  std::unique_ptr<Game> game_;
  std::string scriptFolder_;
  int failedExpects_ = 0;
  bool quit_ = false;
};

// Entry of `fernwick --headless`: parses the options after the program name and runs the driver.
int RunHeadless(const std::vector<std::string>& args, const char* argv0);

}  // namespace fw::app

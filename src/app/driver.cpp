/*
 * Runs a text script against one headless game, one command per line. Each line is split into
 * words, the first word picks a row of a shared table, and that row's function does the work on
 * the driver it is handed. Expressions are rows of the same table; `get`, `expect` and `until`
 * read the game through them. A false return from a row means the script itself is wrong and ends
 * the run, while a condition that does not hold is printed and counted and the script goes on.
 * Much of the state touched is process-wide, so the constructor resets it before the first
 * command.
 */
#include "app/driver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/app_paths.h"
#include "app/driver_game.h"
#include "app/driver_table.h"
#include "app/driver_widgets.h"
#include "app/fields.h"
#include "app/services_stand_in.h"
#include "app/utility_calls.h"
#include "app/window.h"
#include "core/analytics.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/popup_base.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "base/file_util.h"
#include "engine/input.h"
#include "base/log.h"
#include "engine/paths.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/render/render_setup.h"
#include "base/ticks.h"
#include "net/cloud_account.h"
#include "net/http_connection.h"
#include "player/local_data_manager.h"
#include "server/embedded.h"
#include "player/player_state.h"
#include "platform/advert_stand_in.h"
#include "ui/my_cross_promotion.h"

namespace fw::app {

using engine::Log;
using engine::Preferences;

namespace {

// `begin` is the word's byte offset in its line. It is handed to commands along with the raw line,
// because the words alone no longer tell how they were spaced.
struct Token {
  std::string text;
  size_t begin;
};

// Only spaces and tabs separate words; there is no quoting. "get  scene" with two spaces gives
// "get" at 0 and "scene" at 5. A blank line gives an empty list.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of the line lead here; without this stop they would add an empty word, and
    // `Run` reads the first character of a word without checking.
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    out.push_back({line.substr(i, j - i), i});
    i = j;
  }
  return out;
}

// The operator has to be a word of its own: "gold>=5" without spaces is one word and is not
// recognised.
bool IsOp(const std::string& w) {
  return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=" || w == "contains";
}

// Two numbers compare by value, anything else as text byte by byte: "10" < "9" is false, but "10"
// < "9a" is true because the second is no number. `contains` is settled first, on the text even of
// numbers, so "120" contains "2".
bool Compare(const std::string& got, const std::string& op, const std::string& want) {
  if (op == "contains") return got.find(want) != std::string::npos;
  auto a = ParseDouble(got), b = ParseDouble(want);
  if (a && b) {
    if (op == "==") return *a == *b;
    if (op == "!=") return *a != *b;
    if (op == "<") return *a < *b;
    if (op == "<=") return *a <= *b;
    if (op == ">") return *a > *b;
    // Only ">=" is left here, since `Condition` passes no word that `IsOp` rejects.
    return *a >= *b;
  }
  if (op == "==") return got == want;
  if (op == "!=") return got != want;
  if (op == "<") return got < want;
  if (op == "<=") return got <= want;
  if (op == ">") return got > want;
  return got >= want;
}

// The separator goes only between parts, so a single part comes back unchanged and an empty list
// gives an empty text.
std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
  return s;
}

}  // namespace

// The game is made first because the clock and the input below are attached to its world. The rest
// resets state that outlives a driver, so that a second run in the same process does not inherit
// the first one's settings.
ScenarioDriver::ScenarioDriver(GameOptions options) : game_(std::make_unique<Game>(std::move(options))) {
  auto clock = std::make_unique<engine::TestClock>();
  // A fixed start time, so runs without `clock` are repeatable too.
  clock->SetLocalTicks(*engine::TicksFromDateTime({2026, 1, 1, 12, 0, 0, 0}));
  // The world takes ownership of the clock; commands that need it later look it up through the
  // world instead of keeping a pointer.
  game_->world().SetClock(std::move(clock));
  // A fixed seed makes random results repeatable for scripts that never use `seed`.
  engine::Random::SeedAll(0);
  // Pointer and key input as the window delivers it; widgets measured and pictures sized as drawn.
  engine::Input::Get().Install(game_->world());
  engine::render::InstallUIServices(FindAssetsDir());
  // Each run starts with the default server choice, the network on and nothing sent.
  HttpConnection::UseEmbeddedServer();
  HttpConnection::ResetSentLog();
  engine::Device::Get().networkReachable = true;
  if (auto* ads = StandInAdvertising::Installed()) ads->SetMode(StandInAdvertising::Mode::Ready);
  engine::Device::Get().reachabilityProbe = nullptr;
  engine::Device::Get().systemLanguage = "English";
  // Each run starts with the shipped texts, in English until the intro reads the system language.
  Localization::Get().Load();
  Localization::Get().SetLanguage("English");
  RegisterGameDriverHooks();
  // Each run starts with the desktop's own install check of the promoted app.
  My_CrossPromotion::ResetInstallCheck();
  // Each run reads the analytics events it records itself.
  Analytics::SetCapture(false);
  Analytics::SetCapture(true);
}

// This body runs before the members are destroyed, so the game still exists while the server is
// being stopped.
ScenarioDriver::~ScenarioDriver() {
  Analytics::SetCapture(false);
  // The embedded server keeps its files in this run's data folder, which goes with the run (a
  // temporary one is removed); a later run in the same process starts one of its own.
  server::StopEmbeddedServer();
  HttpConnection::SetEmbeddedServerUrl("", "");
}

// The quit request is tested before each frame, so fewer than `count` frames run when the game
// quits on the way.
void ScenarioDriver::RunFrames(long count) {
  for (long i = 0; i < count && !game_->world().quitRequested(); ++i) game_->StepFrame();
}

// Whole frames are run, so the time reached may lie a little past the end. The 1e-9 absorbs
// rounding in the summed frame times: with an end of 3, a time of 2.9999999999 counts as reached
// and no extra frame is run.
void ScenarioDriver::RunSeconds(double seconds) {
  const double end = game_->world().time() + seconds;
  while (game_->world().time() + 1e-9 < end && !game_->world().quitRequested()) game_->StepFrame();
}

// Finds the table row that fits the words and lets it fill `value`. False means that the
// expression is missing, unknown or unreadable; callers pass this on as a script error, not as a
// failed check.
bool ScenarioDriver::Evaluate(const std::vector<std::string>& expr, std::string& value, std::string& error) {
  if (expr.empty()) {
    error = "missing expression";
    return false;
  }
  if (const DriverExpressionForm* form = ScenarioDriverTable().FindExpression(expr))
    return form->evaluate(*game_, expr, value, error);
  error = "unknown expression \"" + Join(expr, " ") + "\"";
  return false;
}

// Works on the words from `from` up to but not including `to`, split at the first operator. In
// `expect pref name == two words` the expression is "pref name" and the wanted value "two words";
// the value is rejoined with single spaces, so wider gaps in the script are lost. The return value
// only says whether the condition could be read; the outcome is in `holds`, and `got` keeps the
// value read for the failure message.
bool ScenarioDriver::Condition(const std::vector<std::string>& words, size_t from, size_t to, bool& holds,
                               std::string& got, std::string& error) {
  size_t op = from;
  while (op < to && !IsOp(words[op])) ++op;
  // Refuses a condition with nothing before the operator or with no operator. An operator with
  // nothing after it passes and compares with an empty text, so `expect popups ==` checks that no
  // popup is open.
  if (op == from || op >= to) {
    error = "a condition needs EXPR OP VALUE";
    return false;
  }
  std::vector<std::string> expr(words.begin() + static_cast<std::ptrdiff_t>(from),
                                words.begin() + static_cast<std::ptrdiff_t>(op));
  const std::string want = Join(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(op) + 1,
                                                         words.begin() + static_cast<std::ptrdiff_t>(to)),
                                " ");
  if (!Evaluate(expr, got, error)) return false;
  holds = Compare(got, words[op], want);
  return true;
}

// Chooses the setter by the target's prefix and strips that prefix: `set tplayer.gold 50` sets
// field "gold" from the text "50". `rest` is the line from the third word on. For `field` the
// target is only a keyword, so `rest` holds both the widget field's name and its value.
bool ScenarioDriver::Set(const std::vector<std::string>& words, const std::string& rest, std::string& error) {
  if (words.size() < 2) {
    error = "set needs EXPR VALUE";
    return false;
  }
  const std::string& target = words[1];
  // `rfind` with position 0 can match only at the start, which makes it a prefix test; 8 and 3 are
  // the lengths of "tplayer." and "gm.".
  if (target.rfind("tplayer.", 0) == 0) return SetPlayerField(GameManager::Get().tplayer, target.substr(8), rest, error);
  if (target.rfind("gm.", 0) == 0) return SetManagerField(GameManager::Get(), target.substr(3), rest, error);
  if (target == "field") return SetWidgetField(game_->world(), rest, error);
  error = "cannot set \"" + target + "\"";
  return false;
}

// A relative path counts from the script's folder, so a script finds its files whatever the
// working directory is. With no folder set, as for a script on standard input, the path is left as
// it stands.
std::string ScenarioDriver::ScriptPath(const std::string& path) const {
  std::filesystem::path p = path;
  if (p.is_relative() && !scriptFolder_.empty()) p = std::filesystem::path(scriptFolder_) / p;
  return p.string();
}

// Needs at least one word in the line; `Run` skips blank lines before calling it.
bool ScenarioDriver::Execute(const Line& line, std::ostream& out, std::string& error) {
  const std::string& cmd = line.words[0];
  const DriverCommand* command = ScenarioDriverTable().FindCommand(cmd);
  if (!command) {
    error = "unknown or unsupported command \"" + cmd + "\"";
    return false;
  }
  // `Line` keeps only the words, so the offsets are worked out again from the same text. Entry i
  // therefore belongs to word i.
  std::vector<size_t> begins;
  for (const auto& t : Tokenize(line.text)) begins.push_back(t.begin);
  DriverCall call{*this, line.words, out, line.number, line.text, begins};
  return command->run(call, error);
}

// Built on the first call and then shared by script runs and the help text. Rows hold no state of
// one driver, since each call brings its own, so one table serves several drivers in turn.
const DriverTable& ScenarioDriverTable() {
  static const DriverTable table = [] {
    DriverTable t;
    ScenarioDriver::AddRows(t);
    AddSaveDriverRows(t);
    AddNetDriverRows(t);
    AddWidgetDriverRows(t);
    AddGameDriverRows(t);
    AddAdventureDriverRows(t);
    AddListDriverRows(t);
    AddServicesDriverRows(t);
    AddMailDriverRows(t);
    AddPlatformDriverRows(t);
    AddOptionsDriverRows(t);
    AddAccountDriverRows(t);
    AddCloudDriverRows(t);
    AddDriveDriverRows(t);
    return t;
  }();
  return table;
}

// Adds the driver's own rows: name, arguments, help text, section, kind of output and the function
// to run. Being a member, it lets its lambdas reach the driver's private fields. `return error =
// "...", false` uses the comma operator: it stores the message, then returns false.
void ScenarioDriver::AddRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  // Gives null when the world runs on another kind of clock, so each user has to test the result
  // before using it.
  auto clockOf = [](ScenarioDriver& d) { return dynamic_cast<engine::TestClock*>(&d.game_->world().clock()); };

  // --- set-up ---
  table.Add({"seed", "N", "seeds the random sources", S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               // The count includes the command word itself: `seed N` needs 2, which makes
               // `words[1]` valid below.
               if (!c.Need(2, error)) return false;
               auto v = ParseUInt64(c.words[1]);
               if (!v) return error = "seed needs a whole number", false;
               engine::Random::SeedAll(*v);
               return true;
             }});
  table.Add({"clock", "YYYY-MM-DDTHH:MM:SS|now",
             "sets the clock's current local time (`now`: the system's, as a server's clock reads it); from then on "
             "it advances with game time",
             S::SetUp, O::Nothing, [clockOf](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               auto* clock = clockOf(c.driver);
               if (clock && c.words[1] == "now" && c.words.size() == 2) {
                 // The system's time is read once, as UTC, while a written time is taken as local.
                 // The test clock stays in place and goes on from the value it was given.
                 clock->SetUtcTicks(engine::RealClock().UtcNowTicks());
                 return true;
               }
               auto t = engine::ParseIsoDateTime(c.words[1]);
               if (!t || !clock) return error = "clock needs YYYY-MM-DDTHH:MM:SS or now", false;
               clock->SetLocalTicks(*t);
               return true;
             }});
  table.Add({"pref", "KEY int|float|string VALUE, or KEY delete",
             "stores a preference (strings: the rest of the line), or `delete`s it", S::SetUp,
             O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               Preferences& prefs = Preferences::Get();
               // Tested before the four-word check because `delete` has no value. To store the
               // text "delete" a script writes `pref KEY string delete`, which has four words and
               // passes this by.
               if (w.size() == 3 && w[2] == "delete") {
                 prefs.DeleteKey(w[1]);
                 return true;
               }
               if (!c.Need(4, error)) return false;
               if (w[2] == "int") {
                 auto v = ParseInt32(w[3]);
                 if (!v) return error = "not an int: " + w[3], false;
                 prefs.SetInt(w[1], *v);
               } else if (w[2] == "float") {
                 auto v = ParseFloat(w[3]);
                 if (!v) return error = "not a float: " + w[3], false;
                 prefs.SetFloat(w[1], *v);
               } else if (w[2] == "string") {
                 prefs.SetString(w[1], c.Rest(3));
               } else {
                 return error = "pref type must be int, float or string", false;
               }
               return true;
             }});
  table.Add({"set", "EXPR VALUE",
             "sets `tplayer.FIELD`, `gm.FIELD` or `field TARGET.NAME`; `tplayer.basket`, `tplayer.book` read a text",
             S::SetUp, O::Nothing,
             [](DriverCall& c, std::string& error) { return c.driver.Set(c.words, c.Rest(2), error); }});
  table.Add({"version", "TEXT", "the application's version text (default: the build's)", S::SetUp, O::Nothing,
             [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               engine::Device::Get().versionText = c.Rest(1);
               return true;
             }});
  table.Add({"language", "NAME", "the device's system language, e.g. `Korean` (default English)", S::SetUp,
             O::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               // Only the device setting changes here; the texts shown follow when the intro reads
               // it.
               engine::Device::Get().systemLanguage = c.words[1];
               return true;
             }});
  table.Add({"localization", "remove KEY",
             "runs on without the text of key KEY (each run starts with the shipped table)", S::SetUp,
             O::Nothing, [](DriverCall& c, std::string& error) {
               // Runs the game without a text: the key is forgotten until the table is read again.
               if (c.words.size() != 3 || c.words[1] != "remove") return error = "localization needs remove KEY", false;
               Localization::Get().Remove(c.words[2]);
               return true;
             }});

  // --- running the game ---
  table.Add({"start", "", "starts the game at \"Scene_Intro\", as the application does", S::Running, O::Nothing,
             [](DriverCall& c, std::string&) {
               c.driver.game_->Start();
               return true;
             }});
  table.Add({"scene", "NAME", "loads scene NAME directly (for set-up; the scene's own start runs)", S::Running,
             O::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               Game& game = *c.driver.game_;
               // Checked before anything is touched, so a mistyped name ends as a script error and
               // not as a failed load.
               if (!game.world().HasScene(c.words[1])) return error = "no scene named " + c.words[1], false;
               GameManager::Get();
               game.world().LoadSceneNow(c.words[1]);
               return true;
             }});
  table.Add({"frames", "N", "runs N frames", S::Running, O::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               auto n = ParseInt32(c.words[1]);
               if (!n || *n < 0) return error = "frames needs a count", false;
               // A count of 0 is accepted and runs no frame.
               c.driver.RunFrames(*n);
               return true;
             }});
  table.Add({"run", "SECONDS", "runs frames until SECONDS of game time have passed", S::Running, O::Nothing,
             [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               auto s = ParseDouble(c.words[1]);
               if (!s || *s < 0) return error = "run needs seconds", false;
               c.driver.RunSeconds(*s);
               return true;
             }});
  table.Add({"until", "EXPR OP VALUE [SECONDS]",
             "runs frames until the condition holds, at most SECONDS of game time (default 30); fails like `expect`",
             S::Running, O::FailLine, [](DriverCall& c, std::string& error) {
               ScenarioDriver& d = c.driver;
               const auto& w = c.words;
               size_t end = w.size();
               double limit = 30;
               // A trailing number after the condition's value is the time limit.
               if (w.size() >= 5) {
                 // The last word is a limit only if the word before it is not the operator. `until
                 // tplayer.gold >= 100 5` waits at most 5 seconds, while in `until pref KEY == 7`
                 // the 7 is the value and the limit stays 30. A value of several words that ends
                 // in a number needs its limit written out: `== Level 3` would wait 3 seconds for
                 // "Level", `== Level 3 30` waits 30 for "Level 3".
                 if (auto s = ParseDouble(w.back()); s && !IsOp(w[w.size() - 2])) {
                   limit = *s;
                   end = w.size() - 1;
                 }
               }
               const double stop = d.game_->world().time() + limit;
               bool holds = false;
               std::string got;
               for (;;) {
                 // The condition is read before the first frame and again after each one, so one
                 // that already holds costs no frame and a limit of 0 still gets one check.
                 if (!d.Condition(w, 1, end, holds, got, error)) return false;
                 // A quit request also ends the wait, which then counts as a failure unless the
                 // condition holds at that moment.
                 if (holds || d.game_->world().time() + 1e-9 >= stop || d.game_->world().quitRequested()) break;
                 // A request in flight: give the network a moment of real time before the next frame.
                 if (HttpConnection* net = HttpConnection::Instance(); net && net->inFlight() > 0)
                   net->WaitForActivity(20);
                 else if (CloudAccount& account = CloudAccount::Get(); account.inFlight() > 0)
                   account.WaitForActivity(20);
                 d.game_->StepFrame();
               }
               if (!holds) {
                 // The command still returns true, so the script carries on; the count makes `Run`
                 // return 1 at the end.
                 ++d.failedExpects_;
                 c.out << "FAIL " << c.lineNumber << ": " << c.text << " (got " << got << ")\n";
               }
               return true;
             }});
  table.Add({"focus", "on|off", "one focus change of the application", S::Running, O::Nothing,
             [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) return error = "focus needs on or off", false;
               // The change is only queued here; the frame that follows lets the game handle it
               // before the next command runs.
               c.driver.game_->world().QueueFocus(w[1] == "on");
               c.driver.game_->StepFrame();
               return true;
             }});
  table.Add({"away", "SECONDS",
             "focus lost, the clock moved on by SECONDS with no frame run, focus back",
             S::Running, O::Nothing, [clockOf](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               auto s = ParseDouble(c.words[1]);
               auto* clock = clockOf(c.driver);
               if (!s || *s < 0 || !clock) return error = "away needs seconds", false;
               Game& game = *c.driver.game_;
               // Losing and regaining focus each get a frame of their own, with the clock moved in
               // between. The game thus handles the loss at the old time and the return at the new
               // one; `away 3600` shows it an hour's absence without an hour of frames.
               game.world().QueueFocus(false);
               game.StepFrame();
               clock->AdvanceSeconds(*s);
               game.world().QueueFocus(true);
               game.StepFrame();
               return true;
             }});
  table.Add({"quit", "", "ends the run (the end of the script does too)", S::Running, O::Nothing,
             [](DriverCall& c, std::string&) {
               // Only sets a flag; `Run` tests it before it reads the next line.
               c.driver.quit_ = true;
               return true;
             }});
  table.Add({"restart", "[SECONDS]",
             "ends the game as the application does, lets SECONDS pass, makes a new one on the same data (then `start`)",
             S::Running, O::Nothing,
             [](DriverCall& c, std::string& error) { return c.driver.Restart(c.words, error); }});

  // --- reading the game ---
  table.Add({"get", "EXPR", "prints the value of EXPR", S::Reading, O::OneLine, [](DriverCall& c, std::string& error) {
               std::string value;
               // The command word is always there, so `begin() + 1` is valid; a bare `get` passes
               // an empty list, which `Evaluate` refuses.
               if (!c.driver.Evaluate(std::vector<std::string>(c.words.begin() + 1, c.words.end()), value, error))
                 return false;
               c.out << value << "\n";
               return true;
             }});
  table.Add({"expect", "EXPR OP VALUE",
             "checks EXPR; OP is `==` `!=` `<` `<=` `>` `>=` `contains`; numbers compare as numbers",
             S::Reading, O::FailLine, [](DriverCall& c, std::string& error) {
               bool holds = false;
               std::string got;
               // All words after the operator belong to the value; unlike `until`, no trailing
               // number is split off.
               if (!c.driver.Condition(c.words, 1, c.words.size(), holds, got, error)) return false;
               if (!holds) {
                 ++c.driver.failedExpects_;
                 c.out << "FAIL " << c.lineNumber << ": " << c.text << " (got " << got << ")\n";
               }
               return true;
             }});
  table.Add({"call", "Utility.NAME ARG...", "prints the result of a pure helper of `Utility`", S::Reading, O::OneLine,
             [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               std::string result;
               if (!CallUtility(c.words[1], std::vector<std::string>(c.words.begin() + 2, c.words.end()), result, error))
                 return false;
               c.out << result << "\n";
               return true;
             }});
  table.Add({"log", "", "prints the log lines written since the last `log`, joined with \" | \"", S::Reading,
             O::OneLine, [](DriverCall& c, std::string&) {
               LocalDataManager::Flush();  // failed writes are logged by then
               c.out << Join(Log::TakeCaptured(), " | ") << "\n";
               return true;
             }});

  // --- expressions ---
  table.Add(DriverExpressionForm{"log", "log", "the log lines since the last reading, as the command prints them", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   LocalDataManager::Flush();
                                   // Reading takes the captured lines away, and the `log` command
                                   // draws on the same ones. In `until log contains TEXT` each
                                   // check therefore sees only the lines written since the check
                                   // before it, and a failure prints only the last batch.
                                   value = Join(Log::TakeCaptured(), " | ");
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"tplayer.", "tplayer.FIELD",
                                 "a field of the player state (`tplayer.gold`, `tplayer.myBookInfo[3]`, `tplayer.basket`)",
                                 1, [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
                                   // The row matched on the prefix "tplayer.", so the field name
                                   // starts at character 8; the row for "gm." cuts 3 in the same
                                   // way.
                                   return GetPlayerField(GameManager::Get().tplayer, e[0].substr(8), value, error);
                                 }});
  table.Add(DriverExpressionForm{"gm.", "gm.FIELD",
                                 "a field of the game manager (`gm.treeSceneTime`, `gm.myEventData.FIELD`)",
                                 1, [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
                                   return GetManagerField(GameManager::Get(), e[0].substr(3), value, error);
                                 }});
  table.Add(DriverExpressionForm{"scene", "scene", "the current scene's name", 1,
                                 [](Game& game, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = game.world().activeSceneName();
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"popups", "popups", "the ids of the open popups in opening order", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   std::vector<std::string> ids;
                                   // Asking `Exists` first keeps a mere reading from calling for
                                   // the manager before the game has one. Empty entries in the
                                   // list are passed over, and with no popup open the value is an
                                   // empty text.
                                   if (GameManager::Exists())
                                     for (auto& a : GameManager::Get().alerts)
                                       if (a) ids.push_back(a->gameObject().name);
                                   value = Join(ids, ",");
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"pref", "pref KEY", "a stored preference with its own type; empty when absent", 2,
                                 [](Game&, const std::vector<std::string>& e, std::string& value, std::string&) {
                                   // The stored type decides the format: string, then 32-bit
                                   // integer, and what remains is a float. A missing key and a
                                   // stored empty string read the same.
                                   auto v = Preferences::Get().Find(e[1]);
                                   if (!v) value.clear();
                                   else if (auto* s = std::get_if<std::string>(&*v)) value = *s;
                                   else if (auto* i = std::get_if<int32_t>(&*v)) value = std::to_string(*i);
                                   else value = FormatNumber(std::get<float>(*v));
                                   return true;
                                 }});
}

// Everything that can be refused is checked before the old game is dropped, so a bad `restart`
// leaves it untouched. What must survive is copied out first. The count of failed checks belongs
// to the driver and carries over.
bool ScenarioDriver::Restart(const std::vector<std::string>& w, std::string& error) {
  double closed = 0;
  if (w.size() > 2) return error = "restart takes at most the seconds the game stays closed", false;
  if (w.size() == 2) {
    auto s = ParseDouble(w[1]);
    if (!s || *s < 0) return error = "restart needs seconds", false;
    closed = *s;
  }
  auto* clock = dynamic_cast<engine::TestClock*>(&game_->world().clock());
  if (!clock) return error = "restart needs the test clock", false;
  // The clock belongs to the old world and goes with it, so its time is copied now.
  const int64_t utcNow = clock->UtcNowTicks();
  GameOptions options = game_->options();
  const std::string version = engine::Device::Get().versionText;
  // The script's time-outs stay over the restart (the new game would take the settings' again).
  const RequestTimeouts timeouts = HttpConnection::Timeouts();
  // The game ends as the application ends (its shutdown runs), then a new one is made on the
  // same data folder, as a new run of the program makes it; the device stays as it was.
  game_.reset();
  // The audio object is not part of the game and outlives it, so its music and playlist are
  // cleared by hand.
  engine::Audio::Get().StopBGM();
  engine::Audio::Get().playlist.clear();
  // The old game is already gone here. Assignment alone would construct the new game while the old
  // one still existed, with both on the same data folder.
  game_ = std::make_unique<Game>(std::move(options));
  ReinstallServicesStandIn();
  // Put back after the new game is made, since making it may set these again.
  engine::Device::Get().versionText = version;
  HttpConnection::SetTimeouts(timeouts);
  // Time goes on from where the old game stopped, plus the seconds it stayed closed: after
  // `restart 60` the new clock starts one minute later.
  auto next = std::make_unique<engine::TestClock>(utcNow);
  next->AdvanceSeconds(closed);
  game_->world().SetClock(std::move(next));
  // The input was attached to the old world and has to be attached to the new one.
  engine::Input::Get().Install(game_->world());
  HttpConnection::ResetSentLog();
  return true;
}

// Returns 0 when all checks held, 1 when at least one failed and 2 when a line could not be
// carried out. The first such line ends the script; failed checks do not.
int ScenarioDriver::Run(std::istream& script, std::ostream& out, std::ostream& err) {
  std::string text;
  int number = 0;
  while (!quit_ && std::getline(script, text)) {
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // script file.
    ++number;
    // `getline` leaves the carriage return of a Windows line ending, which would otherwise stick
    // to the last word.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line{number, text, {}};
    for (auto& t : Tokenize(text)) line.words.push_back(t.text);
    // Reading the first character is valid because `Tokenize` makes no empty words. A `#` starts a
    // comment only at the first word; further along it is ordinary text.
    if (line.words.empty() || line.words[0][0] == '#') continue;
    // A game that quit itself ends the run, unless the next command starts it again.
    if (game_->world().quitRequested() && line.words[0] != "restart") break;
    std::string error;
    if (!Execute(line, out, error)) {
      // Output is flushed before the error is written, so that the message follows the results of
      // the commands before it when both go to one place.
      out.flush();
      err << "line " << number << ": " << error << " (" << text << ")\n";
      return 2;
    }
    out.flush();
  }
  // The result is 1 however many checks failed; the count itself is not returned.
  return failedExpects_ ? 1 : 0;
}

// Reads the options, picks the data folder, runs the script and removes the folder again if it was
// a temporary one. Wrong usage returns 2, the same as a script error. `--script` or `--data-dir`
// as the last argument, with no value after it, is reported as an unknown option.
int RunHeadless(const std::vector<std::string>& args, const char* argv0) {
  std::string script, dataDir;
  bool keep = false, help = false, markdown = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") continue;
    if (a == "--script" && i + 1 < args.size()) script = args[++i];
    else if (a == "--data-dir" && i + 1 < args.size()) dataDir = args[++i];
    else if (a == "--keep-data") keep = true;
    else if (a == "--help" || a == "-h") help = true;
    else if (a == "--markdown") markdown = true;
    else {
      std::cerr << "fernwick: unknown option " << a << "\n";
      return 2;
    }
  }
  // The command table; `--markdown` prints it as the tables of docs/driver.md.
  if (help) {
    std::cout << ScenarioDriverTable().Help(markdown);
    return 0;
  }
  // `--help` has already returned above, so `--markdown` stands alone here.
  if (markdown) {
    std::cerr << "fernwick: --markdown goes with --help\n";
    return 2;
  }
  if (script.empty()) {
    std::cerr << "fernwick: --headless needs --script FILE (or - for standard input)\n";
    return 2;
  }
  bool temporary = false;
  if (dataDir.empty()) {
    // `mkdtemp` replaces the six X characters in place, so it needs a writable buffer, and `tmpl`
    // holds the real folder name afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "fernwick-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::cerr << "fernwick: cannot create a temporary data folder\n";
      return 2;
    }
    dataDir = tmpl;
    // Only a folder made here can be removed at the end; one named with `--data-dir` stays, with
    // or without `--keep-data`.
    temporary = !keep;
  }
  // Declared outside the branch because `in` may point to it for the whole run.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (script != "-") {
    file.open(script);
    if (!file) {
      std::cerr << "fernwick: cannot open script " << script << "\n";
      return 2;
    }
    in = &file;
  }
  int status;
  {
    // The enclosing block makes the driver go before the folder is removed: its destructor stops
    // the embedded server, which keeps its files there.
    GameOptions options;
    options.shippedDataDir = FindShippedDataDir(argv0);
    options.dataDir = dataDir;
    options.headless = true;
    ScenarioDriver driver(std::move(options));
    if (script != "-") driver.SetScriptFolder(std::filesystem::path(script).parent_path().string());
    status = driver.Run(*in, std::cout, std::cerr);
  }
  if (temporary) {
    // With an error code passed in, a failed removal neither throws nor changes the script's
    // status.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  return status;
}

}  // namespace fw::app

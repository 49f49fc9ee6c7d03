#include "app/driver.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/app_paths.h"
#include "app/driver_game.h"
#include "app/driver_widgets.h"
#include "app/fields.h"
#include "app/utility_calls.h"
#include "app/window.h"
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
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"
#include "platform/advert_stand_in.h"

namespace fw::app {

using engine::Log;
using engine::Preferences;

namespace {

struct Token {
  std::string text;
  size_t begin;
};

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    out.push_back({line.substr(i, j - i), i});
    i = j;
  }
  return out;
}

// The text of the line from word k on (exactly as written, inner blanks kept).
std::string RestFrom(const std::string& text, const std::vector<Token>& tokens, size_t k) {
  if (k >= tokens.size()) return "";
  std::string rest = text.substr(tokens[k].begin);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

bool IsOp(const std::string& w) {
  return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=" || w == "contains";
}

bool Compare(const std::string& got, const std::string& op, const std::string& want) {
  if (op == "contains") return got.find(want) != std::string::npos;
  auto a = ParseDouble(got), b = ParseDouble(want);
  if (a && b) {
    if (op == "==") return *a == *b;
    if (op == "!=") return *a != *b;
    if (op == "<") return *a < *b;
    if (op == "<=") return *a <= *b;
    if (op == ">") return *a > *b;
    return *a >= *b;
  }
  if (op == "==") return got == want;
  if (op == "!=") return got != want;
  if (op == "<") return got < want;
  if (op == "<=") return got <= want;
  if (op == ">") return got > want;
  return got >= want;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
  return s;
}

}  // namespace

ScenarioDriver::ScenarioDriver(GameOptions options) : game_(std::make_unique<Game>(std::move(options))) {
  auto clock = std::make_unique<engine::TestClock>();
  // A fixed start time, so runs without `clock` are repeatable too.
  clock->SetLocalTicks(*engine::TicksFromDateTime({2026, 1, 1, 12, 0, 0, 0}));
  game_->world().SetClock(std::move(clock));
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
}

ScenarioDriver::~ScenarioDriver() = default;

void ScenarioDriver::RunFrames(long count) {
  for (long i = 0; i < count && !game_->world().quitRequested(); ++i) game_->StepFrame();
}

void ScenarioDriver::RunSeconds(double seconds) {
  const double end = game_->world().time() + seconds;
  while (game_->world().time() + 1e-9 < end && !game_->world().quitRequested()) game_->StepFrame();
}

bool ScenarioDriver::Evaluate(const std::vector<std::string>& expr, std::string& value, std::string& error) {
  if (expr.empty()) {
    error = "missing expression";
    return false;
  }
  const std::string& head = expr[0];
  if (head.rfind("tplayer.", 0) == 0 && expr.size() == 1)
    return GetPlayerField(GameManager::Get().tplayer, head.substr(8), value, error);
  if (head.rfind("gm.", 0) == 0 && expr.size() == 1) return GetManagerField(GameManager::Get(), head.substr(3), value, error);
  if (head == "scene" && expr.size() == 1) {
    value = game_->world().activeSceneName();
    return true;
  }
  if (head == "popups" && expr.size() == 1) {
    std::vector<std::string> ids;
    if (GameManager::Exists())
      for (auto& a : GameManager::Get().alerts)
        if (a) ids.push_back(a->gameObject().name);
    value = Join(ids, ",");
    return true;
  }
  if (head == "pref" && expr.size() == 2) {
    // A stored preference prints with its own type; an absent one prints empty.
    auto v = Preferences::Get().Find(expr[1]);
    if (!v) value.clear();
    else if (auto* s = std::get_if<std::string>(&*v)) value = *s;
    else if (auto* i = std::get_if<int32_t>(&*v)) value = std::to_string(*i);
    else value = FormatNumber(std::get<float>(*v));
    return true;
  }
  if (head == "sent" && expr.size() == 1) {
    value = Join(HttpConnection::SentTypeNames(), ",");
    return true;
  }
  if (head == "sent.last" && expr.size() == 1) {
    auto last = HttpConnection::LastSent();
    value = last ? PacketUtility::ToText(*last) : "";
    return true;
  }
  if (head == "file" && expr.size() == 2) {
    LocalDataManager::Flush();  // a save still being written counts as written
    value = engine::FileExists(engine::Paths::PersistentDataPath() + expr[1]) ? "true" : "false";
    return true;
  }
  if (IsWidgetExpression(head)) return EvaluateWidgetExpression(game_->world(), expr, value, error);
  if (const DriverExpression* game = FindDriverExpression(head); game && expr.size() == 1) return (*game)(value, error);
  error = "unknown expression \"" + Join(expr, " ") + "\"";
  return false;
}

bool ScenarioDriver::Condition(const std::vector<std::string>& words, size_t from, size_t to, bool& holds,
                               std::string& got, std::string& error) {
  size_t op = from;
  while (op < to && !IsOp(words[op])) ++op;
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

bool ScenarioDriver::Set(const std::vector<std::string>& words, const std::string& rest, std::string& error) {
  if (words.size() < 2) {
    error = "set needs EXPR VALUE";
    return false;
  }
  const std::string& target = words[1];
  if (target.rfind("tplayer.", 0) == 0) return SetPlayerField(GameManager::Get().tplayer, target.substr(8), rest, error);
  if (target.rfind("gm.", 0) == 0) return SetManagerField(GameManager::Get(), target.substr(3), rest, error);
  if (target == "field") return SetWidgetField(game_->world(), rest, error);
  error = "cannot set \"" + target + "\"";
  return false;
}

bool ScenarioDriver::Execute(const Line& line, std::ostream& out, std::string& error) {
  const auto tokens = Tokenize(line.text);
  const auto& w = line.words;
  const std::string& cmd = w[0];
  auto need = [&](size_t n) {
    if (w.size() >= n) return true;
    error = cmd + " needs more arguments";
    return false;
  };

  if (cmd == "seed") {
    if (!need(2)) return false;
    auto v = ParseUInt64(w[1]);
    if (!v) {
      error = "seed needs a whole number";
      return false;
    }
    engine::Random::SeedAll(*v);
    return true;
  }
  if (cmd == "clock") {
    if (!need(2)) return false;
    auto t = engine::ParseIsoDateTime(w[1]);
    auto* clock = dynamic_cast<engine::TestClock*>(&game_->world().clock());
    if (!t || !clock) {
      error = "clock needs YYYY-MM-DDTHH:MM:SS";
      return false;
    }
    clock->SetLocalTicks(*t);
    return true;
  }
  if (cmd == "pref") {
    if (!need(4)) return false;
    Preferences& prefs = Preferences::Get();
    if (w[2] == "int") {
      auto v = ParseInt32(w[3]);
      if (!v) return error = "not an int: " + w[3], false;
      prefs.SetInt(w[1], *v);
    } else if (w[2] == "float") {
      auto v = ParseFloat(w[3]);
      if (!v) return error = "not a float: " + w[3], false;
      prefs.SetFloat(w[1], *v);
    } else if (w[2] == "string") {
      prefs.SetString(w[1], RestFrom(line.text, tokens, 3));
    } else {
      error = "pref type must be int, float or string";
      return false;
    }
    return true;
  }
  if (cmd == "set") return Set(w, RestFrom(line.text, tokens, 2), error);
  if (cmd == "savefile") {
    if (!need(3)) return false;
    const std::string& name = w[1];
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
      return error = "savefile needs a file name without a folder or \"..\": " + name, false;
    std::filesystem::path source = RestFrom(line.text, tokens, 2);
    if (source.is_relative() && !scriptFolder_.empty()) source = std::filesystem::path(scriptFolder_) / source;
    auto bytes = engine::ReadFile(source.string());
    if (!bytes) return error = bytes.error(), false;
    LocalDataManager::Flush();  // a queued save of the same file must not land over the copy
    if (auto st = engine::WriteFileAtomic(engine::Paths::PersistentDataPath() + name, *bytes); !st)
      return error = st.error(), false;
    return true;
  }
  if (cmd == "server") {
    if (!need(2)) return false;
    if (w[1] == "embedded" && w.size() == 2) {
      HttpConnection::UseEmbeddedServer();
      return true;
    }
    if (w.size() > 3) return error = "server needs embedded, or URL [CAFILE]", false;
    std::string caFile;
    if (w.size() == 3) {
      std::filesystem::path ca = w[2];
      if (ca.is_relative() && !scriptFolder_.empty()) ca = std::filesystem::path(scriptFolder_) / ca;
      caFile = ca.string();
    }
    HttpConnection::UseServer(w[1], caFile);
    return true;
  }
  if (cmd == "network") {
    if (!need(2) || (w[1] != "on" && w[1] != "off")) return error = "network needs on or off", false;
    engine::Device::Get().networkReachable = w[1] == "on";
    return true;
  }
  if (cmd == "ads") {
    auto mode = w.size() == 2 ? StandInAdvertising::ParseMode(w[1]) : std::nullopt;
    auto* ads = StandInAdvertising::Installed();
    if (!mode) return error = "ads needs ready, notready, fail or skip", false;
    if (!ads) return error = "ads: the advertising service is not the stand-in", false;
    ads->SetMode(*mode);
    return true;
  }
  if (cmd == "start") {
    game_->Start();
    return true;
  }
  if (cmd == "frames") {
    if (!need(2)) return false;
    auto n = ParseInt32(w[1]);
    if (!n || *n < 0) return error = "frames needs a count", false;
    RunFrames(*n);
    return true;
  }
  if (cmd == "run") {
    if (!need(2)) return false;
    auto s = ParseDouble(w[1]);
    if (!s || *s < 0) return error = "run needs seconds", false;
    RunSeconds(*s);
    return true;
  }
  if (cmd == "until") {
    size_t end = w.size();
    double limit = 30;
    // A trailing number after the condition's value is the time limit.
    if (w.size() >= 5) {
      if (auto s = ParseDouble(w.back()); s && !IsOp(w[w.size() - 2])) {
        limit = *s;
        end = w.size() - 1;
      }
    }
    const double stop = game_->world().time() + limit;
    bool holds = false;
    std::string got;
    for (;;) {
      if (!Condition(w, 1, end, holds, got, error)) return false;
      if (holds || game_->world().time() + 1e-9 >= stop || game_->world().quitRequested()) break;
      // A request in flight: give the network a moment of real time before the next frame.
      if (HttpConnection* net = HttpConnection::Instance(); net && net->inFlight() > 0) net->WaitForActivity(20);
      game_->StepFrame();
    }
    if (!holds) {
      ++failedExpects_;
      out << "FAIL " << line.number << ": " << line.text << " (got " << got << ")\n";
    }
    return true;
  }
  if (cmd == "get") {
    std::string value;
    if (!Evaluate(std::vector<std::string>(w.begin() + 1, w.end()), value, error)) return false;
    out << value << "\n";
    return true;
  }
  if (cmd == "expect") {
    bool holds = false;
    std::string got;
    if (!Condition(w, 1, w.size(), holds, got, error)) return false;
    if (!holds) {
      ++failedExpects_;
      out << "FAIL " << line.number << ": " << line.text << " (got " << got << ")\n";
    }
    return true;
  }
  if (cmd == "call") {
    if (!need(2)) return false;
    std::string result;
    if (!CallUtility(w[1], std::vector<std::string>(w.begin() + 2, w.end()), result, error)) return false;
    out << result << "\n";
    return true;
  }
  if (cmd == "log") {
    LocalDataManager::Flush();  // failed writes are logged by then
    out << Join(Log::TakeCaptured(), " | ") << "\n";
    return true;
  }
  if (cmd == "scene") {
    if (!need(2)) return false;
    if (!game_->world().HasScene(w[1])) return error = "no scene named " + w[1], false;
    GameManager::Get();
    game_->world().LoadSceneNow(w[1]);
    return true;
  }
  if (cmd == "focus") {
    if (!need(2) || (w[1] != "on" && w[1] != "off")) return error = "focus needs on or off", false;
    game_->world().QueueFocus(w[1] == "on");
    game_->StepFrame();
    return true;
  }
  if (cmd == "away") {
    if (!need(2)) return false;
    auto s = ParseDouble(w[1]);
    auto* clock = dynamic_cast<engine::TestClock*>(&game_->world().clock());
    if (!s || *s < 0 || !clock) return error = "away needs seconds", false;
    game_->world().QueueFocus(false);
    game_->StepFrame();
    clock->AdvanceSeconds(*s);
    game_->world().QueueFocus(true);
    game_->StepFrame();
    return true;
  }
  if (cmd == "version") {
    if (!need(2)) return false;
    engine::Device::Get().versionText = RestFrom(line.text, tokens, 1);
    return true;
  }
  if (cmd == "language") {
    if (!need(2)) return false;
    engine::Device::Get().systemLanguage = w[1];
    return true;
  }
  if (cmd == "localization") {
    // Runs the game without a text: the key is forgotten until the table is read again.
    if (w.size() != 3 || w[1] != "remove") return error = "localization needs remove KEY", false;
    Localization::Get().Remove(w[2]);
    return true;
  }
  if (cmd == "quit") {
    quit_ = true;
    return true;
  }
  if (cmd == "restart") return Restart(w, error);
  if (IsWidgetCommand(cmd)) return ExecuteWidgetCommand(*game_, w, RestFrom(line.text, tokens, 2), error);
  error = "unknown or unsupported command \"" + cmd + "\"";
  return false;
}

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
  const int64_t utcNow = clock->UtcNowTicks();
  GameOptions options = game_->options();
  const std::string version = engine::Device::Get().versionText;
  // The game ends as the application ends (its shutdown runs), then a new one is made on the
  // same data folder, as a new run of the program makes it; the device stays as it was.
  game_.reset();
  engine::Audio::Get().StopBGM();
  engine::Audio::Get().playlist.clear();
  game_ = std::make_unique<Game>(std::move(options));
  engine::Device::Get().versionText = version;
  auto next = std::make_unique<engine::TestClock>(utcNow);
  next->AdvanceSeconds(closed);
  game_->world().SetClock(std::move(next));
  engine::Input::Get().Install(game_->world());
  HttpConnection::ResetSentLog();
  return true;
}

int ScenarioDriver::Run(std::istream& script, std::ostream& out, std::ostream& err) {
  std::string text;
  int number = 0;
  while (!quit_ && std::getline(script, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line{number, text, {}};
    for (auto& t : Tokenize(text)) line.words.push_back(t.text);
    if (line.words.empty() || line.words[0][0] == '#') continue;
    // A game that quit itself ends the run, unless the next command starts it again.
    if (game_->world().quitRequested() && line.words[0] != "restart") break;
    std::string error;
    if (!Execute(line, out, error)) {
      out.flush();
      err << "line " << number << ": " << error << " (" << text << ")\n";
      return 2;
    }
    out.flush();
  }
  return failedExpects_ ? 1 : 0;
}

int RunHeadless(const std::vector<std::string>& args, const char* argv0) {
  std::string script, dataDir;
  bool keep = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") continue;
    if (a == "--script" && i + 1 < args.size()) script = args[++i];
    else if (a == "--data-dir" && i + 1 < args.size()) dataDir = args[++i];
    else if (a == "--keep-data") keep = true;
    else {
      std::cerr << "fernwick: unknown option " << a << "\n";
      return 2;
    }
  }
  if (script.empty()) {
    std::cerr << "fernwick: --headless needs --script FILE (or - for standard input)\n";
    return 2;
  }
  bool temporary = false;
  if (dataDir.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fernwick-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::cerr << "fernwick: cannot create a temporary data folder\n";
      return 2;
    }
    dataDir = tmpl;
    temporary = !keep;
  }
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
    GameOptions options;
    options.shippedDataDir = FindShippedDataDir(argv0);
    options.dataDir = dataDir;
    options.headless = true;
    ScenarioDriver driver(std::move(options));
    if (script != "-") driver.SetScriptFolder(std::filesystem::path(script).parent_path().string());
    status = driver.Run(*in, std::cout, std::cerr);
  }
  if (temporary) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  return status;
}

}  // namespace fw::app

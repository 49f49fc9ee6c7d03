/*
 * Keeps a list of planned reminders in memory and in a file, and has each one shown either by a
 * systemd user timer or by the game. The first need for a command probes the desktop, and the
 * result is kept for the life of the object. Schedule records in each entry whether its timer was
 * made. Poll relies on that flag: it drops due entries that have a timer and shows the others
 * itself. Every change to the plan ends in WritePlan, so a new process starts from the same list.
 */
#include "platform/desktop_reminders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/log.h"
#include "base/ticks.h"

extern char** environ;

namespace fw {

using engine::Log;
using nlohmann::json;

namespace {

constexpr const char* kUnitPrefix = "fernwick-reminder-";

// "2026-12-31 18:00:00": a calendar event of systemd, in the local time zone.
std::string CalendarText(int64_t localTicks) {
  std::string iso = engine::FormatIsoDateTime(localTicks);
  // Index 10 is the separator between date and time, just after the ten characters of
  // "2026-12-31".
  if (iso.size() > 10) iso[10] = ' ';
  return iso;
}

}  // namespace

int SpawnAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the caller's strings, which outlive the call. The const_cast only meets
  // the signature, as posix_spawnp does not change the arguments.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so only errors other than EINTR
  // give up. Leaving early would lose the exit status and leave the child unreaped.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FoundInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return false;
  std::string dirs = path;
  size_t from = 0;
  while (from <= dirs.size()) {
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string dir = dirs.substr(from, to - from);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

DesktopReminders::DesktopReminders(Options options) : options_(std::move(options)) {
  if (!engine::FileExists(options_.planPath)) return;
  auto text = engine::ReadFile(options_.planPath);
  auto plan = text ? DecodePlan(*text) : std::nullopt;
  if (!plan) {
    Log::Warning("reminders: the plan " + options_.planPath + " cannot be read; it starts empty");
    return;
  }
  plan_ = std::move(*plan);
}

std::vector<std::string> DesktopReminders::ProbeCommand() {
  // With --wait the exit status is that of the finished unit, so 0 shows that the user manager
  // really ran something and not merely that systemd-run exists.
  return {"systemd-run", "--user", "--quiet", "--collect", "--wait", "true"};
}

// Identifier 7 gives "fernwick-reminder-7". The shared prefix is what CancelCommand matches, so
// the two must change together.
std::string DesktopReminders::UnitName(const Reminder& r) { return kUnitPrefix + std::to_string(r.identifier); }

std::vector<std::string> DesktopReminders::ShowCommand(const Reminder& r, const std::string& icon) {
  std::vector<std::string> argv{"notify-send", "--app-name=Fernwick"};
  if (!icon.empty()) argv.push_back("--icon=" + icon);
  // After "--" a title or message that starts with "-" is still a text.
  argv.insert(argv.end(), {"--", r.title, r.message});
  return argv;
}

std::vector<std::string> DesktopReminders::TimerCommand(const Reminder& r, const std::string& icon) {
  // systemd-run takes its options up to the first plain word, here notify-send, so the show
  // command has to come last. AccuracySec is set because systemd may otherwise delay a timer by up
  // to a minute.
  std::vector<std::string> argv{"systemd-run",
                                "--user",
                                "--quiet",
                                "--collect",
                                "--unit=" + UnitName(r),
                                "--description=Fernwick reminder",
                                "--on-calendar=" + CalendarText(r.localTicks),
                                "--timer-property=AccuracySec=1s"};
  const std::vector<std::string> show = ShowCommand(r, icon);
  argv.insert(argv.end(), show.begin(), show.end());
  return argv;
}

std::vector<std::string> DesktopReminders::CancelCommand() {
  // systemctl matches the patterns against the loaded units itself; no shell sees them.
  return {"systemctl", "--user", "--quiet", "stop", std::string(kUnitPrefix) + "*.timer",
          std::string(kUnitPrefix) + "*.service"};
}

bool DesktopReminders::Run(const std::vector<std::string>& argv, const char* what) {
  if (!options_.run) return false;
  const int status = options_.run(argv);
  if (status != 0) Log::Warning(std::string("reminders: ") + what + " failed (" + argv[0] + " exit " + std::to_string(status) + ")");
  return status == 0;
}

bool DesktopReminders::UsesServiceManager() {
  // The result is set to 0 before probing, so each way out except a successful probe means no
  // timers. notifier_ is kept apart: it can be 1 while this is 0, and then the game calls
  // notify-send itself. Without a runner it stays -1.
  if (serviceManager_ < 0) {
    serviceManager_ = 0;
    if (options_.run) {
      notifier_ = options_.canNotify && options_.canNotify() ? 1 : 0;
      if (!notifier_)
        Log::Warning("reminders: notify-send is not installed (Debian package libnotify-bin); reminders are only planned");
      else if (options_.run(ProbeCommand()) == 0)
        serviceManager_ = 1;
      else
        Log::Info("reminders: no user service manager; reminders show while the game runs");
    }
  }
  return serviceManager_ == 1;
}

void DesktopReminders::Schedule(const Reminder& reminder) {
  Entry entry{reminder, false};
  // If the command fails the flag stays false, and Poll shows the reminder when it falls due.
  if (UsesServiceManager()) entry.timer = Run(TimerCommand(reminder, options_.icon), "scheduling a reminder");
  plan_.push_back(std::move(entry));
  WritePlan();
}

void DesktopReminders::CancelAll() {
  // Stopping units that are not there is not a failure worth a line.
  if (UsesServiceManager()) options_.run(CancelCommand());
  const bool had = !plan_.empty();
  plan_.clear();
  // The file is rewritten even when the plan in memory is empty, since a file that could not be
  // read at the start would otherwise stay on disk.
  if (had || engine::FileExists(options_.planPath)) WritePlan();
}

std::vector<Reminder> DesktopReminders::Planned() const {
  std::vector<Reminder> out;
  out.reserve(plan_.size());
  for (const Entry& e : plan_) out.push_back(e.reminder);
  return out;
}

void DesktopReminders::Poll(int64_t nowLocalTicks) {
  bool changed = false;
  for (auto it = plan_.begin(); it != plan_.end();) {
    // A reminder planned for exactly this tick is already due. Entries are not sorted by time, so
    // the whole list is walked.
    if (it->reminder.localTicks > nowLocalTicks) {
      ++it;
      continue;
    }
    // A timer shows its own reminder; the others are shown now.
    if (!it->timer) {
      Log::Info("reminder shown: " + it->reminder.titleKey + "/" + it->reminder.messageKey + " " + it->reminder.title +
                " | " + it->reminder.message);
      // Called only to make sure the probe has set notifier_. After a restart the plan may hold
      // due reminders before anything else has asked.
      UsesServiceManager();
      if (notifier_ == 1) Run(ShowCommand(it->reminder, options_.icon), "showing a reminder");
      shown_.push_back(it->reminder);
    }
    it = plan_.erase(it);
    changed = true;
  }
  if (changed) WritePlan();
}

std::vector<Reminder> DesktopReminders::TakeShown() {
  std::vector<Reminder> out;
  out.swap(shown_);
  return out;
}

std::string DesktopReminders::EncodePlan(const std::vector<Entry>& plan) {
  json list = json::array();
  for (const Entry& e : plan) {
    const Reminder& r = e.reminder;
    // The time is written twice: "at" is for a human reader, and DecodePlan takes the time from
    // "ticks" alone, so editing "at" changes nothing.
    list.push_back({{"identifier", r.identifier},
                    {"at", engine::FormatIsoDateTime(r.localTicks)},
                    {"ticks", engine::TicksToText(r.localTicks)},
                    {"titleKey", r.titleKey},
                    {"messageKey", r.messageKey},
                    {"title", r.title},
                    {"message", r.message},
                    {"ticker", r.ticker},
                    {"timer", e.timer}});
  }
  return json{{"reminders", list}}.dump(2) + "\n";
}

std::optional<std::vector<DesktopReminders::Entry>> DesktopReminders::DecodePlan(const std::string& text) {
  // Parsing with exceptions off gives a discarded value for broken text, which then fails the
  // object test.
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("reminders") || !doc["reminders"].is_array()) return std::nullopt;
  std::vector<Entry> plan;
  for (const json& item : doc["reminders"]) {
    // One malformed entry rejects the whole plan, so a caller gets either the complete list or
    // nullopt, never a part of it. Each field written by EncodePlan except "at" is required.
    if (!item.is_object()) return std::nullopt;
    const auto str = [&item](const char* key) -> std::optional<std::string> {
      auto it = item.find(key);
      if (it == item.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    auto ticks = str("ticks");
    auto at = ticks ? engine::TicksFromText(*ticks) : std::nullopt;
    auto id = item.find("identifier");
    auto timer = item.find("timer");
    auto titleKey = str("titleKey"), messageKey = str("messageKey"), title = str("title"), message = str("message"),
         ticker = str("ticker");
    if (!at || id == item.end() || !id->is_number_integer() || timer == item.end() || !timer->is_boolean() ||
        !titleKey || !messageKey || !title || !message || !ticker)
      return std::nullopt;
    Entry e;
    e.reminder = {id->get<int32_t>(), *at, *titleKey, *messageKey, *title, *message, *ticker};
    e.timer = timer->get<bool>();
    plan.push_back(std::move(e));
  }
  return plan;
}

void DesktopReminders::WritePlan() {
  // An empty path means the plan lives in memory only. A failed write is logged and the plan in
  // memory stays in use.
  if (options_.planPath.empty()) return;
  if (auto st = engine::WriteFileAtomic(options_.planPath, EncodePlan(plan_)); !st)
    Log::Error("reminders: cannot write the plan: " + st.error());
}

}  // namespace fw

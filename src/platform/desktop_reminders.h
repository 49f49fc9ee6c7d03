#pragma once
// Reminders on a desktop. The plan (each reminder's planned local time, keys and texts) is kept in
// a file of the data folder, replaced atomically and readable by the user alone, so it outlives
// the process. Where the desktop has a user service manager (`systemd-run --user` works; probed
// once, quietly), each reminder also becomes a transient user timer that runs `notify-send` at its
// time, even when the game is closed, and cancelling stops those units. Without one, or when a
// timer could not be made, the game itself shows a reminder that falls due while it runs.
//
// Commands run with an argument vector, never through a shell: the titles and messages are
// localized texts and cannot change the command. A command that fails is logged, never fatal.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/reminder_service.h"

namespace fw {

// Runs a command (argv[0] looked up in PATH) and waits for it; its exit status, -1 when it could
// not be started or did not exit normally.
using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;
// The real runner: posix_spawnp with standard input and output on /dev/null.
int SpawnAndWait(const std::vector<std::string>& argv);
// Whether an executable of that name is in PATH.
bool FoundInPath(const std::string& name);

class DesktopReminders final : public ReminderService {
 public:
  struct Options {
    std::string planPath;
    // Runs the desktop's commands; empty: no command is ever run (headless), reminders are only
    // planned and the due ones shown in the log.
    CommandRunner run;
    // Whether `notify-send` can be run (asked once, only when `run` is set).
    std::function<bool()> canNotify = [] { return FoundInPath("notify-send"); };
    // The notification's picture (a file path or an icon name); empty: none.
    std::string icon;
  };
  explicit DesktopReminders(Options options);

  void Schedule(const Reminder& reminder) override;
  void CancelAll() override;
  std::vector<Reminder> Planned() const override;
  void Poll(int64_t nowLocalTicks) override;

  // Whether reminders become user timers (the probe runs on the first call).
  bool UsesServiceManager();
  // The reminders the game showed itself since the last call (oldest first).
  std::vector<Reminder> TakeShown();

  // The command vectors.
  static std::vector<std::string> ProbeCommand();
  static std::vector<std::string> TimerCommand(const Reminder& r, const std::string& icon);
  static std::vector<std::string> CancelCommand();
  static std::vector<std::string> ShowCommand(const Reminder& r, const std::string& icon);
  static std::string UnitName(const Reminder& r);

  // The plan file's text and back; a text that does not parse gives nullopt.
  struct Entry {
    Reminder reminder;
    bool timer = false;  // handed to the service manager, which shows it
  };
  static std::string EncodePlan(const std::vector<Entry>& plan);
  static std::optional<std::vector<Entry>> DecodePlan(const std::string& text);

 private:
  void WritePlan();
  bool Run(const std::vector<std::string>& argv, const char* what);

  Options options_;
  std::vector<Entry> plan_;
  std::vector<Reminder> shown_;
  int serviceManager_ = -1;  // -1: not probed yet
  int notifier_ = -1;
};

}  // namespace fw

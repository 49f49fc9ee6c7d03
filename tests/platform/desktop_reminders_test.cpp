#include "platform/desktop_reminders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/log.h"
#include "base/ticks.h"
#include "base/temp_dir.h"

namespace fw {
namespace {

using Argv = std::vector<std::string>;

int64_t At(const char* iso) { return engine::ParseIsoDateTime(iso).value_or(0); }

Reminder MakeReminder(int32_t id, const char* iso, std::string title, std::string message) {
  return {id, At(iso), "S00154", "S00155", std::move(title), std::move(message), "Your Puffs are calling!"};
}

// A desktop whose commands are recorded; `answer` gives each command's exit status.
struct FakeDesktop {
  std::vector<Argv> ran;
  std::function<int(const Argv&)> answer = [](const Argv&) { return 0; };
  bool notifier = true;

  DesktopReminders Make(const std::string& plan) {
    DesktopReminders::Options o;
    o.planPath = plan;
    o.run = [this](const Argv& argv) {
      ran.push_back(argv);
      return answer(argv);
    };
    o.canNotify = [this] { return notifier; };
    o.icon = "/icons/app_icon.png";
    return DesktopReminders(o);
  }
  std::vector<std::string> Programs() const {
    std::vector<std::string> out;
    for (const Argv& a : ran) out.push_back(a.empty() ? "" : a[0]);
    return out;
  }
};

TEST(DesktopReminders, TextsStaySingleArgumentsOfTheCommand) {
  // Texts a shell would read as commands, options or several words.
  const Reminder r = MakeReminder(42, "2026-12-31T18:00:00", "--version; rm -rf ~", "$(reboot) `id` \"a b\" 'c'");
  const Argv show = DesktopReminders::ShowCommand(r, "/icons/app_icon.png");
  EXPECT_EQ(show, (Argv{"notify-send", "--app-name=Fernwick", "--icon=/icons/app_icon.png", "--", r.title, r.message}));
  const Argv timer = DesktopReminders::TimerCommand(r, "");
  EXPECT_EQ(timer, (Argv{"systemd-run", "--user", "--quiet", "--collect", "--unit=fernwick-reminder-42",
                         "--description=Fernwick reminder", "--on-calendar=2026-12-31 18:00:00",
                         "--timer-property=AccuracySec=1s", "notify-send", "--app-name=Fernwick", "--", r.title,
                         r.message}));
  EXPECT_EQ(DesktopReminders::CancelCommand(),
            (Argv{"systemctl", "--user", "--quiet", "stop", "fernwick-reminder-*.timer", "fernwick-reminder-*.service"}));
}

TEST(DesktopReminders, WithAServiceManagerRemindersBecomeTimersAndCancelStopsThem) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  FakeDesktop desktop;
  DesktopReminders service = desktop.Make(dir.File("reminders.json"));
  service.Schedule(MakeReminder(7, "2026-01-08T18:00:00", "Puffs are ripe!", "Come and pick them."));
  service.Schedule(MakeReminder(8, "2026-01-09T18:00:00", "Gold", "Collect it."));
  // The probe runs once, before the first timer.
  ASSERT_EQ(desktop.Programs(), (std::vector<std::string>{"systemd-run", "systemd-run", "systemd-run"}));
  EXPECT_EQ(desktop.ran[0], DesktopReminders::ProbeCommand());
  EXPECT_EQ(desktop.ran[2][4], "--unit=fernwick-reminder-8");

  struct stat st {};
  ASSERT_EQ(stat(dir.File("reminders.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(service.Planned().size(), 2u);

  // A timer shows its reminder itself: when it falls due the game only drops it from the plan.
  service.Poll(At("2026-01-08T18:00:00"));
  EXPECT_TRUE(service.TakeShown().empty());
  ASSERT_EQ(service.Planned().size(), 1u);
  EXPECT_EQ(service.Planned()[0].identifier, 8);

  desktop.ran.clear();
  service.CancelAll();
  EXPECT_EQ(desktop.ran, (std::vector<Argv>{DesktopReminders::CancelCommand()}));
  EXPECT_TRUE(service.Planned().empty());
  // The plan on disk is empty too: a new start reads nothing back.
  EXPECT_TRUE(desktop.Make(dir.File("reminders.json")).Planned().empty());
}

TEST(DesktopReminders, WithoutAServiceManagerTheGameShowsDueReminders) {
  engine::testing::TempDir dir;
  FakeDesktop desktop;
  desktop.answer = [](const Argv& argv) { return argv[0] == "systemd-run" ? 1 : 0; };
  DesktopReminders service = desktop.Make(dir.File("reminders.json"));
  service.Schedule(MakeReminder(1, "2026-01-08T18:00:00", "First", "one"));
  service.Schedule(MakeReminder(2, "2026-01-09T18:00:00", "Second", "two"));
  EXPECT_EQ(desktop.Programs(), (std::vector<std::string>{"systemd-run"}));  // the probe alone

  // The plan outlives the process: a new service on the same file reads it back.
  DesktopReminders again = desktop.Make(dir.File("reminders.json"));
  ASSERT_EQ(again.Planned().size(), 2u);
  EXPECT_EQ(again.Planned()[1].title, "Second");
  EXPECT_EQ(again.Planned()[1].localTicks, At("2026-01-09T18:00:00"));

  desktop.ran.clear();
  service.Poll(At("2026-01-08T17:59:59"));
  EXPECT_TRUE(desktop.ran.empty());
  service.Poll(At("2026-01-08T18:00:00"));
  ASSERT_EQ(desktop.ran.size(), 1u);
  EXPECT_EQ(desktop.ran[0], DesktopReminders::ShowCommand(MakeReminder(1, "2026-01-08T18:00:00", "First", "one"),
                                                          "/icons/app_icon.png"));
  auto shown = service.TakeShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].identifier, 1);
  // Shown once: a later poll does not show it again.
  service.Poll(At("2026-01-08T19:00:00"));
  EXPECT_EQ(desktop.ran.size(), 1u);
  EXPECT_EQ(desktop.Make(dir.File("reminders.json")).Planned().size(), 1u);
}

TEST(DesktopReminders, FailuresAreLoggedAndLoseNothing) {
  engine::testing::TempDir dir;
  FakeDesktop desktop;
  // The service manager answers the probe but refuses the timer: the game shows the reminder itself.
  desktop.answer = [](const Argv& argv) { return argv.size() > 4 && argv[4].rfind("--unit=", 0) == 0 ? 1 : 0; };
  DesktopReminders service = desktop.Make(dir.File("reminders.json"));
  engine::Log::TakeCaptured();
  service.Schedule(MakeReminder(3, "2026-01-08T18:00:00", "Title", "Message"));
  bool logged = false;
  for (const auto& line : engine::Log::TakeCaptured()) logged |= line.find("scheduling a reminder failed") != std::string::npos;
  EXPECT_TRUE(logged);
  service.Poll(At("2026-01-08T18:00:00"));
  EXPECT_EQ(service.TakeShown().size(), 1u);

  // Without notify-send nothing is handed to the desktop, and the reminder still shows in the log.
  FakeDesktop bare;
  bare.notifier = false;
  DesktopReminders plain = bare.Make(dir.File("plain.json"));
  plain.Schedule(MakeReminder(4, "2026-01-08T18:00:00", "Title", "Message"));
  plain.Poll(At("2026-01-09T00:00:00"));
  EXPECT_TRUE(bare.ran.empty());
  EXPECT_EQ(plain.TakeShown().size(), 1u);

  // A plan file that does not parse is logged and the plan starts empty.
  ASSERT_TRUE(engine::WriteFileAtomic(dir.File("broken.json"), "{\"reminders\": [ {\"identifier\": "));
  engine::Log::TakeCaptured();
  EXPECT_TRUE(bare.Make(dir.File("broken.json")).Planned().empty());
  logged = false;
  for (const auto& line : engine::Log::TakeCaptured()) logged |= line.find("cannot be read") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(DesktopReminders, PlanTextRoundTripsAndRefusesMissingMembers) {
  DesktopReminders::Entry e{MakeReminder(-5, "2027-02-03T12:00:00", "태그 \"quoted\"", "line\nbreak"), true};
  const std::string text = DesktopReminders::EncodePlan({e});
  auto back = DesktopReminders::DecodePlan(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0].reminder.title, e.reminder.title);
  EXPECT_EQ((*back)[0].reminder.message, e.reminder.message);
  EXPECT_EQ((*back)[0].reminder.identifier, -5);
  EXPECT_TRUE((*back)[0].timer);
  for (const char* bad : {"", "[]", "{\"reminders\": 3}", "{\"reminders\": [{\"identifier\": 1}]}"})
    EXPECT_FALSE(DesktopReminders::DecodePlan(bad)) << bad;
}

}  // namespace
}  // namespace fw

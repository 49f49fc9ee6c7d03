#pragma once
// Plans the game's two reminder notifications. Each start removes every reminder the game has
// scheduled and, when notifications are switched on (GameManager::_sendPush, preference "PUSH"),
// schedules the next two by the day of the week and the time of day of the trusted clock. The
// reminders live in the installed notification service (ReminderService), not here.
#include <cstdint>
#include <string>

#include "engine/behaviour.h"

namespace fw {

class LocalNotificationManager : public engine::Behaviour {
 public:
  void Start() override;

  // Schedules the next two reminders (the plan of reminder_schedule.h).
  void AskScheduleNotification();
  // One reminder `_delay` ticks from now, titled and worded by the texts of the keys `_title` and
  // `_msg` in the current language.
  void SendNotification(int64_t _delay, const std::string& _title, const std::string& _msg);
  // Cancels every scheduled reminder of the game. Needs no manager: any scene may call it.
  static void ResetNotification();
};

// While the game runs, hands the trusted clock's time to the notification service once a second,
// so a service that cannot show reminders while the game is closed shows the due ones. One object
// for the process, kept over scene changes; Ensure makes it on first use.
class ReminderWatch : public engine::Behaviour {
 public:
  static void Ensure();
  void Awake() override;
  void OnDestroy() override;
  ~ReminderWatch() override;
  void Update() override;

 private:
  float deltaTime = 0;
  static ReminderWatch* instance_;
};

}  // namespace fw

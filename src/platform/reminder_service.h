#pragma once
// The device's notification service as the game sees it: it keeps the reminders the game has
// scheduled and shows each at its time. One service is installed for the process; without one,
// scheduling and cancelling do nothing (logged).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw {

struct Reminder {
  int32_t identifier = 0;
  int64_t localTicks = 0;  // when it shows, local time
  std::string titleKey, messageKey;
  // The texts in the language of the moment it was scheduled.
  std::string title, message, ticker;
};

class ReminderService {
 public:
  virtual ~ReminderService() = default;
  virtual void Schedule(const Reminder& reminder) = 0;
  // Removes every reminder of the game that has not shown yet.
  virtual void CancelAll() = 0;
  // What is scheduled and has not shown yet, in the order it was scheduled.
  virtual std::vector<Reminder> Planned() const = 0;
  // Called while the game runs with the trusted clock's local time: a service that cannot show a
  // reminder while the game is closed shows the due ones now.
  virtual void Poll(int64_t /*nowLocalTicks*/) {}

  static void Install(std::unique_ptr<ReminderService> service);
  // nullptr when none is installed.
  static ReminderService* Installed();
};

}  // namespace fw

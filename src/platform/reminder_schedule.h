#pragma once
// The reminders' plan: which two reminders come next, chosen by the day of the week and the time of
// day of "now" (local time), and the pairs of texts they carry.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace fw {

// A reminder's title and message keys of the localization table.
struct ReminderPair {
  const char* name;
  const char* title;
  const char* message;
};

inline constexpr ReminderPair kReminderP1{"P1", "S00152", "S00153"};
inline constexpr ReminderPair kReminderR1{"R1", "S00154", "S00155"};
inline constexpr ReminderPair kReminderR2{"R2", "S00156", "S00157"};
inline constexpr ReminderPair kReminderR3{"R3", "S00158", "S00159"};
// Also the Friday-evening pair.
inline constexpr ReminderPair kReminderR4{"R4", "S00160", "S00161"};
inline constexpr ReminderPair kReminderF2{"F2", "S00162", "S00163"};
inline constexpr ReminderPair kReminderS1{"S1", "S00164", "S00165"};
inline constexpr ReminderPair kReminderS2{"S2", "S00166", "S00167"};
inline constexpr ReminderPair kReminderS3{"S3", "S00168", "S00169"};
// The ticker text of every reminder.
inline constexpr const char* kReminderTicker = "S00170";

// The weekday pair of a draw in [1, 5): 1 R1, 2 R2, 3 R3, 4 R4 (anything else: R1).
const ReminderPair& WeekdayPair(int draw);

// Day of the week of a tick count: 0 Monday ... 6 Sunday (0001-01-01 was a Monday).
int DayOfWeek(int64_t ticks);

struct PlannedSlot {
  int64_t localTicks = 0;  // the planned moment, local time
  ReminderPair pair{};
};

// The two reminders to schedule at `nowLocalTicks`, the first and then the second. `drawWeekdayPair`
// gives a random integer in [1, 5) and is called once per reminder that carries a weekday pair, the
// first reminder's draw before the second's.
std::array<PlannedSlot, 2> PlanReminders(int64_t nowLocalTicks, const std::function<int()>& drawWeekdayPair);

}  // namespace fw

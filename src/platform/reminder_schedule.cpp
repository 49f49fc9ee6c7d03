/*
 * Works out the next two reminder moments from a local tick count, using plain arithmetic and no
 * state of its own. PlanReminders splits "now" into midnight and time of day, picks a branch by
 * weekday, and builds each slot as midnight plus whole days plus noon or evening.
 */
#include "platform/reminder_schedule.h"

#include "base/ticks.h"

namespace fw {

using engine::kTicksPerDay;
using engine::kTicksPerSecond;

namespace {

constexpr int64_t kTicksPerHour = 3600 * kTicksPerSecond;
constexpr int64_t kNoon = 12 * kTicksPerHour;
constexpr int64_t kEvening = 18 * kTicksPerHour;

enum Day { kMonday = 0, kThursday = 3, kFriday = 4, kSaturday = 5, kSunday = 6 };

}  // namespace

const ReminderPair& WeekdayPair(int draw) {
  switch (draw) {
    case 2: return kReminderR2;
    case 3: return kReminderR3;
    case 4: return kReminderR4;
    default: return kReminderR1;
  }
}

int DayOfWeek(int64_t ticks) {
  int64_t days = ticks / kTicksPerDay;
  // Division rounds toward zero, so a negative part of a day is moved down by one: tick -1 gives
  // day 0, then -1, and so 6, Sunday.
  if (ticks < 0 && ticks % kTicksPerDay != 0) --days;
  return static_cast<int>(((days % 7) + 7) % 7);
}

std::array<PlannedSlot, 2> PlanReminders(int64_t nowLocalTicks, const std::function<int()>& drawWeekdayPair) {
  const int64_t timeOfDay = ((nowLocalTicks % kTicksPerDay) + kTicksPerDay) % kTicksPerDay;
  const int64_t midnight = nowLocalTicks - timeOfDay;
  // `days` days after today at the time of day `at`.
  const auto at = [midnight](int days, int64_t time) { return midnight + days * kTicksPerDay + time; };
  const auto weekday = [&drawWeekdayPair] { return WeekdayPair(drawWeekdayPair()); };
  // Strict comparisons make exactly 12:00 or 18:00 count as past, so each planned slot lies after
  // now.
  const bool beforeNoon = timeOfDay < kNoon;
  const bool beforeEvening = timeOfDay < kEvening;

  const int day = DayOfWeek(nowLocalTicks);
  if (day >= kMonday && day <= kThursday) {
    // Thursday at 19:00 gives 1, so the slots are Friday and Saturday at 18:00.
    const int first = beforeEvening ? 0 : 1;
    const ReminderPair one = weekday();
    const ReminderPair two = weekday();
    return {{{at(first, kEvening), one}, {at(first + 1, kEvening), two}}};
  }
  if (day == kFriday) {
    if (beforeEvening) return {{{at(0, kEvening), kReminderR4}, {at(1, kNoon), kReminderF2}}};
    return {{{at(1, kNoon), kReminderF2}, {at(1, kEvening), kReminderS1}}};
  }
  if (day == kSaturday) {
    if (beforeNoon) return {{{at(0, kNoon), kReminderF2}, {at(0, kEvening), kReminderS1}}};
    // Saturday at 13:00 gets today's 18:00 and Sunday's noon.
    if (beforeEvening) return {{{at(0, kEvening), kReminderS1}, {at(1, kNoon), kReminderS2}}};
    return {{{at(1, kNoon), kReminderS2}, {at(1, kEvening), kReminderS3}}};
  }
  // Sunday.
  if (beforeNoon) return {{{at(0, kNoon), kReminderS2}, {at(0, kEvening), kReminderS3}}};
  if (beforeEvening) return {{{at(0, kEvening), kReminderS3}, {at(1, kEvening), kReminderP1}}};
  // The one weekend branch that draws a weekday pair: its second slot is Tuesday evening.
  return {{{at(1, kEvening), kReminderP1}, {at(2, kEvening), weekday()}}};
}

}  // namespace fw

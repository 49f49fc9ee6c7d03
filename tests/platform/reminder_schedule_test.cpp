#include "platform/reminder_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ticks.h"

namespace fw {
namespace {

int64_t At(const char* iso) {
  auto t = engine::ParseIsoDateTime(iso);
  EXPECT_TRUE(t) << iso;
  return t.value_or(0);
}

std::string Iso(int64_t ticks) { return engine::FormatIsoDateTime(ticks); }

struct Case {
  const char* now;
  const char* firstAt;
  const char* firstPair;
  const char* secondAt;
  const char* secondPair;
  int draws;  // how many weekday pairs the plan drew
};

// Draws 2, then 3 (R2, then R3), so a weekday pair shows which draw it took.
TEST(ReminderSchedule, EveryRowOfTheWeek) {
  // 2026-01-05 is a Monday.
  const std::vector<Case> cases = {
      {"2026-01-05T09:30:00", "2026-01-05T18:00:00", "R2", "2026-01-06T18:00:00", "R3", 2},  // Monday morning
      {"2026-01-07T19:00:00", "2026-01-08T18:00:00", "R2", "2026-01-09T18:00:00", "R3", 2},  // Wednesday evening
      {"2026-01-08T19:00:00", "2026-01-09T18:00:00", "R2", "2026-01-10T18:00:00", "R3", 2},  // Thursday evening
      {"2026-01-06T18:00:00", "2026-01-07T18:00:00", "R2", "2026-01-08T18:00:00", "R3", 2},  // 18:00 exactly
      {"2026-01-06T17:59:59", "2026-01-06T18:00:00", "R2", "2026-01-07T18:00:00", "R3", 2},  // a second before
      {"2026-01-09T08:00:00", "2026-01-09T18:00:00", "R4", "2026-01-10T12:00:00", "F2", 0},  // Friday
      {"2026-01-09T18:00:00", "2026-01-10T12:00:00", "F2", "2026-01-10T18:00:00", "S1", 0},
      {"2026-01-10T11:59:59", "2026-01-10T12:00:00", "F2", "2026-01-10T18:00:00", "S1", 0},  // Saturday
      {"2026-01-10T12:00:00", "2026-01-10T18:00:00", "S1", "2026-01-11T12:00:00", "S2", 0},
      {"2026-01-10T23:00:00", "2026-01-11T12:00:00", "S2", "2026-01-11T18:00:00", "S3", 0},
      {"2026-01-11T00:00:00", "2026-01-11T12:00:00", "S2", "2026-01-11T18:00:00", "S3", 0},  // Sunday
      {"2026-01-11T12:00:00", "2026-01-11T18:00:00", "S3", "2026-01-12T18:00:00", "P1", 0},
      {"2026-01-11T18:00:00", "2026-01-12T18:00:00", "P1", "2026-01-13T18:00:00", "R2", 1},
      // The year's last Thursday: the second reminder is in the next year.
      {"2026-12-31T20:00:00", "2027-01-01T18:00:00", "R2", "2027-01-02T18:00:00", "R3", 2},
  };
  for (const Case& c : cases) {
    int draws = 0;
    const auto plan = PlanReminders(At(c.now), [&draws] { return 2 + draws++; });
    EXPECT_EQ(Iso(plan[0].localTicks), c.firstAt) << c.now;
    EXPECT_STREQ(plan[0].pair.name, c.firstPair) << c.now;
    EXPECT_EQ(Iso(plan[1].localTicks), c.secondAt) << c.now;
    EXPECT_STREQ(plan[1].pair.name, c.secondPair) << c.now;
    EXPECT_EQ(draws, c.draws) << c.now;
  }
}

TEST(ReminderSchedule, WeekdayPairsAndTheirKeys) {
  const std::vector<std::pair<int, std::string>> draws = {{1, "S00154/S00155"}, {2, "S00156/S00157"},
                                                          {3, "S00158/S00159"}, {4, "S00160/S00161"}};
  for (const auto& [draw, keys] : draws) {
    const ReminderPair& p = WeekdayPair(draw);
    EXPECT_EQ(std::string(p.title) + "/" + p.message, keys) << draw;
  }
  // Both draws are independent: the same pair may come twice.
  const auto plan = PlanReminders(At("2026-01-05T09:30:00"), [] { return 4; });
  EXPECT_STREQ(plan[0].pair.name, "R4");
  EXPECT_STREQ(plan[1].pair.name, "R4");
}

TEST(ReminderSchedule, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 0);                            // 0001-01-01, a Monday
  EXPECT_EQ(DayOfWeek(At("2026-01-01T23:59:59")), 3);    // Thursday
  EXPECT_EQ(DayOfWeek(At("2026-01-04T00:00:00")), 6);    // Sunday
  EXPECT_EQ(DayOfWeek(At("2024-02-29T12:00:00")), 3);    // a leap day, Thursday
}

}  // namespace
}  // namespace fw

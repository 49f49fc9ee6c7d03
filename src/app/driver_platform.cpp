// The driver's rows for the platform's small services: the reminder plan (`notifications`) and the
// promoted app's install check (`promo`).
#include <optional>
#include <string>
#include <vector>

#include "app/driver_table.h"
#include "base/ticks.h"
#include "platform/reminder_service.h"
#include "ui/my_cross_promotion.h"

namespace fw::app {

void AddPlatformDriverRows(DriverTable& table) {
  table.Add({"promo", "installed|missing|error",
             "how the promoted app's install check answers from now on (`error`: the check fails); kept over `restart`",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               // Without exactly one argument the mode is empty and fails the test below, so the
               // check installed earlier stays in place.
               const std::string mode = c.words.size() == 2 ? c.words[1] : "";
               if (mode != "installed" && mode != "missing" && mode != "error")
                 return error = "promo needs installed, missing or error", false;
               // `mode` is captured by value because the check is called after this command and
               // its words are gone. The string argument is ignored: the answer is the same
               // whichever app is asked about.
               My_CrossPromotion::SetInstallCheck([mode](const std::string&) -> std::optional<bool> {
                 // No value means the check itself failed, which callers can tell apart from
                 // false, the answer for `missing`.
                 if (mode == "error") return std::nullopt;
                 return mode == "installed";
               });
               return true;
             }});
  // Each planned reminder as `YYYY-MM-DDTHH:MM TITLE/MESSAGE` (keys), joined with " | ".
  table.Add(DriverExpressionForm{
      "notifications", "notifications",
      "the planned reminders: `YYYY-MM-DDTHH:MM TITLE/MESSAGE` (local time, keys), joined with \" | \"; empty: none",
      1, [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
        value.clear();
        // Without an installed service the value stays empty, just as when no reminder is planned.
        if (const ReminderService* service = ReminderService::Installed())
          for (const Reminder& r : service->Planned()) {
            if (!value.empty()) value += " | ";
            // The first 16 characters are exactly `YYYY-MM-DDTHH:MM`, so whatever follows the
            // minutes is cut off.
            value += engine::FormatIsoDateTime(r.localTicks).substr(0, 16) + " " + r.titleKey + "/" + r.messageKey;
          }
        return true;
      }});
}

}  // namespace fw::app

/*
 * Turns a gift box into the display strings of a mailbox row. Icon and contents are chosen from
 * two separate codes of the box, so one does not imply the other, and the timer uses the time the
 * caller passes in. Nothing is kept between calls.
 */
#include "ui/mailbox_texts.h"

#include "base/ticks.h"
#include "core/localization.h"

namespace fw {

namespace {
constexpr int64_t kTicksPerMinute = 60 * engine::kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
}  // namespace

std::string MailboxIcon(int iconType) {
  switch (iconType) {
    case puff::ICON_GOLD:
      return "shop_icon_gold_1";
    case puff::ICON_LEAF:
      return "shop_icon_leaf_10";
    default:
      return "icon_puff";
  }
}

std::string MailboxContent(int rewardType, int32_t rewardAmount) {
  Localization& texts = Localization::Get();
  const std::string amount = texts.Format("S00147", {std::to_string(rewardAmount)});
  switch (rewardType) {
    case puff::GOLD:
      return texts.Text("S00190") + amount;
    case puff::LEAF:
      return texts.Text("S00191") + amount;
    default:
      return "Error";
  }
}

std::string MailboxTimer(int64_t expiredAt, int64_t nowUtcTicks) {
  // Both times must be in ticks before they are subtracted, so the box's seconds are scaled and
  // added to the tick count of 1970.
  const int64_t expiry = engine::TicksFromUnixSeconds(0) + expiredAt * engine::kTicksPerSecond;
  const int64_t left = expiry - nowUtcTicks;
  // The components of a time span: whole days, then the hours and minutes within them, each
  // truncated toward zero (C++ division does that for negative spans too).
  const int64_t days = left / engine::kTicksPerDay;
  // With 7500 seconds left, days is 0, hours is 2 and minutes is 125 % 60 = 5, so the row shows 2
  // with the hour text.
  const int64_t hours = left / kTicksPerHour % 24;
  const int64_t minutes = left / kTicksPerMinute % 60;
  Localization& texts = Localization::Get();
  if (days >= 1) return std::to_string(days) + " " + texts.Text("S00192");
  if (hours >= 1) return std::to_string(hours) + " " + texts.Text("S00193");
  if (minutes >= 1) return texts.Format("S00149", {std::to_string(minutes)});
  // A negative span ends here too, since none of its three parts can reach 1.
  return "<" + texts.Format("S00149", {"1"});
}

MailboxRowTexts MailboxRow(const puff::TGiftBox& box, int64_t nowUtcTicks) {
  return {MailboxIcon(box.icontype()), Localization::Get().Text(box.localizekey()),
          MailboxContent(box.rewardtype(), box.rewardamount()), MailboxTimer(box.expiredat(), nowUtcTicks)};
}

}  // namespace fw

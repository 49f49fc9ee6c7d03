#pragma once
// What one row of the mailbox shows for a gift box: its icon, subject, contents and the time left
// until it expires. Pure functions of the box, the current time and the localization table, so the
// row view only copies them into its widgets.
#include <cstdint>
#include <string>

#include "puff.pb.h"

namespace fw {

struct MailboxRowTexts {
  std::string icon;     // sprite name
  std::string subject;  // the localized text of the box's localizeKey
  std::string content;  // "Gold: 500"
  std::string timer;    // "2 day(s)", "5 hour(s)", "12 min", "<1 min"
};

// "shop_icon_gold_1" for gold, "shop_icon_leaf_10" for leaves, "icon_puff" for anything else.
std::string MailboxIcon(int iconType);
// The reward's kind ("S00190" gold, "S00191" leaves) followed by "S00147" filled with the amount;
// "Error" for a kind the game does not know.
std::string MailboxContent(int rewardType, int32_t rewardAmount);
// The time from `nowUtcTicks` to `expiredAt` (whole seconds since 1970-01-01 00:00 UTC) as the
// largest whole unit: days ("S00192"), else hours ("S00193"), else minutes ("S00149"); under a
// minute, and for a box that has expired, "<" and one minute. Each unit is truncated toward zero.
std::string MailboxTimer(int64_t expiredAt, int64_t nowUtcTicks);

MailboxRowTexts MailboxRow(const puff::TGiftBox& box, int64_t nowUtcTicks);

}  // namespace fw

/*
 * Turns one ranking entry into display texts and puts them on a row's widgets. LookOfRankRow does
 * the formatting without touching a widget, Show copies the result to whichever widgets are set,
 * and GetField reads the values back from those widgets. The row's own baseInfo is not filled by
 * Show, so the playerID field reports whatever was stored there separately.
 */
#include "ui/cell_one_rank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/localization.h"
#include "engine/ui/ui_text_layout.h"

namespace fw {

namespace {

std::string Hex(engine::Color c) {
  // Clamping keeps each channel within two hex digits, so the six digits and the terminator fit
  // the buffer. A channel of 0.5 becomes 127.5, rounds to 128 and prints as 80.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

}  // namespace

std::string RankNickname(const puff::TRanking& row) {
  if (!row.nickname().empty()) return row.nickname();
  char buf[32];
  // Player id 5 gives 790, padded to "0790"; id 64 gives 10112, which keeps all five digits
  // because the width is only a minimum.
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(row.playerid() * 158));
  return std::string("Fernfarmer_a") + buf;
}

// The total must not be zero, which LookOfRankRow checks before it calls. Place 12345 of 50000 is
// a share of 24.69, so 246.9 tenths round to 247 and the text is "24.7%".
std::string RankShare(int32_t rank, int64_t total) {
  // The share as a single-precision number, shown with one decimal, halves rounded away from zero.
  const float share = static_cast<float>(rank) / static_cast<float>(total) * 100.f;
  // Rounding happens here and not in the format call, which commonly rounds exact ties to even: a
  // share of exactly 12.25 would print as 12.2 there, but gives 12.3 this way.
  const double tenths = std::round(static_cast<double>(share) * 10.0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f%%", tenths / 10.0);
  return buf;
}

RankRowLook LookOfRankRow(const puff::TRanking& row, bool byDistance, int64_t total, int64_t myId) {
  RankRowLook look;
  look.nickname = RankNickname(row);
  look.mine = row.playerid() == myId;
  // Past place 9999 the place reads as a share of the ranking; before the first reply of the
  // whole ranking there is no total to share by, and the place stays a number.
  look.rank = row.rank() > 9999 && total > 0 ? RankShare(row.rank(), total) : std::to_string(row.rank());
  look.value = byDistance ? std::to_string(row.highestdistance()) + "m"
                          : Localization::Get().Format("S00147", {std::to_string(row.totalmadepuff())});
  look.badge = row.rank() >= 1 && row.rank() <= 3 ? row.rank() : 0;
  return look;
}

void Cell_One_Rank::Show(const RankRowLook& look, engine::Color back, engine::Color badge) {
  mine_ = look.mine;
  if (label_nickname) {
    label_nickname->supportEncoding = false;
    label_nickname->text = engine::UIPlainText(look.nickname);
  }
  if (label_rank) label_rank->text = look.rank;
  if (label_playTime) label_playTime->text = look.value;
  if (sprite_back) sprite_back->color = back;
  if (sprite_rank) sprite_rank->color = badge;
}

// False means either an unknown name or a widget that is not set, and `out` is then left as it
// was.
bool Cell_One_Rank::GetField(const std::string& name, std::string& out) const {
  const engine::UILabel* label = name == "nickname" ? label_nickname
                                 : name == "rank"   ? label_rank
                                 : name == "value"  ? label_playTime
                                                    : nullptr;
  if (label) {
    out = label->text;
    return true;
  }
  if (name == "back" && sprite_back) return out = Hex(sprite_back->color), true;
  if (name == "badge" && sprite_rank) return out = Hex(sprite_rank->color), true;
  if (name == "playerID") return out = std::to_string(baseInfo.playerid()), true;
  if (name == "mine") return out = mine_ ? "true" : "false", true;
  return false;
}

}  // namespace fw

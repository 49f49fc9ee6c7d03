#pragma once
// One row of the ranking window: the rank badge and its number, the nickname, and the row's value
// (best distance or Puffs made), over a background that marks the player's own row.
//
// Nicknames are other players' input: a row shows one as plain text, with no markup and every
// control character drawn as U+FFFD, so a name never changes how the ranking is drawn.
#include <cstdint>
#include <string>

#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "puff.pb.h"

namespace fw {

class Popup_Rank;

// What a row shows for one ranking entry.
struct RankRowLook {
  std::string nickname;
  std::string rank;
  std::string value;
  bool mine = false;
  int badge = 0;  // 1, 2, 3 for the first three places, else 0
};

// The row of `row` in the adventure order (`byDistance`) or the Puffs-made order, where `total` is
// the number of entries of that order's whole ranking and `myId` the player's server id.
RankRowLook LookOfRankRow(const puff::TRanking& row, bool byDistance, int64_t total, int64_t myId);
// The nickname a row shows: the nickname, or "Fernfarmer_a" and the player id x 158 in at least
// four digits when there is none.
std::string RankNickname(const puff::TRanking& row);
// The place as a share of the ranking, "{0:0.0}%": one decimal, halves away from zero.
std::string RankShare(int32_t rank, int64_t total);

class Cell_One_Rank : public engine::Behaviour {
 public:
  Popup_Rank* parent = nullptr;
  puff::TRanking baseInfo;
  engine::UISprite* sprite_rank = nullptr;
  engine::UISprite* sprite_back = nullptr;
  engine::UILabel* label_rank = nullptr;
  engine::UILabel* label_nickname = nullptr;
  engine::UILabel* label_playTime = nullptr;
  engine::UILabel* label_totalMade = nullptr;
  engine::UILabel* label_currentWave = nullptr;

  // Fills the row's widgets.
  void Show(const RankRowLook& look, engine::Color back, engine::Color badge);

  // For the driver: `nickname`, `rank`, `value` (the labels' texts), `back` and `badge` (their
  // tints as RRGGBB), `playerID`, `mine`.
  bool GetField(const std::string& name, std::string& out) const override;

 private:
  bool mine_ = false;
};

}  // namespace fw

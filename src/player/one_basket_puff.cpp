/*
 * Builds a basket Puff from a level and a state, and turns it back into the three texts of a
 * basket entry. Its times combine the level's design row with the manager's current shop levels,
 * so the design tables and the player must be loaded before a Puff is made.
 */
#include "player/one_basket_puff.h"

#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/game_manager.h"
#include "player/player_state.h"

namespace fw {

const char* StateName(STATE s) {
  switch (s) {
    case STATE::WORKING: return "WORKING";
    case STATE::RECOVER: return "RECOVER";
    case STATE::NONE: break;
  }
  return "NONE";
}

STATE StateFromName(const std::string& name) {
  if (name == "WORKING") return STATE::WORKING;
  if (name == "RECOVER") return STATE::RECOVER;
  return STATE::NONE;
}

void OneBasketPuff::MakeBasketPuff(int32_t index, const std::string& s, bool onlyInfo) {
  MakeBasketPuff(index, StateFromName(s), onlyInfo);
}

// The order matters: MakeVisual can read the new char_value but still sees the old baseInfo, and
// GetPoopTime needs the new baseInfo. The rest time is not touched, so callers set it separately.
void OneBasketPuff::MakeBasketPuff(int32_t index, STATE s, bool onlyInfo) {
  char_value = index;
  if (!onlyInfo) MakeVisual();
  baseInfo.Set(FindPuffInfo(GameManager::Get().puffInfo, index));
  state = s;
  deltaPoopTime = GetPoopTime(true);
}

std::string FormatRestTime(float seconds) {
  if (std::isnan(seconds)) return "NaN";
  if (std::isinf(seconds)) return seconds > 0 ? "Infinity" : "-Infinity";
  // Also catches negative zero, which %G would print as "-0".
  if (seconds == 0) return "0";
  char buf[32];
  // 12.5 gives "12.5" and 100000000 gives "1E+08".
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(seconds));
  return buf;
}

OneBasketPuff::PuffData OneBasketPuff::GetPuffData() const {
  return {std::to_string(char_value), StateName(state), FormatRestTime(deltaRecoverTime)};
}

float OneBasketPuff::GetPoopTime(bool isIngame) const {
  if (!isIngame) return 0;
  const GameManager& gm = GameManager::Get();
  const float v = gm.ShopValue(Constants::ShopKey::POOP_SPEED, gm.tplayer.poopspeed).value_or(0.f);
  // The shop value is the fraction taken off: IN_TIME 10 with 0.2 gives 8. Without a shop row v is
  // 0 and the time stays whole.
  return baseInfo.IN_TIME - baseInfo.IN_TIME * v;
}

float OneBasketPuff::GetPoopOffTime() const {
  const GameManager& gm = GameManager::Get();
  const float w = gm.ShopValue(Constants::ShopKey::POOP_OFF_TIME, gm.tplayer.poopofftime).value_or(0.f);
  // An OUT_TIME of 30 with a shop value of 2 gives 150.
  return baseInfo.OUT_TIME + w * 60.f;
}

}  // namespace fw

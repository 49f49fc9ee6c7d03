#pragma once
// The record of one basket Puff: its level, state and remaining rest. The basket board shares these
// records with the player state; the creature on the board adds its picture and behaviour.
#include <cstdint>
#include <memory>
#include <string>

#include "core/design_tables.h"

namespace fw {

enum class STATE : int32_t { NONE = 0, WORKING = 1, RECOVER = 2 };

const char* StateName(STATE s);
// "WORKING" and "RECOVER" (exact, case-sensitive) give those states; any other text NONE.
STATE StateFromName(const std::string& name);

class OneBasketPuff {
 public:
  virtual ~OneBasketPuff() = default;

  Puff_info baseInfo;
  STATE state = STATE::NONE;
  int32_t char_value = 0;
  float deltaRecoverTime = 60;
  float deltaPoopTime = 60;

  void MakeBasketPuff(int32_t index, const std::string& state, bool onlyInfo);
  void MakeBasketPuff(int32_t index, STATE state, bool onlyInfo);

  struct PuffData {
    std::string level, state, recoverTime;
  };
  PuffData GetPuffData() const;
  void SetDeltaRecoverTime(float time) { deltaRecoverTime = time; }
  float GetDeltaRecoverTimr() const { return deltaRecoverTime; }
  int64_t GetPoopGold() const { return baseInfo.IN_COIN; }
  float GetPoopTime(bool isIngame) const;
  float GetPoopOffTime() const;
  const std::string& ID() const { return baseInfo.ID; }

 protected:
  // The board creature sets its picture and collider here; a data-only record has none.
  virtual void MakeVisual() {}
};

using BasketPuffPtr = std::shared_ptr<OneBasketPuff>;

// Writes a rest time as the basket text does: general form, at most 7 significant digits.
std::string FormatRestTime(float seconds);

}  // namespace fw

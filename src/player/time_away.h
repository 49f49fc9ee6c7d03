#pragma once
// What an absence from the game produced, credited when the game regains the focus: Puffs grown on
// the tree and gold dropped by the basket's working Puffs, each for at most its own away window,
// while resting Puffs rest. A plain function of the time away, the design values at the player's
// levels and the basket's records; the scene applies what it returns.
#include <cstdint>
#include <vector>

#include "player/one_basket_puff.h"

namespace fw {

// The design values at the player's levels.
struct AwayRates {
  float makeTime = 0;  // seconds a Puff takes to grow on the tree ("MAKEPUFF")
  int32_t treeCap = 0;  // Puffs the tree holds ("TREELEVEL", cut to an integer)
};

// One basket Puff as the credit sees it: its record's state and rest, and what its row yields.
struct AwayPuff {
  STATE state = STATE::NONE;
  float rest = 0;        // seconds of rest left (deltaRecoverTime)
  float offTime = 0;     // seconds it goes on producing while the game is away (GetPoopOffTime)
  float dropTime = 0;    // seconds between two drops (GetPoopTime)
  int64_t dropGold = 0;  // gold per drop (IN_COIN)
};

// The basket's records as the credit sees them, in list order (empty places left out).
std::vector<AwayPuff> AwayPuffsOf(const std::vector<BasketPuffPtr>& basket);

struct AwayCredit {
  // Absences under 40 seconds credit nothing and change nothing.
  bool credited = false;
  // The time away as the credit counts it (a float).
  float away = 0;
  // Puffs grown for the tree: by time, at most the tree's free places (below 0 when the tree holds
  // more than its capacity).
  int32_t treePuffs = 0;
  int64_t gold = 0;
  // The Puffs after the absence: rested ones working, resting ones with less rest left.
  std::vector<AwayPuff> basket;
};

// The credit of `away` seconds for a tree holding `treePuffCount` Puffs and the given basket.
AwayCredit CreditTimeAway(double away, const AwayRates& rates, int32_t treePuffCount, std::vector<AwayPuff> basket);

}  // namespace fw

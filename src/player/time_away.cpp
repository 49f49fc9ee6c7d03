#include "player/time_away.h"

#include <algorithm>

namespace fw {

namespace {
// Absences shorter than this credit nothing.
constexpr float kLeastCreditedSeconds = 40;
constexpr double kInt32Max = 2147483647.0;
}  // namespace

std::vector<AwayPuff> AwayPuffsOf(const std::vector<BasketPuffPtr>& basket) {
  std::vector<AwayPuff> out;
  for (const auto& puff : basket) {
    if (!puff) continue;
    out.push_back({puff->state, puff->deltaRecoverTime, puff->GetPoopOffTime(), puff->GetPoopTime(true),
                   puff->GetPoopGold()});
  }
  return out;
}

AwayCredit CreditTimeAway(double away, const AwayRates& rates, int32_t treePuffCount, std::vector<AwayPuff> basket) {
  AwayCredit credit;
  credit.away = static_cast<float>(away);
  credit.basket = std::move(basket);
  if (credit.away < kLeastCreditedSeconds) return credit;
  credit.credited = true;

  if (credit.away > rates.makeTime) {
    const double made = static_cast<double>(credit.away) / rates.makeTime;
    const int64_t byTime = made >= kInt32Max ? 2147483647 : static_cast<int64_t>(made);
    credit.treePuffs = static_cast<int32_t>(std::min<int64_t>(byTime, rates.treeCap - treePuffCount));
  }

  for (AwayPuff& puff : credit.basket) {
    if (puff.state == STATE::RECOVER) {
      // Rested before the return: it works from now on, but earned nothing for this absence.
      if (puff.rest < away) puff.state = STATE::WORKING;
      else puff.rest -= credit.away;
    } else if (puff.state == STATE::WORKING) {
      const float window = static_cast<float>(std::min(static_cast<double>(puff.offTime), away));
      if (window < 1) break;  // this Puff and all after it add nothing
      if (puff.dropTime <= 0) continue;  // a broken row: no drops rather than a division by zero
      const double drops = static_cast<double>(window) / puff.dropTime;
      credit.gold += puff.dropGold * static_cast<int32_t>(std::min(drops, kInt32Max));
    }
  }
  return credit;
}

}  // namespace fw

/*
 * Turns the stored purchase ticks of both boosts into seconds left through one shared formula.
 */
#include "tree/nutrient.h"

#include "base/ticks.h"
#include "core/game_manager.h"
#include "engine/world.h"

namespace fw::nutrient {

double TimeLeft(const std::string& stored, int64_t nowTicks) {
  auto start = engine::TicksFromText(stored);
  if (!start) return -kDurationSeconds;
  // Bought 590 s ago, this gives -590 + 600 = 10 s; at 610 s it gives -10.
  return static_cast<double>(*start - nowTicks) / static_cast<double>(engine::kTicksPerSecond) + kDurationSeconds;
}

double SingleLeft() {
  return TimeLeft(GameManager::Get().lastNutrientTime, engine::World::Get().clock().NowTicks());
}

double FourfoldLeft() {
  return TimeLeft(GameManager::Get().lastNutrientX4Time, engine::World::Get().clock().NowTicks());
}

}  // namespace fw::nutrient

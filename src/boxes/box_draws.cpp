/*
 * Turns random draws into Puff levels and puts the resulting Puffs wherever the basket currently
 * lives. Each box kind maps r through a threshold table read by Pick, with LevelOf choosing the
 * mapping. The two delivery functions ask CurrentBasket whether the basket scene is active: if so
 * the records go on its board, otherwise into the player's BasketPuff list. Both set the level's
 * book flag, but only PlaceHeldPuffs raises the made-Puff count and saves the game.
 */
#include "boxes/box_draws.h"

#include <memory>

#include "base/log.h"
#include "basket/scene_basket.h"
#include "core/game_manager.h"
#include "engine/random.h"
#include "engine/world.h"
#include "player/player_state.h"
#include "tree/scene_tree.h"

namespace fw {

using engine::Log;

namespace {

// InfoOf indexes this table by the enum's value, so the rows must stay in BoxKind order.
constexpr BoxKindInfo kKinds[] = {
    {BoxKind::Paper, 3, 1, "PAID_PAPERBOX", "Box_Paper", 2, 4},
    {BoxKind::Fabric, 10, 3, "PAID_FEBRICBOX", "Box_Fabric", 4, 8},
    {BoxKind::Wooden, 35, 5, "PAID_WOODENBOX", "Box_Wooden", 8, 14},
    {BoxKind::Magic, 90, 5, "PAID_MAGICBOX", "Box_Magic", 15, 21},
};

// A threshold table: the first row whose bound r is below gives the level; else `otherwise`.
struct Step {
  int32_t below, level;
};
// Bounds must ascend, since the first match wins. A bound itself belongs to the next row: with
// {{20, 4}, {55, 3}}, r = 19 gives 4, r = 20 gives 3 and r = 55 falls to `otherwise`.
template <size_t N>
int32_t Pick(const Step (&steps)[N], int32_t otherwise, int32_t r) {
  for (const Step& s : steps)
    if (r < s.below) return s.level;
  return otherwise;
}

// High levels take the low draws: r of 1 or 2 gives 14, while 90 to 100 passes every row and gets
// the 8 that WoodenLevel supplies. MagicLevel reads this table too, so a change here shifts both
// boxes.
constexpr Step kWoodenBounds[] = {{3, 14}, {8, 13}, {15, 12}, {30, 11}, {50, 10}, {90, 9}};

Scene_Basket* CurrentBasket() {
  return engine::World::Get().activeSceneName() == "Scene_Basket" ? Scene_Basket::Get() : nullptr;
}

void SetBookFlag(PlayerState& p, int32_t level) {
  if (level >= 0 && static_cast<size_t>(level) < p.myBookInfo.size()) p.myBookInfo[level] = true;
  else Log::Error("Box : level " + std::to_string(level) + " has no book entry");
}

}  // namespace

const BoxKindInfo& InfoOf(BoxKind kind) { return kKinds[static_cast<int>(kind)]; }

int32_t PaperPuffLevel(int32_t r) {
  constexpr Step steps[] = {{20, 4}, {55, 3}};
  return Pick(steps, 2, r);
}

int32_t FabricLevel(int32_t r) {
  constexpr Step steps[] = {{10, 8}, {25, 7}, {45, 6}, {90, 5}};
  return Pick(steps, 4, r);
}

int32_t WoodenLevel(int32_t r) { return Pick(kWoodenBounds, 8, r); }

int32_t MagicLevel(int32_t r) {
  // The wooden box's bounds, seven levels higher.
  return Pick(kWoodenBounds, 8, r) + 7;
}

int32_t LevelOf(BoxKind kind, int32_t r) {
  switch (kind) {
    case BoxKind::Paper: return PaperPuffLevel(r);
    case BoxKind::Fabric: return FabricLevel(r);
    case BoxKind::Wooden: return WoodenLevel(r);
    case BoxKind::Magic: return MagicLevel(r);
  }
  return PaperPuffLevel(r);
}

int32_t DrawBoxR() { return engine::Random::Game().Range(1, 101); }

int64_t DrawPaperGold() { return engine::Random::Game().Range(1000, 3001); }

void DeliverBoxPuff(int32_t level) {
  PlayerState& p = GameManager::Get().tplayer;
  auto record = std::make_shared<OneBasketPuff>();
  record->MakeBasketPuff(level, STATE::WORKING, true);
  if (Scene_Basket* basket = CurrentBasket()) basket->AddBasketPuff(*record);
  else p.BasketPuff.push_back(std::move(record));
  SetBookFlag(p, level);
}

void PlaceHeldPuffs(const std::vector<int32_t>& levels, bool sceneEnding) {
  if (levels.empty()) return;
  PlayerState& p = GameManager::Get().tplayer;
  Scene_Basket* basket = CurrentBasket();
  if (basket && sceneEnding) {
    // The board is going away: its creatures become the list first, then the held Puffs join it,
    // so nothing is spawned into a scene that is being torn down.
    basket->SavePuffData();
    // A null basket sends the records below to the list and skips the second SavePuffData.
    basket = nullptr;
  }
  for (int32_t level : levels) {
    auto record = std::make_shared<OneBasketPuff>();
    record->MakeBasketPuff(level, STATE::WORKING, true);
    if (basket) basket->AddBasketPuff(*record);
    else p.BasketPuff.push_back(std::move(record));
    SetBookFlag(p, level);
    p.totalmadepuff += 1;
  }
  if (basket) basket->SavePuffData();
  p.SaveGameInfo();
}

void AddToTreeBasketCounter(int32_t n) {
  if (engine::World::Get().activeSceneName() != "Scene_Tree") return;
  if (Scene_Tree* tree = Scene_Tree::Get()) tree->current_puff += n;
}

}  // namespace fw

#include "app/driver_game.h"

#include <string>

#include "app/driver_widgets.h"
#include "basket/board_puff.h"
#include "basket/scene_basket.h"
#include "core/design_tables.h"
#include "engine/audio.h"
#include "tree/cell_puff.h"
#include "tree/puff_tree_mrg.h"
#include "tree/scene_tree.h"

namespace fw::app {

namespace {

PuffTreeMrg* TreeManager(std::string& error) {
  Scene_Tree* tree = Scene_Tree::Get();
  if (!tree || !tree->puffTreeMrg) {
    error = "the tree scene is not running";
    return nullptr;
  }
  return tree->puffTreeMrg;
}

Scene_Basket* Basket(std::string& error) {
  Scene_Basket* basket = Scene_Basket::Get();
  if (!basket) error = "the basket scene is not running";
  return basket;
}

template <class F>
bool BoardList(std::string& value, std::string& error, F&& text) {
  Scene_Basket* basket = Basket(error);
  if (!basket) return false;
  value.clear();
  for (BoardPuff* c : basket->Creatures()) value += (value.empty() ? "" : ",") + text(*c);
  return true;
}

}  // namespace

void RegisterGameDriverHooks() {
  // The K-th creature of the basket board, in list order.
  RegisterDriverTarget("board", [](const std::string& arg) -> engine::GameObject* {
    std::string error;
    Scene_Basket* basket = Basket(error);
    auto k = ParseInt32(arg);
    if (!basket || !k || *k < 0) return nullptr;
    const auto creatures = basket->Creatures();
    if (static_cast<size_t>(*k) >= creatures.size()) return nullptr;
    return &creatures[static_cast<size_t>(*k)]->gameObject();
  });
  // The levels and the states of the board's creatures, in list order.
  RegisterDriverExpression("board", [](std::string& value, std::string& error) {
    return BoardList(value, error, [](const BoardPuff& c) { return std::to_string(c.level()); });
  });
  RegisterDriverExpression("board.states", [](std::string& value, std::string& error) {
    return BoardList(value, error, [](const BoardPuff& c) { return std::string(StateName(c.state())); });
  });
  // The sound effects and music started since the last `sounds`, oldest first.
  RegisterDriverExpression("sounds", [](std::string& value, std::string&) {
    value.clear();
    for (const std::string& id : engine::Audio::Get().TakePlayed()) value += (value.empty() ? "" : ",") + id;
    return true;
  });
  // The K-th cell of the tree, in filling order.
  RegisterDriverTarget("cell", [](const std::string& arg) -> engine::GameObject* {
    std::string error;
    PuffTreeMrg* manager = TreeManager(error);
    auto k = ParseInt32(arg);
    if (!manager || !k || *k < 0 || static_cast<size_t>(*k) >= manager->cellPuffs.size()) return nullptr;
    Cell_PUFF* cell = manager->cellPuffs[static_cast<size_t>(*k)];
    return cell ? &cell->gameObject() : nullptr;
  });
  // The levels of the Puffs the tree shows, cell by cell ("-" for an empty cell).
  RegisterDriverExpression("tree", [](std::string& value, std::string& error) {
    PuffTreeMrg* manager = TreeManager(error);
    if (!manager) return false;
    value.clear();
    for (size_t i = 0; i < manager->cellPuffs.size(); ++i) {
      const Cell_PUFF* cell = manager->cellPuffs[i];
      if (i) value += ',';
      value += cell && cell->holdsPuff() ? std::to_string(cell->puff_level) : "-";
    }
    return true;
  });
}

}  // namespace fw::app

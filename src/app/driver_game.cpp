#include "app/driver_game.h"

#include <string>

#include "app/driver_widgets.h"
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

}  // namespace

void RegisterGameDriverHooks() {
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

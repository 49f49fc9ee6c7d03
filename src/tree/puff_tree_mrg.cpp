/*
 * Fills the tree's cells after the scene opens and whenever a new Puff is due. CheckPuffGrowUp
 * first restores the saved count and then adds those grown elsewhere, all through AddPuff. AddPuff
 * takes the first free cell or, finding none, marks the scene's tree as full.
 */
#include "tree/puff_tree_mrg.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "core/game_manager.h"
#include "player/player_state.h"
#include "tree/cell_puff.h"
#include "tree/scene_tree.h"

namespace fw {

using engine::Log;

void PuffTreeMrg::Start() { StartCoroutine(GrowAfterStart()); }

engine::Routine PuffTreeMrg::GrowAfterStart() {
  // The wait lets Scene_Tree::Start set puff_amount and otherscenemade first; with puff_amount
  // still 0 no cell would count as free.
  co_await engine::WaitForSeconds{0.5};
  CheckPuffGrowUp();
}

void PuffTreeMrg::AddPuff(bool isAdd) {
  const int32_t index = GetEmptyIndex();
  if (index < 0) {
    if (Scene_Tree* scene = Scene_Tree::Get()) scene->isFullTree = true;
    return;
  }
  // Restored Puffs are already in the count, so only new ones raise it, and only once a cell is
  // found.
  if (isAdd) GameManager::Get().tplayer.treePuffCount += 1;
  cellPuffs[static_cast<size_t>(index)]->MakePuff(isAdd);
}

int32_t PuffTreeMrg::GetEmptyIndex() const {
  const Scene_Tree* scene = Scene_Tree::Get();
  const int32_t amount = scene ? scene->puff_amount : 0;
  const int32_t n = std::min<int32_t>(amount, static_cast<int32_t>(cellPuffs.size()));
  for (int32_t i = 0; i < n; ++i) {
    const Cell_PUFF* cell = cellPuffs[static_cast<size_t>(i)];
    if (cell && !cell->holdsPuff()) return i;
  }
  return -1;
}

void PuffTreeMrg::CheckPuffGrowUp() {
  PlayerState& p = GameManager::Get().tplayer;
  Log::Info("LeftPuff :" + std::to_string(p.treePuffCount));
  const int32_t waiting = p.treePuffCount;
  for (int32_t i = 0; i < waiting; ++i) AddPuff(false);
  const int32_t made = Scene_Tree::Get() ? Scene_Tree::Get()->otherscenemade : 0;
  Log::Info("OtherSceneMade :" + std::to_string(made));
  for (int32_t i = 0; i < made; ++i) AddPuff(true);
}

// Level 1 shows branch 0 alone and level 2 branch 1 alone; level 5 shows branches 2, 3 and 4.
bool PuffTreeMrg::BranchShown(int k, int32_t level) {
  if (k == 0) return level == 1;
  if (k == 1) return level == 2;
  if (k == 2 || k == 3) return level > 2;
  return level > k;
}

void PuffTreeMrg::CheckTreeBranch(int32_t level) {
  Log::Info("Branch Level : " + std::to_string(level));
  for (size_t k = 0; k < branch.size(); ++k)
    if (branch[k]) branch[k]->SetActive(BranchShown(static_cast<int>(k), level));
}

}  // namespace fw

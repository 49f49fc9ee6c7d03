#pragma once
// The Puffs on the tree: which cells show a Puff, growing new ones into the first free cell, and
// the branches shown for the tree's level. The tree keeps only the number of grown Puffs
// (PlayerState.treePuffCount); the cells show that many.
#include <cstdint>
#include <vector>

#include "engine/behaviour.h"
#include "engine/routine.h"

namespace fw {

class Cell_PUFF;

class PuffTreeMrg : public engine::Behaviour {
 public:
  static constexpr int kBranchCount = 11;

  std::vector<engine::GameObject*> branch;
  std::vector<Cell_PUFF*> cellPuffs;

  void Start() override;

  void AddPuff(bool isAdd);
  int32_t GetEmptyIndex() const;
  void CheckPuffGrowUp();
  void CheckTreeBranch(int32_t level);

  // Whether branch k shows at a tree level.
  static bool BranchShown(int k, int32_t level);

 private:
  engine::Routine GrowAfterStart();
};

}  // namespace fw

#pragma once
// One place on the tree where a Puff hangs. The tree manager asks an empty cell to grow a Puff; a
// tap picks it, and the Puff flies into the tree's basket, or bounces off it when the basket is
// full. A cell may instead grow the seasonal event item, which pays one leaf.
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

class Scene_Tree;

// What a reward marker shows (the numbers of the protocol's item types).
enum class ITEM_TYPE : int32_t { NONE = 0, GOLD = 1, LEAF = 2 };

class Cell_PUFF : public engine::Behaviour {
 public:
  static constexpr int32_t kEventItemLevel = 99;

  engine::UISprite* sprite_puff = nullptr;
  int32_t puff_level = 1;
  bool alreadyClicked = false;

  FW_FIELDS(puff_level, alreadyClicked)

  void Awake() override;
  void MakePuff(bool isAdd);
  void ClickPuff();
  void MakeRewards(ITEM_TYPE rewardType, int64_t number, engine::GameObject* target);
  engine::Routine MakeReward(ITEM_TYPE rewardType, int64_t amount, engine::Ref<engine::GameObject> target);

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnCollisionEnter2D(engine::Collider2D& other) override;

  // Whether the cell shows a Puff (or the event item).
  bool holdsPuff() const;

 private:
  void FlyToBasket(Scene_Tree& scene, bool goal);
  // The delayed change of the picture after a growth; dropped when the Puff is picked first.
  engine::TweenId pendingSprite_ = 0;
};

}  // namespace fw

#pragma once
// The basket scene, the merge board: the harvested Puffs wander and drop gold, two of a level
// merge into the next, the auto-merge item merges pairs by itself, and one Puff can be sent on an
// adventure. The board's creatures share their records with the player's basket list.
#include <cstdint>
#include <vector>

#include "basket/board_puff.h"
#include "engine/field_reflection.h"
#include "engine/routine.h"
#include "engine/ui/ui_label.h"
#include "player/scene_play.h"

namespace fw {

class Item_AutoMerge;

// Marks the panel of the adventure choice.
class Popup_Adventure_Select : public engine::Behaviour {};

class Scene_Basket : public Scene_Play {
 public:
  static Scene_Basket* singleton;
  static Scene_Basket* Get() { return singleton; }

  engine::GameObject* obj_anchor = nullptr;
  std::vector<engine::Ref<BoardPuff>> listPuff;
  Popup_Adventure_Select* popupAdventure = nullptr;
  Item_AutoMerge* autoMerge = nullptr;
  engine::UILabel* label_puff_capacity = nullptr;
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  bool isUpgrade = false;
  int32_t puff_amount = 0;
  // Hidden templates; new objects come from the same builders (basket_objects.h).
  engine::GameObject* obj_OnePuff = nullptr;
  engine::GameObject* Fx_merge = nullptr;
  engine::GameObject* obj_recoverTime = nullptr;
  engine::GameObject* obj_tutorial = nullptr;
  engine::GameObject* obj_getNewPuff = nullptr;
  engine::GameObject* obj_madePuff = nullptr;
  engine::UILabel* label_madePuff = nullptr;
  engine::GameObject* obj_sunshine1 = nullptr;
  engine::GameObject* obj_sunshine2 = nullptr;
  engine::GameObject* obj_sunshine3 = nullptr;
  float deltaTime = 5;
  float deltaMadePuff = 1;
  std::vector<engine::Ref<BoardPuff>> listCandidate;
  bool isMerging = false;
  bool isOpenedRank = false;

  FW_FIELDS_AND(Scene_Base, isUpgrade, puff_amount, deltaTime, deltaMadePuff, listCandidate, isMerging, isOpenedRank)

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  ~Scene_Basket() override;

  BoardPuff* AddBasketPuff(const OneBasketPuff& record);
  void RemovePuff(BoardPuff* puff);
  void SavePuffData();
  void SortPuffList();
  BoardPuff* PopPuffFromList(int32_t index);
  void AutoMerge();
  float GetCreatePuffTime() const;
  void CheckPlayOtherSceneTime();
  void ShowPopupAdventureSelect();
  void ClosePopupAdventureSelect();
  void SelectedAdventurePuff(BoardPuff* puff);
  void GotoTreeScene();
  void ShowLeaderBoard();
  void ActionSunShine(engine::GameObject& obj, float time);
  void Tutorial_Merge();

  // The creatures still on the board, in list order.
  std::vector<BoardPuff*> Creatures() const;

 private:
  BoardPuff& Spawn(const OneBasketPuff& record);
  engine::Routine Prepare();
  engine::Routine AutoMergePass();
  engine::Routine SunshineLoop();
  // The overlays that had their first fade.
  std::vector<engine::Ref<engine::GameObject>> sunTweened_;
};

// Builds the basket scene's objects.
void BuildSceneBasket(engine::World& world);

}  // namespace fw

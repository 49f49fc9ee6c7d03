#pragma once
// The tree scene, the game's home screen: Puffs grow on the tree on their timer and for the time
// spent in other scenes, a tap harvests one into the basket, and the scene shows the currencies,
// how full the basket is, the running nutrient boost and the buttons to the other screens.
#include <cstdint>

#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "player/scene_play.h"

namespace fw {

class PuffTreeMrg;
class GameCenterAPI;

class Scene_Tree : public Scene_Play {
 public:
  static Scene_Tree* singleton;
  static Scene_Tree* Get() { return singleton; }

  PuffTreeMrg* puffTreeMrg = nullptr;
  engine::GameObject* obj_anchor = nullptr;
  engine::GameObject* obj_basket = nullptr;
  engine::GameObject* obj_onePuff = nullptr;
  engine::GameObject* obj_leaf = nullptr;
  engine::GameObject* obj_gold = nullptr;
  engine::UILabel* label_puff_capacity = nullptr;
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  engine::GameObject* obj_getNewPuff = nullptr;
  engine::UISprite* sprite_puff_1st = nullptr;
  engine::UISprite* sprite_puff_2nd = nullptr;
  engine::UISprite* sprite_puff_3rd = nullptr;
  engine::GameObject* obj_nutrient = nullptr;
  engine::UISprite* sprite_nutrient = nullptr;
  bool isFullTree = false;
  float deltaTime = 0;
  int32_t puff_amount = 0;
  int32_t current_puff = 0;
  engine::GameObject* obj_tutorial1 = nullptr;
  // The leaderboard button's reports and screen.
  GameCenterAPI* gameCenterAPI = nullptr;
  engine::GameObject* obj_tutorial2 = nullptr;
  bool isApplyNutrient = false;
  bool isApplyNutrientX4 = false;
  bool isOpenedQuitGame = false;
  bool isOpenedMailbox = false;
  bool isOpenedCoupon = false;
  int32_t otherscenemade = 0;

  FW_FIELDS_AND(Scene_Base, isFullTree, deltaTime, puff_amount, current_puff, isApplyNutrient, isApplyNutrientX4,
            isOpenedQuitGame, isOpenedMailbox, isOpenedCoupon, otherscenemade)

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  ~Scene_Tree() override;

  float GetCreatePuffTime() const;
  void CheckPlayOtherSceneTime();
  void UpGradeTree();
  void GoToBasket();
  void ShowMailbox();
  void ShowCoupon();
  void ShowLeaderBoard();
  // Shows the notice with the game's news; nothing when there is no news.
  void ShowNoticePopup();
  void ShowQuitPopup();
  void QuitGame();

 protected:
  // The Puffs grown while away grow on the tree one by one, a second after the return.
  void CreditTreePuffs(int32_t count, int32_t treeCap) override;

 private:
  // Stops being the single instance (and the quit question's scene) if it is.
  void LeaveSingleton();
  void RefreshBasketFill();
  void RefreshLabels();
  void RefreshNutrient(float step);
};

// Builds the tree scene's objects.
void BuildSceneTree(engine::World& world);

}  // namespace fw

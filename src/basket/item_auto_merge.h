#pragma once
// The auto-merge item of the basket: the first tap explains it, a second tap within 3 seconds
// buys it for one leaf, and while it runs it asks the basket for a merge pass every 5 seconds for
// the seconds the player's "AUTOMERGE" level gives. Its time left is kept in the player's
// deltaAutoMergeTime, so it resumes when the basket is entered again.
#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

class Item_AutoMerge : public engine::Behaviour {
 public:
  engine::GameObject* obj_noActive = nullptr;
  engine::GameObject* obj_Active = nullptr;
  engine::UISprite* sprite_timer = nullptr;
  engine::UILabel* label_timer = nullptr;
  engine::GameObject* obj_tutorial = nullptr;
  engine::UILabel* label_guide = nullptr;
  float deltaTime = 5;
  float deltaActiveTime = 11;
  bool isActived = false;
  bool isShowGuide = false;
  float deltaGuideTime = 3;

  FW_FIELDS(deltaTime, deltaActiveTime, isActived, isShowGuide, deltaGuideTime)

  void Start() override;
  void FixedUpdate() override;
  void BuyItem();
  void SetAutoMerge(float time);
  void Refresh();
  void ShowRemainTime(float time);
};

}  // namespace fw

#pragma once
// One Puff on the basket board: it wanders, drops gold while it works, rests after an adventure,
// and merges with another Puff of its level when one is dragged onto the other. Its level, state
// and times live in a OneBasketPuff record shared with the player's basket list, so the record
// stays readable after the board is gone.
#include <cstdint>
#include <string>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "player/one_basket_puff.h"

namespace fw {

// The record's fields as the driver reads them (`field #board[0].char_value`), and the place on
// the board (`x`, `y`: the local position, which a script may set).
class BoardPuffRecordFields : public engine::Behaviour {
 public:
  BasketPuffPtr puff = std::make_shared<OneBasketPuff>();
  bool GetField(const std::string& name, std::string& out) const override;
  FieldSet SetField(const std::string& name, const std::string& value) override;
};

class BoardPuff : public BoardPuffRecordFields {
 public:
  engine::UISprite* sprite_char = nullptr;
  engine::GameObject* sprite_poop = nullptr;
  engine::UILabel* label_gold = nullptr;
  bool isClicked = false;
  float deltaTime = 2;
  engine::GameObject* obj_recover = nullptr;
  engine::UILabel* label_counter = nullptr;
  engine::BoxCollider2D* collider = nullptr;

  FW_FIELDS_AND(BoardPuffRecordFields, isClicked, deltaTime, obj_recover)

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnPress(bool pressed) override;
  void OnDrag(engine::Vec2 delta) override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnCollisionEnter2D(engine::Collider2D& other) override;

  // Becomes a copy of a record: level, state, picture, collider, design row, drop timer and drop
  // label (not the remaining rest, which the scene sets).
  void MakeBasketPuff(const OneBasketPuff& record);
  void BeginWorking();
  void BeginRecover();
  void SetRecoverTime(float time);
  void UpgradePuff();
  void MakePoop(bool isAni);
  void ShowRemainTime(float time);
  void FreeMove();
  int32_t GetPriceRecover() const;

  int32_t level() const { return puff->char_value; }
  STATE state() const { return puff->state; }

  // Leaves to wake a resting Puff of a level at once.
  static int32_t PriceRecoverFor(int32_t level);
  // Whether a level is the top level (the number of rows of the Puff table).
  static bool IsTopLevel(int32_t level);
  // How far the board reaches past each side of the 540-wide design area: half of what a wider
  // screen shows more (whole units). A Puff is kept within x -h .. 540 + h and y 0 .. 960.
  static int SideMargin();

 private:
  void SetPicture();
  engine::Vec2 PictureSize() const;
  void MakeBadge(float time);
  void KeepOnBoard();
  void MergeRule(engine::Collider2D& other);
  void AskToWake();
  // A release counts once the physics has seen where the Puff was dropped: the last move of a
  // drag may fall in a frame without a physics step, and its contact is only found in the next
  // step, after the release. So the Puff stays pressed for one more step.
  void EndPressAfterStep();

  bool releasing_ = false;
  bool releaseStepSeen_ = false;
};

}  // namespace fw

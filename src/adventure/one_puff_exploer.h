#pragma once
// The Puff the player flies through an adventure run: flight by touch between floor and ceiling,
// its hit points and the damage it takes, the hit effect, the death fall and the one second chance,
// and the run's HP bar. Exploer_PuffPool makes the adventurer of a Puff level.
#include <string>

#include "core/design_tables.h"
#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/physics/physics.h"
#include "engine/tween.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

enum class ACTION_TYPE : int { NONE = 0, WAIT = 1, FLYING = 2, DEAD = 3, RESUME = 4 };

class OnePuffExploer : public engine::Behaviour {
 public:
  static constexpr float BOTTOM_ATTACK = 100;
  static constexpr float kCeiling = 960;
  static constexpr float kFallOutY = -100;
  static constexpr float kResumeY = 500;

  engine::Color DamageColor{1.f, 0.45f, 0.45f, 1};
  float MaxHP = 200;
  float CurrentHP = 200;
  bool hasDamage = false;
  engine::UISprite* sprite_char = nullptr;
  int char_value = -1;
  engine::Vec3 velocity;
  engine::Vec3 gravity;
  float reduceBlockDamage = 0, reducePlaneDamage = 0, reduceBirdDamage = 0;
  ACTION_TYPE current_state = ACTION_TYPE::NONE;
  float waitTime = 5;
  float reduceHpTime = 2;
  bool isResume = false;
  Puff_info baseInfo;
  // The run's HP bar (set by the run).
  engine::UISprite* sprite_hp = nullptr;
  engine::UILabel* label_hp = nullptr;
  // The driver's view: the fields above by name, and "x", "y" (the local position).
  bool GetField(const std::string& name, std::string& out) const override;
  FieldSet SetField(const std::string& name, const std::string& value) override;

  void MakeBasketPuff(const std::string& charId);
  int GetPuffHP() const { return baseInfo.HP; }
  void AddHP(float hp);
  void SetDoubleHP(bool isApply);
  void GotDamage();
  // The adventurer's height (its picture's).
  float Height() const;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

 private:
  void Fly(float dt);
  void Fall(float dt);
  void DeathCheck();
  void AfterFrame(float dt);
  void Hit(float taken);
  engine::TweenId colourTween_ = 0;
  bool finished_ = false;
};

// The adventurers of the Puff levels; GetReadyPuff(k) builds the one of level k under `parent`.
class Exploer_PuffPool {
 public:
  static constexpr int kLevels = 32;
  static engine::GameObject& GetReadyPuff(int index, engine::GameObject& parent);
};

}  // namespace fw

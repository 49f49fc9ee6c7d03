#pragma once
// What scrolls through an adventure run besides the adventurer: brick blocks, pickups (coins,
// leaves, hearts, bonus Puffs), crows and paper planes, and the background mountains and ground
// strips. Each moves itself to the left in the fixed step, in layout units (kUnitsPerWorld per world
// unit of speed), and goes back to its pool when it has left the screen.
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/physics/physics.h"
#include "engine/tween_path.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

// Layout units per world unit: two world units per playfield height of 960.
constexpr float kUnitsPerWorld = 480.f;

enum class MountainType : int { NONE = 0, BIG = 1, MIDDLE = 2, SMALL = 3 };

class Cell_Brick : public engine::Behaviour {
 public:
  bool isMove = false;
  double moveSpeed = 0;
  int damage = 0;
  float min_Xpos = -100;
  // Whether its leaving asks the run for the next column: the upper block only, which every column
  // has, so that one column is prepared for each column that passes and the queue keeps its length.
  bool preparesNext = true;
  // The middle of its column's opening (for the pilot of tests and benchmarks).
  float openingMiddle = 480;
  engine::UISprite* sprite = nullptr;
  engine::BoxCollider2D* coll = nullptr;
  FW_FIELDS(isMove, moveSpeed, damage)

  // The block's height in layout units: its tiled picture and its collider, from its foot up.
  void SetHeight(float height);
  void FixedUpdate() override;
};

class Cell_Bonus : public engine::Behaviour {
 public:
  bool isMove = false;
  engine::CircleCollider2D* coll = nullptr;
  engine::UISprite* sprite_bonus = nullptr;
  double moveSpeed = 0;
  float min_Xpos = -100;
  int puff_level = 1;
  FW_FIELDS(isMove, moveSpeed, puff_level)

  void SetPuffLevel(int level);
  void FixedUpdate() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

 private:
  // What the pickup gives once its glide to the adventurer has ended.
  void Collect();
};

class Enemy_Object : public engine::Behaviour {
 public:
  bool isMove = false;
  engine::Collider2D* coll = nullptr;
  double moveSpeed = 0;
  int damage = 0;
  float min_Xpos = -200;
  bool didPlaySound = false;
  // A paper plane is carried along a path (local coordinates, from where it stands) in the fixed
  // step, so it stops with the course.
  std::unique_ptr<engine::TweenPath> path;
  float pathTime = 0;
  float pathDuration = 0;
  // A crow beats its wings: its picture steps through these frames while it flies.
  engine::UISprite* sprite = nullptr;
  std::vector<std::string> frames;
  float frameTime = 0;
  FW_FIELDS(isMove, moveSpeed, damage, didPlaySound)

  void FollowPath(std::vector<engine::Vec3> points, float duration);
  void FixedUpdate() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
};

class Cell_Mountain : public engine::Behaviour {
 public:
  bool isMove = false;
  MountainType type = MountainType::NONE;
  double moveSpeed = 0;
  float min_Xpos = -1200;
  float min_Xsmallpos = -1850;
  static constexpr float kSmallWrapTo = -109;
  FW_FIELDS(isMove, moveSpeed)

  void Start() override;
  void FixedUpdate() override;
};

// Whether the run stands still: paused, or disabled after the adventurer's end (also when no run
// is there).
bool RunIsPaused();
bool RunIsStopped();

}  // namespace fw

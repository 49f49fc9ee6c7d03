/*
 * Scrolls bricks, pickups, enemies and scenery to the left in the fixed step and hands those that
 * pass their left bound back to a pool. RunIsStopped gates the movement, so pausing or disabling
 * the run freezes the course. isMove is the switch of the single object: the pools clear it, and a
 * pickup or crow also clears it on meeting the Puff, so that the meeting counts once. A pickup
 * then glides to the Puff, pays out in Collect and goes back to its pool.
 */
#include "adventure/course_objects.h"

#include <cmath>
#include <memory>

#include "adventure/object_pools.h"
#include "adventure/scene_explore.h"
#include "core/game_manager.h"
#include "engine/audio.h"
#include "engine/easing.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;

// With no run this answers false, whereas RunIsStopped answers true.
bool RunIsPaused() {
  const Scene_Explore* run = Scene_Explore::Get();
  return run && run->isPauseGame;
}

bool RunIsStopped() {
  const Scene_Explore* run = Scene_Explore::Get();
  return !run || run->isPauseGame || !run->enabled();
}

namespace {

// The sign of the speed is dropped and the callers choose the direction: 0.5 and -0.5 both give
// 240 layout units per second, cut to one fixed step.
float StepLength(double speed) {
  return static_cast<float>(std::fabs(speed) * kUnitsPerWorld) * engine::World::kFixedDeltaTime;
}

ObjectPoolMrg* Pools() {
  Scene_Explore* run = Scene_Explore::Get();
  return run ? run->poolMrg : nullptr;
}

}  // namespace

// --- brick blocks ---

void Cell_Brick::SetHeight(float height) {
  if (sprite) sprite->height = height;
  if (coll) {
    // The block stands on its foot (the object's origin); the collider is a little narrower than
    // the bricks so that a graze of the mortar edge does not count.
    coll->offset = {0, height / 2};
    // The lower limit of 1 keeps the collider's size positive for a block of height 0, which a
    // column opening at cell 0 gives.
    coll->SetSize({sprite ? sprite->width - 8 : 88.f, std::max(height - 8, 1.f)});
  }
}

void Cell_Brick::FixedUpdate() {
  GameObject& o = gameObject();
  if (!RunIsStopped() && isMove) o.localPosition.x -= StepLength(moveSpeed);
  // This test also runs while the run is stopped. PushObject puts the block back at x 0, right of
  // the default bound, so it does not leave twice.
  if (o.localPosition.x <= min_Xpos) {
    if (Scene_Explore* run = Scene_Explore::Get(); run && preparesNext) run->GenerateStepBricks();
    if (ObjectPoolMrg* pools = Pools()) pools->PushObject(o, ObjectPoolMrg::TYPE::BRICK);
  }
}

// --- pickups ---

void Cell_Bonus::SetPuffLevel(int level) {
  puff_level = level;
  if (sprite_bonus) {
    sprite_bonus->spriteName = std::to_string(level);
    sprite_bonus->MakePixelPerfect();
  }
  gameObject().localScale = {0.6f, 0.6f, 1};
}

void Cell_Bonus::FixedUpdate() {
  GameObject& o = gameObject();
  if (!RunIsStopped() && isMove) o.localPosition.x -= StepLength(moveSpeed);
  if (o.localPosition.x <= min_Xpos) {
    if (ObjectPoolMrg* pools = Pools()) pools->PushObject(o, ObjectPoolMrg::TypeOfTag(o.tag));
  }
}

void Cell_Bonus::OnTriggerEnter2D(engine::Collider2D& other) {
  if (!isMove || other.gameObject().tag != "Puff") return;
  // Clearing this stops the scroll, which would otherwise work against the glide, and makes a
  // second contact return above.
  isMove = false;
  // The glide aims at the Puff's place at contact and does not follow it. Both positions are
  // local, so the two objects need parents that share one space.
  const engine::Vec3 to = other.gameObject().localPosition;
  auto self = ref<Cell_Bonus>();
  engine::World::Get().tweens().LocalMove(gameObject(), to, 0.15f).OnComplete([self] {
    // The pickup may have been destroyed or pooled during the 0.15 seconds; either way it must not
    // pay out.
    if (Cell_Bonus* b = self.get(); b && b->gameObject().activeInHierarchy()) b->Collect();
  });
}

void Cell_Bonus::Collect() {
  Scene_Explore* run = Scene_Explore::Get();
  PlayerState& player = GameManager::Get().tplayer;
  GameObject& o = gameObject();
  const ObjectPoolMrg::TYPE type = ObjectPoolMrg::TypeOfTag(o.tag);
  switch (type) {
    case ObjectPoolMrg::TYPE::COIN:
      player.AddGold(1);
      if (run) ++run->goldCount;
      engine::Audio::Get().PlayFX("se_gold_farming");
      break;
    case ObjectPoolMrg::TYPE::LEAF:
      player.AddLeaf(1);
      if (run) ++run->leafCount;
      engine::Audio::Get().PlayFX("se_leaf");
      break;
    case ObjectPoolMrg::TYPE::HEART:
      engine::Audio::Get().PlayFX("se_heart");
      if (run && run->myPuff) {
        // With GetPuffHP() at 200 a heart gives 28, or 56 with double HP, and AddHP caps the
        // result at the maximum.
        const float share = run->isDoubleHP ? 0.28f : 0.14f;
        run->myPuff->AddHP(static_cast<float>(run->myPuff->GetPuffHP()) * share);
      }
      break;
    case ObjectPoolMrg::TYPE::PUFF: {
      engine::Audio::Get().PlayFX("se_puff_farming");
      auto puff = std::make_shared<OneBasketPuff>();
      puff->MakeBasketPuff(puff_level, STATE::WORKING, true);
      player.BasketPuff.push_back(std::move(puff));
      break;
    }
    default:
      break;
  }
  if (ObjectPoolMrg* pools = Pools()) pools->PushObject(o, type);
}

// --- crows and paper planes ---

void Enemy_Object::FixedUpdate() {
  if (RunIsPaused()) return;
  GameObject& o = gameObject();
  if (!RunIsStopped() && isMove) {
    if (!didPlaySound && o.localPosition.x < 560) {
      didPlaySound = true;
      if (o.tag == "madbird") engine::Audio::Get().PlayFX("se_crow_appear");
    }
    o.localPosition.x -= StepLength(moveSpeed);
    if (sprite && !frames.empty()) {
      // Each picture lasts 0.15 seconds: with two frames, a frameTime of 0.5 gives 3 % 2, the
      // second picture.
      frameTime += engine::World::kFixedDeltaTime;
      sprite->spriteName = frames[static_cast<size_t>(frameTime / 0.15f) % frames.size()];
    }
  }
  // The path overwrites the x that scrolling has just set, so while it lasts it alone decides x
  // and y.
  if (!RunIsStopped() && path) {
    pathTime += engine::World::kFixedDeltaTime;
    const float t = std::min(pathTime / pathDuration, 1.f);
    const engine::Vec3 p = path->At(engine::Evaluate(engine::TweenEngine::kDefaultEase, t));
    o.localPosition = {p.x, p.y, o.localPosition.z};
    if (t >= 1.f) path.reset();
  }
  if (o.localPosition.x <= min_Xpos) {
    path.reset();
    if (ObjectPoolMrg* pools = Pools()) pools->PushObject(o, ObjectPoolMrg::TypeOfTag(o.tag));
  }
}

void Enemy_Object::FollowPath(std::vector<engine::Vec3> points, float duration) {
  std::vector<engine::Vec3> nodes;
  nodes.reserve(points.size() + 1);
  // The current position becomes the first node, so the object must be placed before this call.
  nodes.push_back(gameObject().localPosition);
  nodes.insert(nodes.end(), points.begin(), points.end());
  path = std::make_unique<engine::TweenPath>(std::move(nodes), engine::PathType::CatmullRom, 10);
  pathTime = 0;
  pathDuration = duration;
}

void Enemy_Object::OnTriggerEnter2D(engine::Collider2D& other) {
  if (other.gameObject().tag != "Puff" || !isMove) return;
  // A crow that meets the adventurer leaves at once; a paper plane flies on along its path.
  isMove = false;
  if (ObjectPoolMrg* pools = Pools()) pools->PushObject(gameObject(), ObjectPoolMrg::TYPE::BIRD);
}

// --- mountains and ground strips ---

void Cell_Mountain::Start() {
  // A waiting mountain stands at the manager's place, off the right edge; one the run has already
  // placed (it is moving) keeps its place.
  if (type != MountainType::SMALL && !isMove) gameObject().localPosition.x = 0;
}

void Cell_Mountain::FixedUpdate() {
  GameObject& o = gameObject();
  if (!RunIsStopped() && isMove) o.localPosition.x -= StepLength(moveSpeed);
  // With the default bounds the shift is -109 + 1850 = 1741, so a strip at -1853 goes to -112.
  if (type == MountainType::SMALL) {
    // An endless band: the strip goes round by the band's length, keeping what it moved past the
    // turning point, so the two strips of a band stay edge to edge.
    if (o.localPosition.x <= min_Xsmallpos) o.localPosition.x += kSmallWrapTo - min_Xsmallpos;
  } else if (o.localPosition.x <= min_Xpos) {
    if (Scene_Explore* run = Scene_Explore::Get(); run && run->mountainMrg) run->mountainMrg->PushObject(o, type);
  }
}

}  // namespace fw

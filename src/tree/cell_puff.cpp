/*
 * Handles the life of what hangs in one tree cell, from growth to harvest. MakePuff chooses the
 * level from the event roll or the running boost, then shows the sprite; a tap or a physics
 * contact leads to ClickPuff, which empties the cell and updates the player's counters. For a
 * Puff, the basket record is stored before FlyToBasket starts, so the flight only shows a result
 * already decided. alreadyClicked bars a second pick until the flight or the event item's pause is
 * over.
 */
#include "tree/cell_puff.h"

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "core/refusal.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "player/player_state.h"
#include "tree/scene_tree.h"
#include "tree/tree_objects.h"

namespace fw {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr float kGrowSeconds = 1.f;
constexpr float kPictureDelay = 0.32f;
constexpr float kFlightSeconds = 2.f;
constexpr float kBounceSeconds = 1.f;
constexpr float kFadeSeconds = 1.f;
constexpr float kBumpSeconds = 0.5f;
constexpr float kMarkerSeconds = 2.f;
constexpr float kMarkerRise = 80.f;
constexpr float kEventItemPause = 0.5f;
constexpr int kBounceDepth = 7;

void FadeAndDestroy(GameObject& obj, float seconds) {
  auto& tweens = obj.world().tweens();
  tweens.Float(obj, 1.f, 0.f, seconds, [&obj](float a) { engine::UISetAlpha(obj, a); })
      .OnComplete([&obj] { obj.Destroy(); });
}

// Shrinks the sprite to 0.9 at once and lets it grow back over half a second. Null is accepted
// because the scene's heap sprites are passed in unchecked.
void Bump(engine::UISprite* sprite) {
  if (!sprite) return;
  GameObject& obj = sprite->gameObject();
  obj.localScale = {0.9f, 0.9f, 1};
  obj.world().tweens().Scale(obj, {1, 1, 1}, kBumpSeconds);
}

}  // namespace

void Cell_PUFF::Awake() {
  if (sprite_puff) sprite_puff->gameObject().SetActive(false);
}

// The sprite object's active flag is the only record that the cell is taken, so hiding the sprite
// is what frees the cell for the next growth.
bool Cell_PUFF::holdsPuff() const { return sprite_puff && sprite_puff->gameObject().activeSelf(); }

void Cell_PUFF::MakePuff(bool isAdd) {
  if (!sprite_puff) return;
  GameObject& spriteObj = sprite_puff->gameObject();
  auto& tweens = gameObject().world().tweens();
  tweens.KillAll(spriteObj);
  // The delayed picture change is started on the cell's object, not the sprite's, so the KillAll
  // above does not cover it.
  tweens.Kill(pendingSprite_);
  spriteObj.localScale = {0, 0, 1};
  tweens.Scale(spriteObj, {1, 1, 1}, kGrowSeconds);

  GameManager& gm = GameManager::Get();
  Scene_Tree* scene = Scene_Tree::Get();
  std::string delayed;
  // The order of the branches decides: the event item comes before both boosts, and the single
  // boost before the fourfold one. Puffs restored from the saved count come with isAdd false, so
  // they skip the event roll and take the level of the boost running now.
  if (gm.isEnableChristmasEvent() && isAdd && engine::Random::Game().Range(1, 101) <= gm.CHRISTMASTOMB_PROBABILITY) {
    puff_level = kEventItemLevel;
    delayed = "_event_christmas_pot_doll";
  } else if (scene && scene->isApplyNutrient) {
    puff_level = 2;
    delayed = "2";
  } else if (scene && scene->isApplyNutrientX4) {
    puff_level = 3;
    delayed = "3";
  } else {
    puff_level = 1;
    sprite_puff->MakePixelPerfect();
  }
  if (!delayed.empty()) {
    engine::Ref<engine::UISprite> sprite = sprite_puff->ref<engine::UISprite>();
    // The swap comes 0.32 s into the 1 s growth, so the Puff starts small with its old picture.
    // The Ref covers a sprite destroyed during the wait.
    pendingSprite_ = tweens.Delay(gameObject(), kPictureDelay, [sprite, delayed] {
                             if (!sprite) return;
                             sprite->spriteName = delayed;
                             sprite->MakePixelPerfect();
                           }).id();
  }
  // Hidden and shown again, so a Puff that was showing starts its look from the beginning.
  spriteObj.SetActive(false);
  spriteObj.SetActive(true);
  // This sway loops without end, which is why ClickPuff has to kill it and turn the sprite back to
  // angle zero.
  tweens.LocalRotate(spriteObj, {0, 0, 4}, 1.2f).SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
}

void Cell_PUFF::ClickPuff() {
  Scene_Tree* scene = Scene_Tree::Get();
  // Cleared even if nothing is picked, which lets the growth timer run again; AddPuff sets it back
  // when it finds no free cell.
  if (scene) scene->isFullTree = false;
  if (!holdsPuff() || alreadyClicked) return;
  // Each way out from here must clear this again, or the cell would refuse taps for good. A Puff
  // that regrows here during the flight has to wait for it too.
  alreadyClicked = true;
  engine::Audio::Get().PlayFX("se_puff_farming");

  PlayerState& p = GameManager::Get().tplayer;
  // The event item is taken off as well, since AddPuff counted it when it grew.
  p.treePuffCount = std::max(0, p.treePuffCount - 1);
  GameObject& spriteObj = sprite_puff->gameObject();
  auto& tweens = gameObject().world().tweens();
  // Must be cancelled before the name is reset below, or a quick pick would let the boosted
  // picture land on the hidden sprite.
  tweens.Kill(pendingSprite_);
  tweens.KillAll(spriteObj);
  spriteObj.localEulerAngles = {0, 0, 0};
  spriteObj.SetActive(false);
  sprite_puff->spriteName = "puff1_";

  const int count = static_cast<int>(p.BasketPuff.size());
  const int capacity = p.GetMaxBasketCapacity();

  // The event item takes no basket place, so it pays its leaf even when the basket is full.
  if (puff_level == kEventItemLevel) {
    MakeRewards(ITEM_TYPE::LEAF, 1, &gameObject());
    p.AddLeaf(1);
    engine::Ref<Cell_PUFF> self = ref<Cell_PUFF>();
    tweens.Delay(gameObject(), kEventItemPause, [self] {
      if (self) self->alreadyClicked = false;
    });
    p.SaveGameInfo();
    return;
  }

  // count was read before the new record is added: with capacity 10, a count of 9 still fits and
  // makes 10, and the next pick bounces. A bounced Puff gets no record, though it has already left
  // the tree's count.
  const bool goal = count < capacity;
  if (goal) {
    auto record = std::make_shared<OneBasketPuff>();
    record->MakeBasketPuff(puff_level, STATE::WORKING, true);
    p.BasketPuff.push_back(std::move(record));
    p.totalmadepuff += 1;
  }
  if (scene) FlyToBasket(*scene, goal);
  else alreadyClicked = false;
}

// Shows the outcome in goal. Landing raises current_puff, so the basket display follows the
// picture and not the earlier record.
void Cell_PUFF::FlyToBasket(Scene_Tree& scene, bool goal) {
  if (!scene.obj_anchor || !scene.obj_basket) {
    alreadyClicked = false;
    return;
  }
  auto& random = engine::Random::Game();
  auto& tweens = gameObject().world().tweens();
  const Vec3 target = scene.obj_basket->localPosition + Vec3{static_cast<float>(random.Range(-50, 50)), 0, 0};

  // Made on the cell's place, under the layer of flying objects.
  GameObject& fly = tree::BuildFlyingPuff(*scene.obj_anchor, std::to_string(puff_level));
  fly.SetPosition(gameObject().position());
  fly.localScale = {1, 1, 1};
  tweens.Scale(fly, {1, 1, 1}, kBumpSeconds).From(Vec3{1.1f, 1.1f, 1});

  // Read back as a local position after the world placement above, because target is local as
  // well.
  const Vec3 start = fly.localPosition;
  const float d = random.Range(10.f, 30.f);
  // With start (0, 400), target (200, -300) and d = 20, the midpoint (100, 50) becomes (80, 49), a
  // slight bend to the left.
  const Vec3 mid = (start + target) * 0.5f + Vec3{-d, -1, 0};
  engine::Ref<Cell_PUFF> self = ref<Cell_PUFF>();
  engine::Ref<GameObject> flying = fly.ref();
  tweens.Path(fly, {start, mid, target}, kFlightSeconds, engine::PathType::Linear, true)
      .SetEase(engine::Ease::InQuint)
      .OnComplete([self, flying, goal, target] {
        // Released before the flying object is checked, so a picture that is already gone cannot
        // keep the cell locked.
        if (self) self->alreadyClicked = false;
        if (!flying) return;
        GameObject& obj = *flying;
        if (goal) {
          engine::Audio::Get().PlayFX("se_puff_basket_goal");
          if (Scene_Tree* s = Scene_Tree::Get()) {
            s->current_puff += 1;
            const int cap = GameManager::Get().tplayer.GetMaxBasketCapacity();
            const float f = cap > 0 ? static_cast<float>(s->current_puff) / static_cast<float>(cap) : 1.f;
            // With capacity 10, the 4th Puff bumps the first heap, the 5th to 9th bump the first
            // two, and the 10th bumps only the full heap.
            if (f > 0 && f < 1) Bump(s->sprite_puff_1st);
            if (f >= 0.5f && f < 1) Bump(s->sprite_puff_2nd);
            if (f == 1) Bump(s->sprite_puff_3rd);
          }
          FadeAndDestroy(obj, kFadeSeconds);
          return;
        }
        engine::Audio::Get().PlayFX("se_puff_basket_nogoal");
        // Why it bounced, above the basket (its full heap has the basket's size and place).
        if (Scene_Tree* s = Scene_Tree::Get())
          ShowRefusalMessage(RefusalKey::BASKET_FULL,
                             s->sprite_puff_3rd ? &s->sprite_puff_3rd->gameObject() : s->obj_basket);
        if (auto* panel = obj.GetComponent<engine::UIPanel>()) panel->depth = kBounceDepth;
        const float e = engine::Random::Game().Range(130.f, 180.f);
        const Vec3 land = target + Vec3{e, -120, 0};
        // With target (0, 0) and e = 150, land is (150, -120) and top is (75, -20), 40 above the
        // straight line between them.
        const Vec3 top = target + (land - target) * 0.5f + Vec3{0, 40, 0};
        obj.world()
            .tweens()
            .Path(obj, {target, top, land, land + Vec3{5, 10, 0}, land + Vec3{20, 0, 0}}, kBounceSeconds,
                  engine::PathType::CatmullRom, true)
            .SetEase(engine::Ease::OutSine)
            .OnComplete([flying] {
              if (flying) FadeAndDestroy(*flying, kFadeSeconds);
            });
      });
}

void Cell_PUFF::MakeRewards(ITEM_TYPE rewardType, int64_t number, GameObject* target) {
  StartCoroutine(MakeReward(rewardType, number, target ? target->ref() : engine::Ref<GameObject>()));
}

// Only shows the amount; crediting it is the caller's job, as ClickPuff does with AddLeaf. The
// target is held as a Ref because a coroutine may outlive it, and the cell stands in when it is
// gone.
engine::Routine Cell_PUFF::MakeReward(ITEM_TYPE rewardType, int64_t amount, engine::Ref<GameObject> target) {
  GameObject& parent = target ? *target : gameObject();
  GameObject& marker = tree::BuildRewardMarker(parent, rewardType == ITEM_TYPE::LEAF);
  marker.localPosition = {0, 0, 0};
  marker.localScale = {1, 1, 1};
  marker.SetActive(true);
  if (auto* s = tree::InnerSprite(marker)) s->gameObject().localScale = {1, 1, 1};
  if (auto* l = tree::InnerLabel(marker)) l->text = "+" + std::to_string(amount);
  engine::Ref<GameObject> obj = marker.ref();
  auto& tweens = marker.world().tweens();
  // Rise and fade last the same 2 s, so the marker is removed just as it turns invisible.
  tweens.LocalMove(marker, {0, kMarkerRise, 0}, kMarkerSeconds).OnComplete([obj] {
    if (obj) obj->Destroy();
  });
  tweens.Float(marker, 1.f, 0.f, kMarkerSeconds, [obj](float a) {
    if (obj) engine::UISetAlpha(*obj, a);
  });
  co_return;
}

// The other collider does not matter: contact counts as a tap and passes the same checks in
// ClickPuff.
void Cell_PUFF::OnTriggerEnter2D(engine::Collider2D&) { ClickPuff(); }
void Cell_PUFF::OnCollisionEnter2D(engine::Collider2D&) { ClickPuff(); }

}  // namespace fw

/*
 * Sells and runs the timed auto-merge. BuyItem goes from guide to purchase, and SetAutoMerge
 * starts a run directly with a given time. FixedUpdate counts the run down, asks the scene for
 * merge passes and copies the time left to the player's state; Refresh switches between the active
 * and idle looks.
 */
#include "basket/item_auto_merge.h"

#include "base/log.h"
#include "basket/scene_basket.h"
#include "core/analytics.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

namespace {
constexpr float kPassSeconds = 5;
constexpr float kGuideSeconds = 3;
constexpr float kIdleActiveTime = 11;
}  // namespace

void Item_AutoMerge::Start() { Refresh(); }

void Item_AutoMerge::Refresh() {
  if (obj_Active) obj_Active->SetActive(isActived);
  if (obj_noActive) obj_noActive->SetActive(!isActived);
}

void Item_AutoMerge::ShowRemainTime(float time) {
  if (label_timer) label_timer->text = Utility::CountdownText(time);
}

// Takes no leaf and shows no guide, since it continues a run already paid for.
void Item_AutoMerge::SetAutoMerge(float time) {
  deltaActiveTime = time;
  isActived = true;
  ShowRemainTime(time);
  Refresh();
}

void Item_AutoMerge::BuyItem() {
  if (isActived) return;
  PlayerState& p = GameManager::Get().tplayer;
  if (!isShowGuide) {
    engine::Audio::Get().PlayFX("se_base_btn");
    auto value = GameManager::Get().ShopValue(Constants::ShopKey::AUTO_MERGE, p.automerge);
    // Looked up before the guide opens: without a row for the level the tap changes nothing, and
    // no leaf can be spent.
    if (!value) {
      engine::Log::Error("no AUTOMERGE row for level " + std::to_string(p.automerge));
      return;
    }
    if (label_guide) label_guide->text = Localization::Get().Format("S00092", {engine::fields::Number(*value)});
    if (obj_tutorial) obj_tutorial->SetActive(true);
    deltaGuideTime = kGuideSeconds;
    // The length is set at the guide tap, one second above the table's value: 30 gives 31. It does
    // not count down until isActived is set.
    deltaActiveTime = *value + 1;
    isShowGuide = true;
  } else {
    if (p.MyLeaf() >= 1) {
      p.SubLeaf(1);
      Analytics::LogEvent("RUN_AUTOMERGE", {{"LEVEL", std::to_string(p.poopofftime)}});
      isActived = true;
      engine::Audio::Get().PlayFX("se_base_btn");
    } else {
      // Beside the item's picture (its idle look has the item's size and place).
      Refuse(RefusalKey::NOT_ENOUGH_LEAVES, obj_noActive ? obj_noActive : &gameObject());
    }
    // The second tap closes the guide whether or not the leaf could be paid, so another try starts
    // with the guide again.
    if (obj_tutorial) obj_tutorial->SetActive(false);
    isShowGuide = false;
  }
  Refresh();
}

void Item_AutoMerge::FixedUpdate() {
  const float dt = engine::World::Get().fixedDeltaTime();
  PlayerState& p = GameManager::Get().tplayer;
  if (isActived) {
    Scene_Basket* scene = Scene_Basket::Get();
    // The exact comparison works because deltaTime is assigned this same constant. A fresh timer
    // thus asks for a pass at once, not after five seconds; the scene ignores a request while a
    // pass is running.
    if (deltaTime == kPassSeconds && scene) scene->AutoMerge();
    deltaActiveTime -= dt;
    deltaTime -= dt;
    if (deltaTime <= 0) {
      deltaTime = kPassSeconds;
      if (scene) scene->AutoMerge();
    } else if (sprite_timer) {
      sprite_timer->fillAmount = deltaTime / kPassSeconds;
    }
    if (deltaActiveTime <= 0) {
      deltaActiveTime = kIdleActiveTime;
      isActived = false;
      // Zero tells the scene's Start that there is no run to resume.
      p.deltaAutoMergeTime = 0;
      Refresh();
    } else {
      ShowRemainTime(deltaActiveTime);
      p.deltaAutoMergeTime = deltaActiveTime;
    }
  }
  if (isShowGuide) {
    deltaGuideTime -= dt;
    if (deltaGuideTime <= 0) {
      if (obj_tutorial) obj_tutorial->SetActive(false);
      isShowGuide = false;
    }
  }
}

}  // namespace fw

/*
 * Drives the side-scrolling course: every running frame adds moveSpeed * dt to one distance, and
 * coins, columns, mountains and planes appear when it passes their own next mark, while crows come
 * on a timer. Columns are drawn ahead into stepBricks; GenerateBricks moves the front one into
 * current, and GenerateBonus lays coins between the openings of current and the next queued
 * column, so coins need a column waiting. Objects come from pools and must be set up afresh at
 * each spawn. A pause disables the scene's component, which stops Update; Explore_BackKey then
 * handles the back key.
 */
#include "adventure/scene_explore.h"

#include <cmath>
#include <sstream>
#include <string>

#include "adventure/run_popups.h"
#include "base/log.h"
#include "core/back_key.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using TYPE = ObjectPoolMrg::TYPE;

namespace {

// Set in Awake and cleared in OnDestroy, so Get() is null outside a run and callers have to check
// it.
Scene_Explore* singleton = nullptr;

engine::Random& Rng() { return engine::Random::Game(); }

// The screen's right edge is at 540 in run-layer units, so an object appears 60 units beyond it.
constexpr float kSpawnX = 600;
// Higher depths are drawn in front: bricks, then pickups, crows and planes, all below the alarm
// sign at 180 and the HUD from 200 up.
constexpr int kBonusDepth = 110;
constexpr int kBrickDepth = 100;
constexpr int kCrowDepth = 150;
constexpr int kPlaneDepth = 160;

void SetDepth(GameObject& obj, int depth) {
  for (auto* w : obj.GetComponentsInChildren<engine::UIWidget>()) w->depth = depth;
}

// Switches an object off and on again, so that its widgets and collider start afresh.
void Restart(GameObject& obj) {
  obj.SetActive(false);
  obj.SetActive(true);
}

// One character per cell, so cells 1, 0, 2 read "102". This works only for cell values 0 to 9.
std::string Cells(const StepBricks& column) {
  std::string out;
  for (int c : column.cells) out += static_cast<char>('0' + c);
  return out;
}

}  // namespace

Scene_Explore* Scene_Explore::Get() { return singleton; }

// The label's own active flag is the countdown state: hiding the label in Update is what ends the
// countdown. A scene without the label counts as already started.
bool Scene_Explore::CountingDown() const { return label_counter && label_counter->gameObject().activeSelf(); }

void Scene_Explore::Awake() {
  singleton = this;
  GameManager& gm = GameManager::Get();
  if (gm.puffInfo.empty() || gm.shopInfo.empty() || gm.adventureLevel.empty()) {
    // The process was started again inside the run: the tables come with the intro.
    engine::World::Get().LoadScene("Scene_Intro");
    return;
  }
  Register();
}

void Scene_Explore::OnDestroy() {
  // The check keeps a newer scene's pointer intact if its Awake ran before this one was destroyed.
  if (singleton == this) singleton = nullptr;
  // Undoes the 50 frames per second set in Start. The world itself may already be gone at
  // shutdown, hence Current() and the null check.
  if (engine::World* w = engine::World::Current()) w->SetTargetFrameRate(60);
  Scene_Play::OnDestroy();
}

// The order matters: the level row gives the speed, the speed scales the first marks, and the Puff
// must exist before the start-item prices are worked out.
void Scene_Explore::Start() {
  GameManager& gm = GameManager::Get();
  if (gm.adventureLevel.empty()) return;
  engine::World& world = engine::World::Get();
  GRAVITY = 0.048f;
  UP_GRAVITY = 0.94f;
  world.SetTargetFrameRate(50);
  engine::Audio::Get().StopBGM();
  engine::Audio::Get().PlayBGM("bgm_explore");
  if (obj_alarm) obj_alarm->SetActive(false);
  // The HUD waits at 550, above the screen's top edge at 480 in root coordinates, and slides in
  // when the countdown ends.
  if (obj_hp) obj_hp->localPosition = {0, 550, 0};
  if (label_distance) label_distance->gameObject().localPosition.y = 550;

  if (const Adventure_level* first = FindAdventureLevel(gm.adventureLevel, 1)) levelInfo = *first;
  moveSpeed = levelInfo.SPEED;
  // The distance covered in ten seconds at the first level's speed. result_distance() subtracts
  // it, so at SPEED 0.3 the result starts at -3 and reaches 0 after ten seconds.
  baseBrickGap = levelInfo.SPEED * 10.0;
  SetCrowsAndPlanes(true);

  const PlayerState& p = gm.tplayer;
  heart_probability = gm.ShopValue(Constants::ShopKey::HEART_PROBABILITY, p.heartprobability).value_or(0.f);
  leaf_probability = gm.ShopValue(Constants::ShopKey::LEAF_PROBABILITY, p.leafprobability).value_or(0.f);

  // Until here both gaps are seconds of travel; from here on they are marks on distance, so this
  // must run once only. At speed 0.3 they become 1.95 and 1.98: the first column comes just before
  // the first coin slot, which needs current to be filled.
  BrickGap *= moveSpeed;
  BonusGap *= moveSpeed;
  // Three columns are queued so that after GenerateBricks takes one, GenerateBonus still finds the
  // next opening.
  PrepareStepBricks(3);
  ReadyPuff();
  currentBigMountain = BigMountainGap * moveSpeed;
  currentMidMountatin = MidMountainGap * moveSpeed;
  ReadyMountain(5);

  if (popup_startItem) {
    popup_startItem->CheckProductPrice();
    if (popup_startItem->Affordable()) {
      popup_startItem->PrePareProduct();
      isShowStartItem = true;
    }
  }
}

// Loads the crow and plane settings of the current level row. On a level-up the crow timer starts
// over and the next plane is due one full gap ahead: with CE_DISTANCE 5 at distance 20, at 25.
void Scene_Explore::SetCrowsAndPlanes(bool atStart) {
  if (levelInfo.LE_TIME > 0) {
    deltaMadBird = levelInfo.LE_TIME;
    isMadBirdActive = true;
  } else {
    isMadBirdActive = false;
  }
  if (levelInfo.CE_DISTANCE >= 1) {
    isPlaneActive = true;
    distancePaperPlane = levelInfo.CE_DISTANCE + (atStart ? BrickGap : distance);
    PaperPlaneGap = levelInfo.CE_DISTANCE;
  } else {
    isPlaneActive = false;
  }
}

void Scene_Explore::ReadyPuff() {
  GameManager& gm = GameManager::Get();
  const Puff_info* row = FindPuffInfoById(gm.puffInfo, gm.exploer_charID);
  // An unknown id leaves ExplorePuffLevel at its earlier value, 1 by default.
  if (row) ExplorePuffLevel = row->INDEX;
  // Without the run layer myPuff stays null, which is why the other methods test it.
  if (!obj_anchor) return;
  GameObject& obj = Exploer_PuffPool::GetReadyPuff(ExplorePuffLevel, *obj_anchor);
  obj.localScale = {1, 1, 1};
  obj.tag = "Puff";
  obj.localPosition = {75, 500, 0};
  myPuff = obj.GetComponent<OnePuffExploer>();
  myPuff->sprite_hp = sprite_hp;
  myPuff->label_hp = label_hp;
  myPuff->MakeBasketPuff(gm.exploer_charID);
  myPuff->gravity = {0, -GRAVITY, 0};
  obj.localEulerAngles = {0, 180, 0};
  // Mirrored about the vertical axis: the Puff faces the way it flies.
  if (myPuff->sprite_char) myPuff->sprite_char->flip = engine::UISprite::Flip::Horizontally;
  obj.SetActive(true);
}

void Scene_Explore::ReadyMountain(int count) {
  if (!mountainMrg) return;
  for (int i = 0; i < count; ++i) {
    const bool middle = Rng().Range(0, 2) != 0;
    // An empty pool gives null and that pick is skipped, so fewer than count mountains may appear.
    Cell_Mountain* m = mountainMrg->PopObject(middle ? MountainType::MIDDLE : MountainType::BIG);
    if (!m) continue;
    GameObject& o = m->gameObject();
    o.localPosition.x = Rng().Range(-300.f, 300.f);
    // Farther layers scroll more slowly to give depth: 0.3 of the run's speed for big mountains,
    // 0.5 for middle ones and 0.6 for the ground strips. GenerateMountain must use the same
    // factors.
    m->moveSpeed = moveSpeed * (middle ? 0.5 : 0.3);
    m->isMove = true;
  }
  for (GameObject* strip : {mountainMrg->bottom_setA_0, mountainMrg->bottom_setA_1, mountainMrg->bottom_setB_0,
                            mountainMrg->bottom_setB_1}) {
    if (!strip) continue;
    if (auto* m = strip->GetComponent<Cell_Mountain>()) {
      m->moveSpeed = moveSpeed * 0.6;
      m->isMove = true;
    }
  }
}

void Scene_Explore::GenerateMountain(MountainType type) {
  if (!mountainMrg) return;
  Cell_Mountain* m = mountainMrg->PopObject(type);
  if (!m) return;
  // Zero is the manager's own place, 654 units right of the floor's start and so past the screen
  // edge at 540.
  m->gameObject().localPosition.x = 0;
  m->moveSpeed = moveSpeed * (type == MountainType::BIG ? 0.3 : 0.5);
  m->isMove = true;
}

// Climbs at most one level per call. LEVELUP_DISTANCE is compared with the whole result distance,
// not with the distance since the last level. On the last row, or if the next one is missing, the
// current level simply goes on.
void Scene_Explore::LevelUp() {
  GameManager& gm = GameManager::Get();
  if (result_distance() < levelInfo.LEVELUP_DISTANCE) return;
  if (levelInfo.LEVEL >= static_cast<int>(gm.adventureLevel.size())) return;
  const Adventure_level* next = FindAdventureLevel(gm.adventureLevel, levelInfo.LEVEL + 1);
  if (!next) return;
  levelInfo = *next;
  moveSpeed = levelInfo.SPEED;
  SetCrowsAndPlanes(false);
}

// Appends max columns; it is not a limit on the queue's length. The level check comes first so
// that new columns follow the new row, while those already queued keep the old one.
void Scene_Explore::PrepareStepBricks(int max) {
  LevelUp();
  for (int i = 0; i < max; ++i) {
    std::optional<StepBricks> column = DrawColumn(levelInfo, Rng());
    // No column could be drawn from the row's limits. The queue is left shorter, and
    // GenerateBricks and GenerateBonus both return early when it is empty.
    if (!column) {
      engine::Log::Error("BUG : Min, Max");
      return;
    }
    stepBricks.push_back(*column);
  }
}

void Scene_Explore::GenerateBricks() {
  // Tested before the queue is touched, so a column is not lost when there is nowhere to place it.
  if (stepBricks.empty() || !poolMrg || !obj_anchor) return;
  current = stepBricks.front();
  stepBricks.erase(stepBricks.begin());
  const BrickBlocks blocks = BlocksOf(current);
  // Takes one block from the pool and sets up everything a former use may have changed, before
  // Restart switches it on.
  auto place = [this](float y, float height, bool preparesNext) {
    GameObject* obj = poolMrg->PopObject(TYPE::BRICK);
    if (!obj) return;
    obj->SetParent(obj_anchor);
    obj->localScale = {1, 1, 1};
    obj->localPosition = {kSpawnX, y, 0};
    obj->tag = "Brick";
    auto* brick = obj->GetComponent<Cell_Brick>();
    if (brick) {
      if (brick->sprite) brick->sprite->type = engine::UISprite::Type::Tiled;
      brick->SetHeight(height);
      brick->moveSpeed = moveSpeed;
      brick->damage = current.damage;
      brick->openingMiddle = current.Middle();
      brick->preparesNext = preparesNext;
      brick->isMove = true;
    }
    SetDepth(*obj, kBrickDepth);
    Restart(*obj);
  };
  if (blocks.hasLower) place(0, blocks.lowerHeight, false);
  // Each column has an upper block but not always a lower one, so the upper one carries
  // preparesNext and the flag is set once per column.
  place(blocks.upperY, blocks.upperHeight, true);
}

void Scene_Explore::GenerateBonus(TYPE type, bool isCreat, bool isTop) {
  if (stepBricks.empty()) return;
  const float a = current.Middle();
  const float b = stepBricks.front().Middle();
  // Sixteen slots, 0 to 15, span one column gap, as BGAP is 1/16 of GAP. Slot 0 works out the
  // lanes and slot 15 clears them; each lane serves four slots, so slot 6 uses lane 1.
  if (BonusIndex == 0) {
    const auto lanes = CoinLanes(a, b);
    stepY.assign(lanes.begin(), lanes.end());
  }
  const size_t lane = static_cast<size_t>(BonusIndex / 4);
  // A column whose first slot found no queue has no lanes; its later slots use the middle of the
  // opening ahead.
  float y = lane < stepY.size() ? stepY[lane] : b;
  if (isCreat && poolMrg && obj_anchor) {
    GameObject* obj = poolMrg->PopObject(type);
    if (obj) {
      obj->SetParent(obj_anchor);
      obj->localScale = {1, 1, 1};
      // Leaves, hearts and Puffs ignore the coin lanes and take a height from the distance and the
      // top or bottom choice.
      if (type != TYPE::COIN) y = BonusLaneHeight(result_distance(), isTop);
      obj->localPosition = {kSpawnX, y, 0};
      auto* bonus = obj->GetComponent<Cell_Bonus>();
      if (bonus) {
        bonus->moveSpeed = moveSpeed;
        bonus->isMove = true;
        if (type == TYPE::PUFF) {
          const BonusPuffTuning tuning{Puff_Made_Distance, Adjust_Level, Reduce_Puff1_Probability};
          bonus->SetPuffLevel(DrawBonusPuffLevel(ExplorePuffLevel, result_distance(), tuning, Rng()));
        }
        if (bonus->coll) {
          bonus->coll->isTrigger = true;
          const bool puff = type == TYPE::PUFF;
          // Set at every spawn because a pooled object keeps its last radius. With the magnet the
          // pickup circle grows from 21.5 to 60, or from 38 to 100 for a Puff.
          bonus->coll->radius = isMagnet ? (puff ? 100.f : 60.f) : (puff ? 38.f : 21.5f);
        }
      }
      SetDepth(*obj, kBonusDepth);
      Restart(*obj);
    }
  }
  if (BonusIndex == 15) stepY.clear();
}

void Scene_Explore::SpecialSlot() {
  const SpecialBonuses s =
      DrawSpecialBonuses(levelInfo.P_HEART, levelInfo.P_LEAF, heart_probability, leaf_probability, Rng());
  if (s.leafTop) GenerateBonus(TYPE::LEAF, true, true);
  if (s.heartTop) GenerateBonus(TYPE::HEART, true, true);
  if (s.leafBottom) GenerateBonus(TYPE::LEAF, true, false);
  if (s.heartBottom) GenerateBonus(TYPE::HEART, true, false);
}

void Scene_Explore::GenerateMadBird() {
  // The roll is 1 to 100, so LE_CHANCE is a percentage: at 30, rolls 1 to 30 bring a crow.
  if (Rng().Range(1, 101) > levelInfo.LE_CHANCE || !obj_alarm || !obj_anchor) return;
  const float y = Rng().Range(140.f, 810.f);
  GameObject& alarm = *obj_alarm;
  alarm.SetParent(obj_anchor);
  alarm.localScale = {1, 1, 1};
  alarm.localPosition = {510, y, 0};
  alarm.SetActive(true);
  Restart(alarm);
  engine::Audio::Get().PlayFX("se_crow_alert");
  // Speed and damage are copied now, so a level-up during the warning does not change the crow
  // already announced.
  const double speed = levelInfo.LE_SPEED;
  const int damage = levelInfo.LE_DAMAGE;
  // The tween can finish after the scene is gone; the reference then yields null and the callback
  // stops.
  auto self = ref<Scene_Explore>();
  engine::World::Get()
      .tweens()
      .Scale(alarm, {1, 1, 1}, 0.3f)
      .From({0.8f, 0.8f, 1})
      .SetLoops(3)
      .OnComplete([self, speed, damage] {
        Scene_Explore* run = self.get();
        if (!run || !run->poolMrg || !run->obj_alarm) return;
        GameObject* obj = run->poolMrg->PopObject(TYPE::BIRD);
        if (obj) {
          obj->SetParent(run->obj_anchor);
          obj->localScale = {1, 1, 1};
          // The sign stands at x = 510, so the crow starts at 610, just off the screen and at the
          // warned height.
          obj->localPosition = run->obj_alarm->localPosition + engine::Vec3{100, 0, 0};
          if (auto* crow = obj->GetComponent<Enemy_Object>()) {
            crow->moveSpeed = speed;
            crow->damage = damage;
            crow->isMove = true;
          }
          SetDepth(*obj, kCrowDepth);
          Restart(*obj);
        }
        run->obj_alarm->SetActive(false);
      });
}

void Scene_Explore::GeneratePaperPlane() {
  const int r = Rng().Range(1, 101);
  if (levelInfo.CE_EASY == 0 && levelInfo.CE_MIDDLE == 0 && levelInfo.CE_HARD == 0) return;
  // The bounds are cumulative, so CE_MIDDLE has to include CE_HARD's share. With 20 and 50, rolls
  // 1 to 20 give 3, 21 to 50 give 2 and the rest 1.
  const int b = r <= levelInfo.CE_HARD ? 3 : r <= levelInfo.CE_MIDDLE ? 2 : 1;
  const float y = Rng().Range(140.f, 810.f);
  std::vector<engine::Vec3> points;
  // A zigzag of nine points from x = 540 to -500. For y = 400 and b = 2 the heights run 400, 500,
  // 400, 300 and repeat, ending at 400.
  for (int i = 0; i <= 8; ++i) {
    float py = y;
    if (i % 4 == 1) py = y + 50.f * static_cast<float>(b);
    if (i % 4 == 3) py = y - 50.f * static_cast<float>(b);
    points.push_back({540.f - 130.f * static_cast<float>(i), py, 0});
  }
  if (!poolMrg || !obj_anchor) return;
  GameObject* obj = poolMrg->PopObject(TYPE::PLANE);
  if (!obj) return;
  obj->SetParent(obj_anchor);
  obj->localScale = {1, 1, 1};
  obj->localPosition = {650, y, 0};
  SetDepth(*obj, kPlaneDepth);
  Restart(*obj);
  if (auto* plane = obj->GetComponent<Enemy_Object>()) {
    plane->damage = levelInfo.CE_DAMAGE;
    plane->FollowPath(std::move(points), 6.f);
  }
}

// Distance, mountains, columns and coins already advance during the countdown; crows and planes
// wait for its end. At speed 0.3 the 5.5 seconds cover 1.65, so the first column, due at 1.95,
// appears about a second after take-off.
void Scene_Explore::Update() {
  GameManager& gm = GameManager::Get();
  if (gm.adventureLevel.empty()) return;
  const float dt = engine::World::Get().deltaTime();
  if (BackKey::ForScene()) PauseGame();
  if (!enabled()) return;  // the pause above stops the rest of the frame
  gm.treeSceneTime += dt;
  gm.basketSceneTime += dt;

  if (CountingDown()) {
    deltaCount -= dt;
    // The first tick sounds after 1.5 seconds, later ones a second apart.
    if (deltaCount <= 0) {
      deltaCount = 1;
      engine::Audio::Get().PlayFX("se_adventure_countdown");
    }
    if (counterForstart > 0) {
      // The cast cuts the fraction off, so 5.5 shows as 5 and anything below 1 as 0.
      label_counter->text = std::to_string(static_cast<int>(counterForstart));
      counterForstart -= dt;
    } else {
      if (myPuff) myPuff->current_state = ACTION_TYPE::FLYING;
      // From this line CountingDown() is false, so the checks further down treat this same frame
      // as flight.
      label_counter->gameObject().SetActive(false);
      engine::Audio::Get().PlayFX("se_adventure_start");
      auto& tweens = engine::World::Get().tweens();
      if (obj_hp) tweens.LocalMove(*obj_hp, {obj_hp->localPosition.x, 446, 0}, 2.f);
      if (label_distance) {
        GameObject& d = label_distance->gameObject();
        tweens.LocalMove(d, {d.localPosition.x, 400, 0}, 2.f);
      }
      if (isShowStartItem && popup_startItem) popup_startItem->CloseProduct();
    }
  }
  if (!CountingDown() && result_distance() > 0 && label_distance)
    label_distance->text = std::to_string(static_cast<int64_t>(result_distance())) + " m";

  distance += moveSpeed * dt;

  if (distance >= currentBigMountain) {
    // Two rolls in three place nothing and wait four gaps. Otherwise a mountain appears, and the
    // next roll comes one or five gaps later.
    if (Rng().Range(0, 3) != 0) {
      currentBigMountain = distance + 4 * BigMountainGap;
    } else {
      GenerateMountain(MountainType::BIG);
      currentBigMountain = distance + (Rng().Range(0, 2) != 0 ? 5 * BigMountainGap : BigMountainGap);
    }
  }
  if (distance >= currentMidMountatin) {
    if (Rng().Range(0, 2) != 0) {
      currentMidMountatin = distance + 3 * MidMountainGap;
    } else {
      GenerateMountain(MountainType::MIDDLE);
      currentMidMountatin = distance + (Rng().Range(0, 2) != 0 ? 2 * MidMountainGap : MidMountainGap);
    }
  }

  puff_distance += moveSpeed * dt;
  // A bonus Puff falls due every 10 units. puff_distance returns to baseBrickGap, not 0, because
  // the test subtracts it: with 3, the flag is set at 13 and the count goes on from 3. While the
  // flag waits for slot 8, no second Puff is added.
  if (puff_distance - baseBrickGap >= 10 && !makeBonusPuff) {
    makeBonusPuff = true;
    puff_distance = baseBrickGap;
  }

  // One slot per frame at most. The mark moves by a fixed step, so after a long frame the overdue
  // slots follow on the next frames and none is skipped.
  if (distance >= BonusGap) {
    if (BonusIndex == 8) {
      if (makeBonusPuff) {
        // The Puff replaces the leaf and heart draw of this slot; the slot's coin is still placed
        // below.
        GenerateBonus(TYPE::PUFF, true, Rng().Range(1, 3) == 1);
        makeBonusPuff = false;
      } else {
        SpecialSlot();
      }
    }
    GenerateBonus(TYPE::COIN, true, true);
    BonusGap += BGAP;
    BonusIndex = BonusIndex == 15 ? 0 : BonusIndex + 1;
  }

  if (distance >= BrickGap) {
    BrickGap += GAP;
    GenerateBricks();
  }

  if (isMadBirdActive && !CountingDown()) {
    deltaMadBird -= dt;
    if (deltaMadBird <= 0) {
      deltaMadBird = levelInfo.LE_TIME;
      GenerateMadBird();
    }
  }

  if (!isPlaneActive || CountingDown()) {
    // Dragging the mark along keeps planes from piling up as overdue while they are off or the
    // countdown shows.
    distancePaperPlane = distance;
  } else if (distance >= distancePaperPlane) {
    distancePaperPlane += PaperPlaneGap;
    GeneratePaperPlane();
  }
}

// Refused during the countdown, after death and once the result is shown. isPauseGame records that
// the component was disabled by a pause, which is how Explore_BackKey tells it from the end of the
// run.
void Scene_Explore::PauseGame() {
  if (CountingDown() || (myPuff && myPuff->current_state == ACTION_TYPE::DEAD)) return;
  if (isPauseGame || resultShown_) return;
  if (popup_pause) popup_pause->ShowPopupPause();
  SetEnabled(false);
  isPauseGame = true;
}

void Scene_Explore::ResumeGame() {
  // A finished run must not fly on, even if it was quit from the pause panel and is still marked
  // as paused.
  if (!isPauseGame || resultShown_) return;
  if (popup_pause) popup_pause->ClosePopupPause();
  isPauseGame = false;
  SetEnabled(true);
}

void Scene_Explore::ShowScoreBoard() {
  if (resultShown_) return;
  // Set before the board opens, so a repeated call does nothing and code run by OnScoreBoard
  // already sees the run as ended.
  resultShown_ = true;
  if (popup_score) popup_score->OnScoreBoard();
}

// Only losing focus acts here; on its return the run stays paused until ResumeGame is called.
void Scene_Explore::OnApplicationFocus(bool focusStatus) {
  Scene_Play::OnApplicationFocus(focusStatus);
  // Once the result board is open the run's gains are the player's: a focus loss there (the
  // player may never come back) saves them as leaving the board would. The flight itself saves
  // nothing.
  if (!focusStatus && resultShown_) SaveRunResult();
  // A flight does not go on without the player: it pauses, and the pause panel waits for them.
  if (!focusStatus && enabled()) PauseGame();
}

void Scene_Explore::SaveRunResult() {
  GameManager& gm = GameManager::Get();
  gm.tplayer.SaveAdventureInfo();
  // Bonus Puffs joined the basket's list; it is written with them.
  LocalDataManager::Save(gm.tplayer, {SaveFile::Basket});
}

// A separate component, because the scene's own Update does not run while it is disabled. While
// the scene is enabled, its Update handles the key and this one returns.
void Explore_BackKey::Update() {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run || run->enabled()) return;
  if (!run->isPauseGame && !run->ResultShown()) return;  // the fall after the end: nothing yet
  if (!BackKey::ForScene()) return;
  // The board comes first: a run quit from the pause panel is still marked paused under it.
  if (run->ResultShown()) {
    if (run->popup_score) run->popup_score->GoToBasket();
  } else {
    run->ResumeGame();
  }
}

// --- the driver's view ---

namespace {
using FieldEntry = engine::fields::Entry;
// The member's name is also its lookup string, so renaming a field changes the name the driver
// must use.
#define FW_EXPLORE_FIELD(field) \
  engine::fields::MakeEntry<Scene_Explore, decltype(Scene_Explore::field), &Scene_Explore::field>(#field)

const std::vector<FieldEntry>& ExploreFields() {
  static const std::vector<FieldEntry> table{
      FW_EXPLORE_FIELD(counterForstart), FW_EXPLORE_FIELD(deltaCount), FW_EXPLORE_FIELD(BrickGap),
      FW_EXPLORE_FIELD(BonusGap), FW_EXPLORE_FIELD(moveSpeed), FW_EXPLORE_FIELD(GRAVITY),
      FW_EXPLORE_FIELD(UP_GRAVITY), FW_EXPLORE_FIELD(distance), FW_EXPLORE_FIELD(baseBrickGap),
      FW_EXPLORE_FIELD(currentBigMountain), FW_EXPLORE_FIELD(currentMidMountatin), FW_EXPLORE_FIELD(puff_distance),
      FW_EXPLORE_FIELD(makeBonusPuff), FW_EXPLORE_FIELD(BonusIndex), FW_EXPLORE_FIELD(stepY),
      FW_EXPLORE_FIELD(isMadBirdActive), FW_EXPLORE_FIELD(deltaMadBird), FW_EXPLORE_FIELD(isPlaneActive),
      FW_EXPLORE_FIELD(distancePaperPlane), FW_EXPLORE_FIELD(PaperPlaneGap), FW_EXPLORE_FIELD(heart_probability),
      FW_EXPLORE_FIELD(leaf_probability), FW_EXPLORE_FIELD(goldCount), FW_EXPLORE_FIELD(leafCount),
      FW_EXPLORE_FIELD(isShowStartItem), FW_EXPLORE_FIELD(isDoubleHP), FW_EXPLORE_FIELD(isMagnet),
      FW_EXPLORE_FIELD(isResume), FW_EXPLORE_FIELD(isPauseGame), FW_EXPLORE_FIELD(ExplorePuffLevel),
      FW_EXPLORE_FIELD(Puff_Made_Distance), FW_EXPLORE_FIELD(Adjust_Level), FW_EXPLORE_FIELD(Reduce_Puff1_Probability),
  };
  return table;
}
#undef FW_EXPLORE_FIELD
}  // namespace

// Computed names are answered first, then the table, then the base class. SetField has no such
// branches, so a new computed name added here stays read-only in this class.
bool Scene_Explore::GetField(const std::string& name, std::string& out) const {
  if (name == "result_distance") {
    out = engine::fields::Number(result_distance());
    return true;
  }
  if (name == "LEVEL") {
    out = std::to_string(levelInfo.LEVEL);
    return true;
  }
  if (name == "queued") {
    out = std::to_string(stepBricks.size());
    return true;
  }
  if (name == "current") {
    out = Cells(current);
    return true;
  }
  if (name == "enabled" || name == "resultShown") {
    out = (name == "enabled" ? enabled() : resultShown_) ? "true" : "false";
    return true;
  }
  return engine::fields::GetFrom(*this, ExploreFields(), name, out) || Scene_Play::GetField(name, out);
}

engine::Behaviour::FieldSet Scene_Explore::SetField(const std::string& name, const std::string& value) {
  const FieldSet r = engine::fields::SetIn(*this, ExploreFields(), name, value);
  // Only an unknown name goes on to the base class; any other result for a field in the table is
  // returned as it is.
  return r != FieldSet::NoSuchField ? r : Scene_Play::SetField(name, value);
}

}  // namespace fw

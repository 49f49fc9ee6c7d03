/*
 * Drives the adventurer through a run: flight, hits, death, second chance and HP display. Update
 * runs the branch for current_state and then AfterFrame, which drains HP and turns touches into
 * the gravity that the next frame's Fly uses. Hits come from the floor test in Fly and from
 * OnTriggerEnter2D; both call GotDamage and then DeathCheck, and hasDamage blocks further hits
 * while the Puff shakes. DeathCheck disables the run, which stops the course, while Update goes on
 * so that the fall can play. Exploer_PuffPool builds the object, and MakeBasketPuff gives it its
 * data.
 */
#include "adventure/one_puff_exploer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "adventure/course_objects.h"
#include "adventure/scene_explore.h"
#include "base/log.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::Vec3;

namespace {

const engine::Color kWhite{1, 1, 1, 1};

// A missing row means no reduction, since the value is used as the share of damage taken off.
float ShopValueOr0(const char* key, int32_t level) {
  const Shop_info* row = FindShopInfo(GameManager::Get().shopInfo, key, level);
  return row ? row->VALUE : 0.f;
}

// World units (speeds, the rise) to layout units of the run layer.
Vec3 Scaled(Vec3 v, float dt) { return {v.x * dt * kUnitsPerWorld, v.y * dt * kUnitsPerWorld, 0}; }

}  // namespace

// An unknown id changes nothing. As long as char_value is -1, Update and the trigger handler
// return at once.
void OnePuffExploer::MakeBasketPuff(const std::string& charId) {
  const Puff_info* row = FindPuffInfoById(GameManager::Get().puffInfo, charId);
  if (!row) {
    engine::Log::Error("Can not found Character ID");
    return;
  }
  char_value = row->INDEX;
  if (sprite_char) {
    sprite_char->spriteName = std::to_string(row->INDEX);
    sprite_char->MakePixelPerfect();
  }
  MaxHP = CurrentHP = static_cast<float>(row->HP);
  baseInfo = *row;
}

float OnePuffExploer::Height() const { return sprite_char ? sprite_char->height : 0.f; }

void OnePuffExploer::AddHP(float hp) { CurrentHP = std::min(MaxHP, CurrentHP + hp); }

// Refills both values from GetPuffHP() whatever the argument; the second chance uses this to start
// again with full HP.
void OnePuffExploer::SetDoubleHP(bool /*isApply*/) {
  MaxHP = CurrentHP = static_cast<float>(GetPuffHP());
}

void OnePuffExploer::Start() {
  const PlayerState& p = GameManager::Get().tplayer;
  reduceBlockDamage = ShopValueOr0("REDUCEBLOCKDAMAGE", p.reduceblockdamage);
  reduceBirdDamage = ShopValueOr0("REDUCEBIRDDAMAGE", p.reducebirddamage);
  reducePlaneDamage = ShopValueOr0("REDUCEPLANEDAMAGE", p.reduceplanedamage);
}

void OnePuffExploer::GotDamage() {
  hasDamage = true;
  auto& tweens = engine::World::Get().tweens();
  // The colour tween loops without end, so an earlier one must be stopped before its id is
  // overwritten, or it would go on blinking.
  tweens.Kill(colourTween_);
  auto self = ref<OnePuffExploer>();
  colourTween_ = tweens
                     .ColorTo(gameObject(), DamageColor, kWhite, 0.3f,
                              [self](engine::Color c) {
                                if (auto* p = self.get(); p && p->sprite_char) p->sprite_char->color = c;
                              })
                     .SetLoops(-1, engine::LoopType::Yoyo)
                     .id();
  // The end of this shake ends the damage state: after 1.2 seconds it restores the pose, stops the
  // blinking and lets hits count again.
  tweens.ShakeRotation(gameObject(), 1.2f, {0, 0, 30}, 10, 90, true).OnComplete([self] {
    OnePuffExploer* p = self.get();
    if (!p) return;
    p->gameObject().localEulerAngles = {0, 180, 0};
    p->hasDamage = false;
    engine::World::Get().tweens().Kill(p->colourTween_);
    p->colourTween_ = 0;
    if (p->sprite_char) p->sprite_char->color = kWhite;
  });
}

void OnePuffExploer::Fly(float dt) {
  engine::GameObject& o = gameObject();
  const float h = Height();
  const float top = o.localPosition.y + h / 2;
  if (top <= kCeiling) {
    // A tap replaces the velocity, so its lift is the same however fast the Puff was falling.
    // Otherwise gravity adds up call by call; dt scales just the movement.
    if (gravity.y > 0) velocity = gravity;
    else velocity = velocity + gravity;
  } else {
    // Above the ceiling a tap pulls down instead of lifting.
    if (gravity.y > 0) velocity = velocity - gravity;
    else if (gravity.y < 0) velocity = velocity + gravity;
  }
  o.localPosition = o.localPosition + Scaled(velocity, dt);
  if (o.localPosition.y - h / 2 <= 0) {
    velocity = {};
    o.localPosition = {o.localPosition.x, h / 2, 0};
    // While hasDamage is set the Puff rests on the floor unhurt; otherwise it is thrown up again
    // and loses BOTTOM_ATTACK.
    if (!hasDamage) {
      velocity = {0, Scene_Explore::Get()->UP_GRAVITY, 0};
      CurrentHP -= BOTTOM_ATTACK;
      engine::Audio::Get().PlayFX("se_damage");
      engine::Audio::Get().PlayFX("se_puff_basket_nogoal");
      GotDamage();
      DeathCheck();
    }
  }
}

// There is no floor test, unlike in Fly: the Puff has to drop through the ground to reach
// kFallOutY.
void OnePuffExploer::Fall(float dt) {
  velocity = velocity + gravity;
  gameObject().localPosition = gameObject().localPosition + Scaled(velocity, dt);
}

void OnePuffExploer::DeathCheck() {
  if (CurrentHP > 0) return;
  Scene_Explore* run = Scene_Explore::Get();
  engine::Audio::Get().PlayFX("se_hp_burn");
  // The run's isResume grants the second chance: the Puff falls out and comes back, whereas DEAD
  // ends at the score board.
  current_state = run && run->isResume ? ACTION_TYPE::RESUME : ACTION_TYPE::DEAD;
  if (run) run->SetEnabled(false);
  // A tap may have left gravity pointing up, and the Puff would then rise instead of falling.
  gravity = {0, -(run ? run->GRAVITY : 0.048f), 0};
}

void OnePuffExploer::Update() {
  Scene_Explore* run = Scene_Explore::Get();
  // Whether the run is enabled is not tested, because DEAD and RESUME play while it is disabled.
  if (char_value == -1 || finished_ || !run || run->isPauseGame) return;
  const float dt = engine::World::Get().deltaTime();
  engine::GameObject& o = gameObject();
  if (current_state == ACTION_TYPE::WAIT) {
    if (waitTime > 0) waitTime -= dt;
    if (waitTime <= 0) current_state = ACTION_TYPE::FLYING;
  }
  switch (current_state) {
    case ACTION_TYPE::FLYING:
      if (!run->CountingDown()) Fly(dt);
      break;
    case ACTION_TYPE::DEAD:
      if (o.localPosition.y > kFallOutY) Fall(dt);
      // Tested again after the fall, so the frame that crosses the line also ends the run;
      // finished_ keeps the score board from being shown twice.
      if (o.localPosition.y <= kFallOutY) {
        finished_ = true;
        run->ShowScoreBoard();
        engine::Audio::Get().PlayFX("se_adventure_result");
      }
      break;
    case ACTION_TYPE::RESUME:
      // This object's isResume marks the way back up, while the run's marks the chance itself. The
      // Puff falls out first, then rises at 1 world unit, or 480 layout units, per second to
      // kResumeY.
      if (!isResume && o.localPosition.y > kFallOutY) Fall(dt);
      if (!isResume && o.localPosition.y <= kFallOutY) {
        engine::Audio::Get().PlayFX("se_continue");
        isResume = true;
        velocity = {};
      }
      if (isResume && o.localPosition.y < kResumeY) o.localPosition = o.localPosition + Scaled({0, 1, 0}, dt);
      if (isResume && o.localPosition.y >= kResumeY) {
        // The shake shields the Puff from hits as it re-enters the course.
        GotDamage();
        current_state = ACTION_TYPE::FLYING;
        velocity = gravity;
        isResume = false;
        // The chance is spent: unless the flag is set again, the next death leads to DEAD.
        run->isResume = false;
        run->SetEnabled(true);
        SetDoubleHP(false);
      }
      break;
    default:
      break;
  }
  AfterFrame(dt);
}

void OnePuffExploer::AfterFrame(float dt) {
  Scene_Explore* run = Scene_Explore::Get();
  if (current_state == ACTION_TYPE::FLYING) {
    // Flying costs 1 HP every 2 seconds, so this drain alone empties 60 HP in two minutes.
    reduceHpTime -= dt;
    if (reduceHpTime <= 0) {
      reduceHpTime = 2;
      CurrentHP -= 1;
      if (CurrentHP <= 0) {
        // Worn out: the run ends without the second chance.
        current_state = ACTION_TYPE::DEAD;
        run->SetEnabled(false);
        gravity = {0, -run->GRAVITY, 0};
      }
    }
  }
  if (current_state == ACTION_TYPE::WAIT || current_state == ACTION_TYPE::FLYING) {
    if (sprite_hp) sprite_hp->fillAmount = MaxHP > 0 ? CurrentHP / MaxHP : 0.f;
    if (label_hp)
      label_hp->text = std::to_string(static_cast<int64_t>(CurrentHP)) + "/" + std::to_string(static_cast<int64_t>(MaxHP));
  } else if (current_state == ACTION_TYPE::DEAD || current_state == ACTION_TYPE::RESUME) {
    if (sprite_hp) sprite_hp->fillAmount = 0;
    if (label_hp) label_hp->text = "0/" + std::to_string(static_cast<int64_t>(MaxHP));
  }
  // DEAD and RESUME are left out so that a touch cannot undo their downward gravity.
  if (current_state == ACTION_TYPE::NONE || current_state == ACTION_TYPE::FLYING) {
    if (engine::Input::touchCount() > 0) {
      const engine::Touch t = engine::Input::GetTouch(0);
      // The lift is set in the frame in which the touch begins; a finger held longer already pulls
      // down. With no touch the last gravity stays.
      gravity = t.phase == engine::TouchPhase::Began ? Vec3{0, run->UP_GRAVITY, 0} : Vec3{0, -run->GRAVITY, 0};
    }
  }
}

void OnePuffExploer::Hit(float taken) {
  CurrentHP -= taken;
  velocity = gravity;
}

void OnePuffExploer::OnTriggerEnter2D(engine::Collider2D& other) {
  // HP is still 0 or less during RESUME, so going on to DeathCheck would start the death again.
  if (current_state == ACTION_TYPE::RESUME || char_value == -1) return;
  if (current_state == ACTION_TYPE::FLYING && !hasDamage) {
    const std::string& tag = other.gameObject().tag;
    bool hit = true;
    auto reduced = [](int d, float reduce) {
      // The reduction is cut to whole HP: damage 30 with 0.15 takes off 4, not 4.5, and leaves 26.
      return static_cast<float>(d - static_cast<int>(static_cast<float>(d) * reduce));
    };
    if (tag == "Brick") {
      const auto* brick = other.gameObject().GetComponent<Cell_Brick>();
      Hit(reduced(brick ? brick->damage : 0, reduceBlockDamage));
    } else if (tag == "bottom") {
      velocity = {0, Scene_Explore::Get() ? Scene_Explore::Get()->UP_GRAVITY : 0.94f, 0};
      CurrentHP -= BOTTOM_ATTACK;
    } else if (tag == "madbird" || tag == "paperair") {
      const auto* enemy = other.gameObject().GetComponent<Enemy_Object>();
      Hit(reduced(enemy ? enemy->damage : 0, tag == "madbird" ? reduceBirdDamage : reducePlaneDamage));
    } else {
      // Pickups end up here: they handle the contact in their own trigger method and do no damage.
      hit = false;
    }
    if (hit) {
      engine::Audio::Get().PlayFX("se_damage");
      engine::Audio::Get().PlayFX("se_puff_basket_nogoal");
      GotDamage();
    }
  }
  DeathCheck();
}

namespace {
#define FW_EXPLOER_FIELD(field) \
  engine::fields::MakeEntry<OnePuffExploer, decltype(OnePuffExploer::field), &OnePuffExploer::field>(#field)
// One table serves both GetField and SetField, so a field added here can be read and written under
// its member name.
const std::vector<engine::fields::Entry>& ExploerFields() {
  static const std::vector<engine::fields::Entry> table{
      FW_EXPLOER_FIELD(MaxHP),          FW_EXPLOER_FIELD(CurrentHP),         FW_EXPLOER_FIELD(hasDamage),
      FW_EXPLOER_FIELD(char_value),     FW_EXPLOER_FIELD(velocity),          FW_EXPLOER_FIELD(gravity),
      FW_EXPLOER_FIELD(reduceBlockDamage), FW_EXPLOER_FIELD(reducePlaneDamage), FW_EXPLOER_FIELD(reduceBirdDamage),
      FW_EXPLOER_FIELD(current_state),  FW_EXPLOER_FIELD(waitTime),          FW_EXPLOER_FIELD(reduceHpTime),
      FW_EXPLOER_FIELD(isResume),
  };
  return table;
}
#undef FW_EXPLOER_FIELD
}  // namespace

bool OnePuffExploer::GetField(const std::string& name, std::string& out) const {
  if (name == "x" || name == "y") {
    const engine::Vec3 p = gameObject().localPosition;
    out = engine::fields::Number(name == "x" ? p.x : p.y);
    return true;
  }
  return engine::fields::GetFrom(*this, ExploerFields(), name, out) || Behaviour::GetField(name, out);
}

engine::Behaviour::FieldSet OnePuffExploer::SetField(const std::string& name, const std::string& value) {
  if (name == "x" || name == "y") {
    float v = 0;
    try {
      size_t used = 0;
      v = std::stof(value, &used);
      // stof stops at the first character it cannot use, so the length test rejects input such as
      // 12abc; empty or out-of-range text throws instead.
      if (used != value.size()) return FieldSet::BadValue;
    } catch (const std::exception&) {
      return FieldSet::BadValue;
    }
    (name == "x" ? gameObject().localPosition.x : gameObject().localPosition.y) = v;
    return FieldSet::Done;
  }
  const FieldSet r = engine::fields::SetIn(*this, ExploerFields(), name, value);
  return r != FieldSet::NoSuchField ? r : Behaviour::SetField(name, value);
}

engine::GameObject& Exploer_PuffPool::GetReadyPuff(int index, engine::GameObject& parent) {
  // The level picks just the picture, whose number is capped at 30; HP and char_value are not set
  // here.
  const int level = std::clamp(index, 1, kLevels);
  engine::GameObject& obj = parent.AddChild("adventurer");
  obj.tag = "Puff";
  auto& sprite = obj.AddComponent<engine::UISprite>();
  sprite.spriteName = std::to_string(std::min(level, 30));
  sprite.depth = 170;
  sprite.MakePixelPerfect();
  auto& body = obj.AddComponent<engine::Rigidbody2D>();
  // Fly and Fall set the position themselves, so the physics step must not apply forces to the
  // body.
  body.bodyType = engine::BodyType::Kinematic;
  // Bricks and pickups are moved into the Puff; it must meet them even while it hovers still.
  body.neverSleeps = true;
  // The Puff's round body, a little inside its picture so that a brush of its leaves or ears
  // does not count as a hit.
  auto& coll = obj.AddComponent<engine::CircleCollider2D>();
  coll.radius = 42;
  auto& puff = obj.AddComponent<OnePuffExploer>();
  puff.sprite_char = &sprite;
  puff.current_state = ACTION_TYPE::NONE;
  return obj;
}

}  // namespace fw

/*
 * Runs one creature's life on the board. FixedUpdate drives it: a working creature counts down to
 * its next step and its next gold drop, a resting one counts down its rest and then goes back to
 * work. Presses and drags move it, and contacts go to MergeRule, where the dragged creature
 * removes itself and the other one is upgraded a moment later. Level, state and timers are kept in
 * the shared record, while the sprites, labels and badge here only show them. While the adventure
 * choice is open, a press selects the creature or offers to wake it, and merging is off.
 */
#include "basket/board_puff.h"


#include "basket/basket_objects.h"
#include "basket/scene_basket.h"
#include "core/analytics.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/general_popups.h"
#include "core/popup_base.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/screen.h"
#include "engine/tween.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Vec3;

// --- the record's fields for the driver ---

bool BoardPuffRecordFields::GetField(const std::string& name, std::string& out) const {
  // The place comes from the object, so x and y can be read even when there is no record; the
  // other names need one.
  if (name == "x") return out = engine::fields::Number(gameObject().localPosition.x), true;
  if (name == "y") return out = engine::fields::Number(gameObject().localPosition.y), true;
  if (!puff) return false;
  if (name == "char_value") return out = std::to_string(puff->char_value), true;
  if (name == "state") return out = StateName(puff->state), true;
  if (name == "deltaRecoverTime") return out = engine::fields::Number(puff->deltaRecoverTime), true;
  if (name == "deltaPoopTime") return out = engine::fields::Number(puff->deltaPoopTime), true;
  return false;
}

engine::Behaviour::FieldSet BoardPuffRecordFields::SetField(const std::string& name, const std::string& value) {
  // Unlike reading, setting needs a record even for x and y. Level and state are not in the list
  // below, so a script can read but not change them.
  if (!puff) return FieldSet::NoSuchField;
  float* target = name == "x"                  ? &gameObject().localPosition.x
                  : name == "y"                ? &gameObject().localPosition.y
                  : name == "deltaRecoverTime" ? &puff->deltaRecoverTime
                  : name == "deltaPoopTime"  ? &puff->deltaPoopTime
                                             : nullptr;
  if (!target) return FieldSet::NoSuchField;
  // Parsed before anything is written, so a bad value leaves the field as it was.
  auto v = ParseFloat(value);
  if (!v) return FieldSet::BadValue;
  *target = *v;
  return FieldSet::Done;
}

// --- board creature ---

namespace {

constexpr float kStep = 5;
constexpr engine::Color kRestTint{1, 0.38f, 0.38f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

// False as well when there is no basket scene or it has no adventure popup, so callers then behave
// as on the plain board.
bool AdventurePopupOpen() {
  Scene_Basket* scene = Scene_Basket::Get();
  return scene && scene->popupAdventure && scene->popupAdventure->gameObject().activeSelf();
}

}  // namespace

// The test is "at or above", so an empty table makes levels from 0 up count as top, and neither
// merging nor upgrading happens.
bool BoardPuff::IsTopLevel(int32_t level) {
  return level >= static_cast<int32_t>(GameManager::Get().puffInfo.size());
}

// Bands of three levels: level 9 costs 3 leaves, level 10 costs 4, and from 28 on the price stays
// at 15. Levels below 1 fall in the first band.
int32_t BoardPuff::PriceRecoverFor(int32_t level) {
  if (level <= 3) return 1;
  if (level <= 6) return 2;
  if (level <= 9) return 3;
  if (level <= 12) return 4;
  if (level <= 15) return 5;
  if (level <= 18) return 7;
  if (level <= 21) return 9;
  if (level <= 24) return 11;
  if (level <= 27) return 13;
  return 15;
}

int32_t BoardPuff::GetPriceRecover() const { return PriceRecoverFor(level()); }

// The built-in drop is a hidden template; MakePoop builds a new one for each visible drop.
void BoardPuff::Awake() {
  if (sprite_poop) sprite_poop->SetActive(false);
}

void BoardPuff::Start() {
  // The drop this Puff missed while the player was elsewhere: one, whatever the time away.
  if (puff->state == STATE::WORKING && puff->GetPoopTime(true) < GameManager::Get().basketSceneTime) MakePoop(false);
}

// The values are copied into this creature's own record, so the one passed in is neither kept nor
// changed. The picture and the drop label are derived from the record and must be refreshed after
// it.
void BoardPuff::MakeBasketPuff(const OneBasketPuff& record) {
  puff->MakeBasketPuff(record.char_value, record.state, true);
  SetPicture();
  if (label_gold) label_gold->text = Utility::BeautyMoney(puff->GetPoopGold(), false);
}

engine::Vec2 BoardPuff::PictureSize() const {
  return sprite_char ? engine::Vec2{sprite_char->width, sprite_char->height} : basket::kPuffPicture;
}

void BoardPuff::SetPicture() {
  if (!sprite_char) return;
  sprite_char->spriteName = std::to_string(puff->char_value);
  sprite_char->width = basket::kPuffPicture.x;
  sprite_char->height = basket::kPuffPicture.y;
  if (collider) collider->SetSize(PictureSize() * 0.6f);
}

// Also the way out of a rest. The drop timer starts from its full length, so time left from before
// the rest is not carried over.
void BoardPuff::BeginWorking() {
  const bool wasResting = puff->state == STATE::RECOVER;
  puff->state = STATE::WORKING;
  puff->deltaPoopTime = puff->GetPoopTime(true);
  if (wasResting && obj_recover) {
    obj_recover->Destroy();
    obj_recover = nullptr;
    // The label is a child of the destroyed badge, so both pointers are cleared together;
    // ShowRemainTime then does nothing.
    label_counter = nullptr;
  }
  if (sprite_char) sprite_char->color = kWhite;
}

// Starts a full rest, with the length from the creature's table row. SetRecoverTime is the variant
// for a rest that is already partly over.
void BoardPuff::BeginRecover() {
  puff->deltaRecoverTime = puff->baseInfo.RECOVER_TIME;
  puff->state = STATE::RECOVER;
  MakeBadge(puff->deltaRecoverTime);
}

void BoardPuff::SetRecoverTime(float time) {
  puff->deltaRecoverTime = time;
  puff->state = STATE::RECOVER;
  MakeBadge(time);
}

void BoardPuff::MakeBadge(float time) {
  // A creature may be sent to rest while it already has a badge, so the old one goes first and
  // there is at most one.
  if (obj_recover) obj_recover->Destroy();
  GameObject& badge = basket::BuildRecoverBadge(gameObject());
  const engine::Vec2 picture = PictureSize();
  // The picture's upper right corner, cut to whole units: 110 / 2 = 55 each way.
  badge.localPosition = {static_cast<float>(static_cast<int>(picture.x) / 2),
                         static_cast<float>(static_cast<int>(picture.y) / 2), 0};
  badge.localScale = {1, 1, 1};
  // The badge shows only during the adventure choice; FixedUpdate keeps this up to date as the
  // popup opens and closes.
  badge.SetActive(AdventurePopupOpen());
  obj_recover = &badge;
  const auto labels = badge.GetComponentsInChildren<engine::UILabel>();
  label_counter = labels.empty() ? nullptr : labels.front();
  ShowRemainTime(time);
}

void BoardPuff::ShowRemainTime(float time) {
  if (label_counter) label_counter->text = Utility::CountdownText(time);
}

// One step of 5 units along a single axis. It may leave the board; KeepOnBoard, later in the same
// FixedUpdate, brings the creature back.
void BoardPuff::FreeMove() {
  Vec3& at = gameObject().localPosition;
  switch (engine::Random::Game().Range(0, 4)) {
    case 0: at.y -= kStep; break;
    case 1: at.x -= kStep; break;
    case 2: at.x += kStep; break;
    default: at.y += kStep; break;
  }
}

// A 720-wide screen gives (720 - 540) / 2 = 90. A screen narrower than 540 gives a negative
// margin, which pulls the limits in KeepOnBoard inwards.
int BoardPuff::SideMargin() { return (static_cast<int>(engine::Screen::width()) - 540) / 2; }

// A creature past an edge is set well inside it, not on it, so its next step does not take it out
// again. With a margin of 90, x = -91 becomes -40 and x = 631 becomes 590. This holds for a
// dragged creature too.
void BoardPuff::KeepOnBoard() {
  const int h = SideMargin();
  Vec3& at = gameObject().localPosition;
  if (at.x < static_cast<float>(-h)) at.x = static_cast<float>(50 - h);
  if (at.x > static_cast<float>(h + 540)) at.x = static_cast<float>(h + 500);
  if (at.y > 960) at.y = 900;
  if (at.y < 0) at.y = 50;
}

// Takes two calls to end a press: the first after the release only marks the step, the second
// clears isClicked. In between, MergeRule still sees this creature as the dragged one.
void BoardPuff::EndPressAfterStep() {
  if (!releasing_) return;
  if (!releaseStepSeen_) {
    releaseStepSeen_ = true;  // this step's contacts still see the Puff pressed
    return;
  }
  releasing_ = false;
  isClicked = false;
}

void BoardPuff::FixedUpdate() {
  EndPressAfterStep();
  const float dt = engine::World::Get().fixedDeltaTime();
  switch (puff->state) {
    case STATE::RECOVER: {
      const bool shown = AdventurePopupOpen();
      if (obj_recover) obj_recover->SetActive(shown);
      // The tint goes with the badge: red only while the choice is open and a badge exists, white
      // otherwise.
      if (sprite_char) sprite_char->color = shown && obj_recover ? kRestTint : kWhite;
      puff->deltaRecoverTime -= dt;
      ShowRemainTime(puff->deltaRecoverTime);
      if (puff->deltaRecoverTime <= 0) BeginWorking();
      break;
    }
    case STATE::WORKING:
      // Wandering and gold run on separate timers. A step comes every 1.8 to 2.3 seconds, drawn
      // anew each time so that the creatures do not move in unison.
      deltaTime -= dt;
      if (deltaTime <= 0) {
        deltaTime = engine::Random::Game().Range(1.8f, 2.3f);
        FreeMove();
      }
      puff->deltaPoopTime -= dt;
      if (puff->deltaPoopTime <= 0) {
        puff->deltaPoopTime = puff->GetPoopTime(true);
        MakePoop(true);
      }
      break;
    // Returns instead of breaking, so a creature without a state is not moved back onto the board
    // either.
    case STATE::NONE: return;
  }
  KeepOnBoard();
}

// The gold is credited before the isAni check, so the silent drop made by Start pays the same as a
// visible one. What follows is only sound and picture.
void BoardPuff::MakePoop(bool isAni) {
  const int64_t gold = puff->GetPoopGold();
  if (label_gold) label_gold->text = Utility::BeautyMoney(gold, false);
  GameManager::Get().tplayer.AddGold(gold);
  if (!isAni) return;
  engine::Audio::Get().PlayFX("se_gold_farming");
  auto& tweens = gameObject().world().tweens();
  if (sprite_char) {
    GameObject& picture = sprite_char->gameObject();
    tweens.Scale(picture, {1, 1, 1}, 1.f).From(Vec3{0.9f, 0.9f, 1});
  }
  Scene_Basket* scene = Scene_Basket::Get();
  const engine::Vec2 picture = PictureSize();
  GameObject& drop = basket::BuildGoldDrop(gameObject(), Utility::BeautyMoney(gold, false));
  drop.localScale = {1, 1, 1};
  drop.localPosition = {picture.x * 0.5f, -(picture.y * 0.5f), 0};
  // The drop moves from the creature to the board's anchor, so it stays where it fell while the
  // creature wanders on. The world position is read before the change of parent and set again
  // after it, because the local position means something else there.
  if (scene && scene->obj_anchor) {
    const Vec3 at = drop.position();
    drop.SetParent(scene->obj_anchor);
    drop.SetPosition(at);
  }
  drop.SetActive(true);
  engine::Ref<GameObject> obj = drop.ref();
  engine::UISetAlpha(drop, 0);
  // Two seconds of fading in, then two of fading out while rising 50 units; the drop is destroyed
  // when the rise ends. The callbacks check the Ref because the scene may be left in those four
  // seconds.
  tweens.Float(drop, 0.f, 1.f, 2.f, [obj](float a) { if (obj) engine::UISetAlpha(*obj, a); })
      .OnComplete([obj] {
        if (!obj) return;
        auto& t = obj->world().tweens();
        t.Float(*obj, 1.f, 0.f, 2.f, [obj](float a) { if (obj) engine::UISetAlpha(*obj, a); });
        t.LocalMove(*obj, obj->localPosition + Vec3{0, 50, 0}, 2.f).OnComplete([obj] {
          if (!obj) return;
          obj->SetActive(false);
          obj->Destroy();
        });
      });
}

void BoardPuff::UpgradePuff() {
  engine::Audio::Get().PlayFX("se_puff_compose");
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  // Done before the top level check: reaching this point completes the tutorial's merge step even
  // if the level cannot rise.
  if (p.tutorial == 2) p.tutorial = 3;
  if (IsTopLevel(level())) return;

  GameObject& fx = basket::BuildMergeEffect(gameObject());
  fx.localScale = {1, 1, 1};
  fx.localPosition = {0, 0, 0};
  fx.SetActive(true);
  engine::Ref<GameObject> fxRef = fx.ref();
  gameObject().world().tweens().Delay(fx, 1.f, [fxRef] {
    if (fxRef) fxRef->Destroy();
  });

  puff->char_value += 1;
  SetPicture();
  // The table row must follow the new level before the label and BeginWorking ask the record for
  // its gold and drop time.
  puff->baseInfo.Set(FindPuffInfo(gm.puffInfo, puff->char_value));
  if (label_gold) label_gold->text = Utility::BeautyMoney(puff->GetPoopGold(), false);
  // A resting creature that is merged wakes here and loses its badge.
  BeginWorking();

  const int32_t lv = puff->char_value;
  // Only the first creature of a level enters the book, and only then are the new-creature mark
  // set, the book saved and the event logged. The range check protects the array index.
  if (lv >= 0 && lv < kBookSize && !p.myBookInfo[static_cast<size_t>(lv)]) {
    gm.getNewPuff = true;
    p.myBookInfo[static_cast<size_t>(lv)] = true;
    p.SaveAdventureInfo();
    Analytics::LogEvent("UPGRADE_PUFF", {{"LEVEL", std::to_string(lv)}});
  }
  if (Scene_Basket* scene = Scene_Basket::Get()) scene->SavePuffData();
}

// With the choice closed, a press marks the creature as dragged and a release is put off to
// EndPressAfterStep. With it open, a press chooses the creature or asks to wake it, but a release
// still takes the first branch, so a press begun earlier can end.
void BoardPuff::OnPress(bool pressed) {
  if (!pressed || !AdventurePopupOpen()) {
    if (!pressed && isClicked) {
      releasing_ = true;
      releaseStepSeen_ = false;
      return;
    }
    // A new press cancels a release still waiting; otherwise the next step would end the new
    // press.
    releasing_ = false;
    isClicked = pressed;
    return;
  }
  Scene_Basket* scene = Scene_Basket::Get();
  if (!scene) return;
  if (puff->state != STATE::RECOVER) scene->SelectedAdventurePuff(this);
  else AskToWake();
}

void BoardPuff::AskToWake() {
  const int32_t price = GetPriceRecover();
  auto* popup = dynamic_cast<Popup_YESNO*>(GameManager::Get().ShowPopup("Popup_YESNO"));
  if (!popup) return;
  if (popup->label_text) popup->label_text->text = Localization::Get().Format("S00141", {std::to_string(price)});
  popup->isGold = false;
  popup->isSellingItem = true;
  popup->price = static_cast<uint64_t>(price);
  // The creature may be gone when the player answers, so the callback holds a Ref and charges
  // nothing if it is empty. The price is captured too, so the amount taken is the amount shown.
  engine::Ref<BoardPuff> self = ref<BoardPuff>();
  popup->Insert_callback([self, price](int32_t answer) {
    if (answer != 1 || !self) return;
    PlayerState& p = GameManager::Get().tplayer;
    if (p.MyLeaf() < price) {
      auto* ask = dynamic_cast<Popup_YESNO*>(GameManager::Get().ShowPopup("Popup_YESNO"));
      if (!ask) return;
      if (ask->label_text) ask->label_text->text = Localization::Get().Text("UI_NOT_ENOUGH_LEAVES");
      ask->isSellingItem = false;
      ask->Insert_callback([](int32_t yes) {
        if (yes != 1) return;
        ShowPopupAtPage("Popup_Shop", "Leaf");
      });
      return;
    }
    p.SubLeaf(price);
    if (Scene_Basket* scene = Scene_Basket::Get()) scene->SelectedAdventurePuff(self.get());
  });
}

// The creature is set to the pointer's place and the delta is ignored, so it cannot drift away
// from the finger.
void BoardPuff::OnDrag(engine::Vec2) {
  const engine::Vec2 at = engine::Input::mousePosition();
  gameObject().SetPosition({at.x, at.y, 0});
}

void BoardPuff::OnTriggerEnter2D(engine::Collider2D& other) { MergeRule(other); }
void BoardPuff::OnCollisionEnter2D(engine::Collider2D& other) { MergeRule(other); }

// Each creature of a touching pair runs this for itself. When a level 4 is dragged onto another
// level 4, the dragged one leaves the list and is destroyed, and the one lying still becomes level
// 5. Either side may run first.
void BoardPuff::MergeRule(engine::Collider2D& other) {
  if (IsTopLevel(level()) || AdventurePopupOpen()) return;
  GameObject& otherObj = other.gameObject();
  BoardPuff* o = otherObj.GetComponent<BoardPuff>();
  if (!o || o == this) return;
  // A Puff already merged away in this frame takes no part in another merge (the dragged one is
  // removed first when its side of the contact runs first, and still counts for the other side).
  if (gameObject().destroyRequested()) return;
  // With two fingers both can be held at once; then neither side is the one that stays, so nothing
  // merges.
  if (isClicked && o->isClicked) return;
  Scene_Basket* scene = Scene_Basket::Get();
  if (!scene) return;
  if (isClicked) {
    if (otherObj.tag == "Puff" && o->level() == level()) {
      scene->RemovePuff(this);
      gameObject().Destroy();
    }
    // The pressed side ends here whether or not the levels match; the upgrade belongs to the other
    // side.
    return;
  }
  if (otherObj.tag == "Puff" && o->isClicked && o->level() == level() && !scene->isUpgrade) {
    // Set until the delayed call runs, so repeated contacts within the 0.1 seconds do not queue a
    // second upgrade. The callback clears it even if the creature is gone.
    scene->isUpgrade = true;
    engine::Ref<BoardPuff> self = ref<BoardPuff>();
    CoroutineManager::PerformWithDelay(
        [self] {
          if (Scene_Basket* s = Scene_Basket::Get()) s->isUpgrade = false;
          if (self) self->UpgradePuff();
        },
        0.1f);
  }
}

}  // namespace fw

/*
 * Shows a reward box opening and decides when its Puffs reach the basket. OpenGivenBox creates the
 * popup, HandOutHeld draws the levels, and the box's Show presents them. In the basket scene the
 * levels wait in heldForBoard until CloseBox, a loss of focus or OnDestroy places them; in other
 * scenes they join the player's list at once. BoxOpenAnimation poses the box, glow and rewards
 * from its elapsed time, while Box_Base runs a separate clock for the close button. BuildBoxPopup
 * wires the two together for the registered templates.
 */
#include "boxes/box_presentation.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "basket/scene_basket.h"
#include "core/analytics.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

namespace {

// One string shared by all boxes and overwritten by each presentation. LastBoxShown returns a
// reference to it, so a caller that needs the value past the next box must copy it.
std::string& LastShown() {
  static std::string last;
  return last;
}

struct BoxLook {
  const char* closed;
  const char* open;
  const char* titleKey;
};
BoxLook LookOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Paper: return {"box_paper", "box_paper_open", "UI_BOX_PAPER"};
    case BoxKind::Fabric: return {"box_fabric", "box_fabric_open", "UI_BOX_FABRIC"};
    case BoxKind::Wooden: return {"box_wooden", "box_wooden_open", "UI_BOX_WOODEN"};
    case BoxKind::Magic: return {"box_magic", "box_magic_open", "UI_BOX_MAGIC"};
  }
  return {"box_paper", "box_paper_open", "UI_BOX_PAPER"};
}

// Where the rewards settle: one in the middle, three in a row, five as three over two.
std::vector<Vec2> SlotsFor(int n) {
  // Reward i flies to slot i, so this is also the order of appearance: with five, the upper row
  // fills first. A count other than 1 or 3 gets the five-slot layout.
  if (n == 1) return {{0, 150}};
  if (n == 3) return {{-140, 150}, {0, 190}, {140, 150}};
  return {{-140, 230}, {0, 260}, {140, 230}, {-75, 90}, {75, 90}};
}

float SlotSize(int n) { return n == 1 ? 220.f : n == 3 ? 130.f : 118.f; }

// Overshooting ease for the rewards popping out.
float EaseOutBack(float t) {
  // Starts at 0, passes 1 and settles back to it: t = 0.5 already gives about 1.09, so positions
  // and sizes built on it briefly overshoot by up to a tenth.
  const float c1 = 1.70158f, c3 = c1 + 1;
  const float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

// The "Lv. N" under a reward's picture (empty for gold and leaves).
void SetLevelText(engine::UISprite& picture, const std::string& level) {
  GameObject* child = picture.gameObject().FindChild("label_level");
  if (auto* label = child ? child->GetComponent<engine::UILabel>() : nullptr)
    label->text = level.empty() ? "" : Localization::Get().Format("UI_BOX_LEVEL", {level});
}

constexpr float kIntroSeconds = 0.5f;  // the popup's slide-in
constexpr Vec2 kBoxAt{0, -150};

}  // namespace

// --- the opening ---

void BoxOpenAnimation::Restart() {
  elapsed = 0;
  lidOpen = false;
  shown = 0;
  Update();
}

void BoxOpenAnimation::Update() {
  elapsed += engine::World::Get().deltaTime();
  // Negative while the popup slides in; the thresholds below count from the end of that slide.
  const float t = elapsed - kIntroSeconds;
  if (sprite_box) {
    GameObject& box = sprite_box->gameObject();
    if (t < kShakeEnd) {
      // The box rocks, faster and faster, before it bursts open.
      const float strength = std::max(0.f, t) / kShakeEnd;
      // strength is 0 during the intro and nears 1 at kShakeEnd, so the box stands still at first
      // and its swing then widens to 9 degrees at most.
      box.localEulerAngles.z = 9.f * strength * std::sin(t * 38.f);
      box.localScale = {1, 1, 1};
    } else {
      box.localEulerAngles.z = 0;
      const float pop = std::min(1.f, (t - kShakeEnd) / 0.25f);
      // Half a sine wave over 0.25 s: the scale climbs to 1.18 at the midpoint and is back at
      // about 1 when pop reaches 1, where it stays.
      const float s = 1.f + 0.18f * std::sin(pop * 3.14159f);
      box.localScale = {s, s, 1};
      if (!lidOpen) {
        lidOpen = true;
        sprite_box->spriteName = openSprite;
        engine::Audio::Get().PlayFX("se_puff_compose");
      }
    }
  }
  if (sprite_glow) {
    const float g = lidOpen ? std::min(1.f, (t - kShakeEnd) / 0.4f) : 0.f;
    sprite_glow->SetAlpha(0.6f * g);
    GameObject& glow = sprite_glow->gameObject();
    glow.localEulerAngles.z = elapsed * 12.f;
    glow.localScale = {0.6f + 0.4f * g, 0.6f + 0.4f * g, 1};
  }
  int32_t out = 0;
  for (size_t i = 0; i < rewards.size(); ++i) {
    engine::UISprite* r = rewards[i];
    if (!r) continue;
    const float start = kFirstOut + kBetween * static_cast<float>(i);
    const float u = std::clamp((t - start) / kFlight, 0.f, 1.f);
    GameObject& o = r->gameObject();
    o.SetActive(t >= start);
    if (t < start) continue;
    ++out;
    const Vec2 to = i < slots.size() ? slots[i] : Vec2{};
    const float e = EaseOutBack(u);
    // Out of the box on an arc to its place, growing from nothing.
    const float arc = 80.f * std::sin(u * 3.14159f);
    o.localPosition = {boxAt.x + (to.x - boxAt.x) * e, boxAt.y + (to.y - boxAt.y) * e + arc, 0};
    // Rounding can leave e just below 0 at launch, and a negative scale would mirror the picture.
    const float s = std::max(0.f, e);
    o.localScale = {s, s, 1};
    // Then a gentle bob, each a little out of step with the others.
    if (u >= 1) o.localPosition.y += 4.f * std::sin((t - start) * 3.f + static_cast<float>(i));
  }
  shown = out;
}

// --- Box_Base ---

void Box_Base::Awake() {
  Popup_Base::Awake();
  if (obj_button) obj_button->SetActive(false);
}

// Level i goes to picture i. Levels beyond the pictures are still recorded in contents and
// LastShown, and pictures beyond the levels keep what they had; a mismatch only logs a warning.
// Levels 5 and 9 are recorded as "5,9" and shown with the sprites 5@256 and 9@256.
void Box_Base::ShowLevels(const std::vector<int32_t>& levels) {
  contents.clear();
  std::string list;
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string level = std::to_string(levels[i]);
    contents.push_back(level);
    list += (i ? "," : "") + level;
    if (i < pictures_.size() && pictures_[i]) {
      pictures_[i]->spriteName = FormatText("{0}@256", {level});
      SetLevelText(*pictures_[i], level);
    }
  }
  if (levels.size() != pictures_.size())
    Log::Warning(std::string(Id()) + " : " + std::to_string(levels.size()) + " rewards for " +
                 std::to_string(pictures_.size()) + " pictures");
  LastShown() = std::string(Id()) + " " + list;
  Restart();
}

void Box_Base::Restart() {
  shownTime = 0;
  buttonShown_ = false;
  if (obj_button) obj_button->SetActive(false);
  if (ani) ani->Restart();
}

void Box_Base::Update() {
  // Returning here also stops shownTime until the next Restart. Box_Paper's gold fade reads that
  // clock and is full at 3 s, so it relies on buttonDelay being no shorter than that.
  if (buttonShown_) return;
  shownTime += engine::World::Get().deltaTime();
  if (shownTime >= buttonDelay) {
    buttonShown_ = true;
    if (obj_button) obj_button->SetActive(true);
    OnButtonShown();
  }
}

void Box_Base::OnBackKey() {
  // The back key closes the box once it can be closed, as its button does.
  if (buttonShown_) CloseBox();
}

void Box_Base::CloseBox() {
  // A second press while the popup is leaving would otherwise play the sound and run the callback
  // again.
  if (hiding()) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  // Placing comes before the callback, so a callback that fails cannot keep the Puffs out of the
  // basket.
  PlaceHeld(false);
  if (UsesCallback() && boxCallback) {
    // A std::exception from the callback is logged and goes no further, so Hide still runs and the
    // player is not stuck behind the box.
    try {
      boxCallback();
    } catch (const std::exception& e) {
      Log::Error(std::string(Id()) + " : close callback failed: " + e.what());
    }
  }
  Hide();
}

void Box_Base::HoldForBoard(std::vector<int32_t> levels) {
  heldForBoard.insert(heldForBoard.end(), levels.begin(), levels.end());
}

void Box_Base::PlaceHeld(bool sceneEnding) {
  if (heldForBoard.empty()) return;
  std::vector<int32_t> levels;
  // Emptying the member before placing leaves nothing for a later call. Losing focus and then
  // closing the box, for example, places the Puffs once.
  levels.swap(heldForBoard);
  PlaceHeldPuffs(levels, sceneEnding);
}

void Box_Base::OnApplicationFocus(bool focus) {
  // The player may never come back to close the box: the held Puffs go where they belong now.
  if (!focus && !heldForBoard.empty()) {
    Log::Info(std::string(Id()) + " : focus lost with " + std::to_string(heldForBoard.size()) +
              " Puffs held for the board; placed now");
    PlaceHeld(false);
  }
}

void Box_Base::OnDestroy() {
  if (!heldForBoard.empty()) {
    Log::Info(std::string(Id()) + " : closed by the scene with " + std::to_string(heldForBoard.size()) +
              " Puffs held for the board; placed now");
    PlaceHeld(true);
  }
  Popup_Base::OnDestroy();
}

// --- the boxes ---

void Box_Paper::ShowPicture(const std::string& picture, const std::string& content) {
  // Clears what an earlier reward left: the level text goes, and the amount label is active for
  // gold alone, transparent until Update fades it in. ShowPuff therefore sets its level text after
  // this call.
  if (sprite_puff) {
    sprite_puff->spriteName = picture;
    SetLevelText(*sprite_puff, "");
  }
  if (label_gold) {
    label_gold->gameObject().SetActive(content == "gold");
    label_gold->SetAlpha(0);
  }
  Restart();
  contents = {content};
  LastShown() = std::string(Id()) + " " + content;
}

void Box_Paper::ShowPuff(int32_t level) {
  ShowPicture(FormatText("{0}@256", {std::to_string(level)}), std::to_string(level));
  if (sprite_puff) SetLevelText(*sprite_puff, std::to_string(level));
}

void Box_Paper::ShowGold(int64_t amount) {
  ShowPicture("gold@256", "gold");
  if (label_gold) label_gold->text = FormatText("{0}", {Utility::BeautyMoneyTiny(amount, false)});
  contents = {"gold", std::to_string(amount)};
  LastShown() = std::string(Id()) + " gold " + std::to_string(amount);
}

void Box_Paper::ShowLeaf() { ShowPicture("leaf@256", "leaf"); }

void Box_Paper::Update() {
  Box_Base::Update();
  // The gold amount fades in over 1 s after a 2-second wait.
  if (label_gold && label_gold->gameObject().activeSelf())
    label_gold->SetAlpha(std::clamp(shownTime - 2.f, 0.f, 1.f));
}

// The 3 here and the 5s below repeat the puffs counts in kKinds and must change with them. This
// box raises the tree's counter when the close button appears; the wooden and magic boxes do so as
// soon as they are shown.
void Box_Fabric::OnButtonShown() { AddToTreeBasketCounter(3); }

void Box_Wooden::Show(const std::vector<int32_t>& levels) {
  ShowLevels(levels);
  AddToTreeBasketCounter(5);
}

void Box_Magic::Show(const std::vector<int32_t>& levels) {
  if (obj_button) obj_button->SetActive(false);
  ShowLevels(levels);
  AddToTreeBasketCounter(5);
}

// Returns the drawn levels for the presentation, whichever way the Puffs are handed out. Book
// flags are set at the draw, even for Puffs still held; PlaceHeldPuffs later sets the same flags
// again, which changes nothing.
std::vector<int32_t> HandOutHeld(BoxKind kind, Box_Base* box) {
  const BoxKindInfo& info = InfoOf(kind);
  PlayerState& p = GameManager::Get().tplayer;
  const bool inBasket = engine::World::Get().activeSceneName() == "Scene_Basket" && Scene_Basket::Get();
  std::vector<int32_t> levels;
  for (int32_t i = 0; i < info.puffs; ++i) {
    const int32_t level = LevelOf(kind, DrawBoxR());
    levels.push_back(level);
    if (level >= 0 && static_cast<size_t>(level) < p.myBookInfo.size()) p.myBookInfo[level] = true;
    if (inBasket) continue;
    auto record = std::make_shared<OneBasketPuff>();
    record->MakeBasketPuff(level, STATE::WORKING, true);
    p.BasketPuff.push_back(std::move(record));
  }
  if (inBasket) {
    if (box) box->HoldForBoard(levels);
    else PlaceHeldPuffs(levels);  // no presentation to wait for
  }
  return levels;
}


const std::string& LastBoxShown() { return LastShown(); }

// Gives null when there is no popup or it is not a Box_Base, since dynamic_cast passes a null
// pointer through. Callers must allow for that.
Box_Base* ShowBoxPresentation(BoxKind kind) {
  Popup_Base* popup = GameManager::Get().ShowPopup(InfoOf(kind).presentation);
  auto* box = dynamic_cast<Box_Base*>(popup);
  if (!box) Log::Error(std::string("Box : no presentation ") + InfoOf(kind).presentation);
  return box;
}

Box_Base* OpenGivenBox(BoxKind kind, const std::string& event) {
  engine::Audio::Get().PlayFX("se_base_btn");
  engine::Audio::Get().PlayFX("se_chest_open");
  Analytics::LogEvent(event, {{"AMOUNT", "1"}});
  // The popup has to exist before HandOutHeld, which uses it to hold Puffs for the board. Without
  // it the levels are still handed out and only the show is skipped.
  Box_Base* box = ShowBoxPresentation(kind);
  const std::vector<int32_t> levels = HandOutHeld(kind, box);
  if (box) box->Show(levels);
  return box;
}

// --- templates ---

GameObject& BuildBoxPopup(GameObject& parent, BoxKind kind) {
  const BoxKindInfo& info = InfoOf(kind);
  const BoxLook look = LookOf(kind);
  GameObject& root = parent.AddChild(info.presentation);
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root, 1.0f);
  // A second layer of the dim: the shop behind steps well back while the box opens.
  ui::Sprite(root, "dim_deep", "panel_dim", {4000, 4000}, {0, 0}, -9).color = {0, 0, 0, 0.8f};
  Box_Base* box = nullptr;
  switch (kind) {
    case BoxKind::Paper: box = &root.AddComponent<Box_Paper>(); break;
    case BoxKind::Fabric: box = &root.AddComponent<Box_Fabric>(); break;
    case BoxKind::Wooden: box = &root.AddComponent<Box_Wooden>(); break;
    case BoxKind::Magic: box = &root.AddComponent<Box_Magic>(); break;
  }
  auto& title = ui::OutlinedLabel(root, "label_title", Localization::Get().Text(look.titleKey), 40, {440, 60},
                                  {0, 380}, 6);
  title.fontStyle = engine::UILabel::FontStyle::Bold;

  auto& glow = ui::Sprite(root, "sprite_glow", "box_glow", {520, 520}, {0, 60}, 1);
  glow.SetAlpha(0);
  auto& boxSprite = ui::Sprite(root, "sprite_box", look.closed, {300, 300}, kBoxAt, 3);
  auto& ani = root.AddComponent<BoxOpenAnimation>();
  ani.sprite_box = &boxSprite;
  ani.sprite_glow = &glow;
  ani.openSprite = look.open;
  ani.boxAt = kBoxAt;
  box->ani = &ani;

  const int n = info.puffs;
  const float size = SlotSize(n);
  ani.slots = SlotsFor(n);
  for (int i = 0; i < n; ++i) {
    const std::string name = n == 1 ? "sprite_puff" : "sprite_puff" + std::to_string(i + 1);
    auto& picture = ui::Sprite(root, name, "1@256", {size, size}, kBoxAt, 5);
    picture.gameObject().SetActive(false);
    // The level under each Puff.
    auto& level = ui::OutlinedLabel(picture.gameObject(), "label_level", "", n == 1 ? 30 : 24, {size, 34},
                                    {0, -size / 2 - 8}, 7);
    level.fontStyle = engine::UILabel::FontStyle::Bold;
    // pictures_ and rewards receive the same pictures in the same order, which keeps level i,
    // reward i and slot i together as one Puff.
    box->pictures_.push_back(&picture);
    ani.rewards.push_back(&picture);
  }
  if (auto* paper = dynamic_cast<Box_Paper*>(box)) {
    paper->sprite_puff = box->pictures_.front();
    paper->label_gold = &ui::OutlinedLabel(root, "label_gold", "", 48, {300, 64}, {0, 20}, 7);
    paper->label_gold->fontStyle = engine::UILabel::FontStyle::Bold;
    paper->label_gold->gameObject().SetActive(false);
  }
  auto& close = ui::Button(root, "CloseBox", "btn_yellow", {220, 84}, {0, -380}, [box] { box->CloseBox(); }, 8);
  ui::Label(close.gameObject(), "label", Localization::Get().Text("UI_BOX_CLOSE"), 30, {180, 60}, {0, 2},
            {0.36f, 0.24f, 0.16f, 1}, 9)
      .fontStyle = engine::UILabel::FontStyle::Bold;
  box->obj_button = &close.gameObject();
  close.gameObject().SetActive(false);
  return root;
}

void RegisterBoxPresentations() {
  auto& res = engine::Resources::Get();
  // The name after "Popups/" repeats the presentation id in kKinds, by which ShowBoxPresentation
  // asks for the box, so change the two together.
  res.RegisterTemplate("Popups/Box_Paper", [](GameObject& p) -> GameObject& { return BuildBoxPopup(p, BoxKind::Paper); });
  res.RegisterTemplate("Popups/Box_Fabric", [](GameObject& p) -> GameObject& { return BuildBoxPopup(p, BoxKind::Fabric); });
  res.RegisterTemplate("Popups/Box_Wooden", [](GameObject& p) -> GameObject& { return BuildBoxPopup(p, BoxKind::Wooden); });
  res.RegisterTemplate("Popups/Box_Magic", [](GameObject& p) -> GameObject& { return BuildBoxPopup(p, BoxKind::Magic); });
}

}  // namespace fw

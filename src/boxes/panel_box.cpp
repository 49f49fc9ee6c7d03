/*
 * Runs the shop's box page and builds its rows. RefreshTime turns the stored time of the last free
 * paper box, FreeAdCount and the clock into the button's look and the flags waitForFreeBox and
 * canOpenBox, and FixedUpdate counts down between its calls. OpenPaperBox reads those flags and
 * goes either through a leaf payment or through StartAdvert and GrantFreeBox; both routes meet in
 * PaperBox. The other three boxes share OpenPaidBox. Rewards reach the player whether or not a
 * presentation popup could be made, and an opening ends with a save so that price and reward are
 * stored together.
 */
#include "boxes/panel_box.h"

#include "base/log.h"
#include "base/ticks.h"
#include "basket/scene_basket.h"
#include "boxes/panel_box_event.h"
#include "boxes/panel_free_fabric_box.h"
#include "boxes/rewarded_ad.h"
#include "core/analytics.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

namespace {

constexpr double kOneDaySeconds = 86'400;
// The seconds become an integer before the multiplication, so the wait of 1,800 s is added to tick
// counts without rounding.
constexpr int64_t kWaitTicks = static_cast<int64_t>(Panel_Box::kFreeBoxWaitSeconds) * engine::kTicksPerSecond;

// Accepts a null object and calls SetActive only on a real change, so RefreshTime can run often
// without switching objects needlessly.
void SetShown(GameObject* o, bool shown) {
  if (o && o->activeSelf() != shown) o->SetActive(shown);
}

// Converts before dividing, so fractions of a second survive; a moment already past gives a
// negative result, which RefreshTime relies on.
double Seconds(int64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(engine::kTicksPerSecond); }

// The board holds the basket's Puffs in the basket scene: its creatures become the player's list
// before the save, so the save has the Puffs that just came out.
void SaveAfterOpening() {
  if (engine::World::Get().activeSceneName() == "Scene_Basket")
    if (Scene_Basket* basket = Scene_Basket::Get()) basket->SavePuffData();
  GameManager::Get().tplayer.SaveGameInfo();
}

}  // namespace

// OnEnable does nothing until pageStarted_ is set, because the builder adds this component before
// it wires the labels and looks. The first RefreshTime therefore comes from here.
void Panel_Box::Start() {
  pageStarted_ = true;
  RefreshTime();
}

// Works everything out afresh from the stored time and the clock, so it may be called at any
// moment. It ends in one of three states: daily limit reached, waiting, or free.
void Panel_Box::RefreshTime() {
  PlayerState& p = GameManager::Get().tplayer;
  const int64_t now = engine::World::Get().clock().NowTicks();
  auto stored = engine::TicksFromText(p.lastFreePaperBoxTime);
  if (!stored || *stored < 0) {
    // A time that is no tick count cannot hold the free box back; it is replaced at the next one.
    Log::Warning("lastFreePaperBoxTime \"" + p.lastFreePaperBoxTime +
                 "\" is not a tick count; the free paper box counts as long ago");
    // The start time stands in for the unreadable one, and 0 stands in if that cannot be read
    // either, so lastTime gets a usable value on every path.
    stored = engine::TicksFromText(StartTickText());
    if (!stored) stored = 0;
  }
  lastTime = *stored;
  // Midnight of the current day: the remainder of the division is the time since midnight.
  const int64_t today = now - now % engine::kTicksPerDay;
  // No timer resets the count at midnight; a last free box from before today does it here. This
  // must come before the limit test, or yesterday's ten boxes would block today's.
  if (lastTime < today) p.FreeAdCount = 0;
  if (p.FreeAdCount >= kFreeBoxesPerDay) {
    // Today's free boxes are used up: the paid look until midnight, its price tag raised.
    deltaTime = Seconds(today + engine::kTicksPerDay - now);
    waitForFreeBox = true;
    // The button still works in this state: waitForFreeBox sends OpenPaperBox to the leaf payment
    // before canOpenBox is looked at.
    canOpenBox = false;
    SetShown(obj_freeBox, false);
    SetShown(obj_freeTime, false);
    SetShown(obj_NotFreeBox, true);
    if (obj_adBoxPrice) obj_adBoxPrice->localPosition = {0, 20, 0};
    if (label_freeTime) label_freeTime->text = Utility::CountdownText(deltaTime);
    return;
  }
  SetShown(obj_freeTime, true);
  if (obj_adBoxPrice) obj_adBoxPrice->localPosition = {0, 0, 0};

  // From here lastTime is the moment the next box is free. With the last one at 12:00 and now
  // 12:10, it becomes 12:30 and span is 1,200 s.
  lastTime += kWaitTicks;
  const double span = Seconds(lastTime - now);
  if (span > 0) {
    waitForFreeBox = true;
    deltaTime = span;
  }
  if (span > kOneDaySeconds) {
    // A time more than a day ahead (a clock that was set forward) starts the wait again now.
    Log::Warning("lastFreePaperBoxTime lies more than a day ahead; the wait starts now");
    deltaTime = kOneDaySeconds;
    p.lastFreePaperBoxTime = engine::TicksToText(now);
  }
  // At the very moment the wait ends (span 0) the box is free and shows its free look, not neither.
  SetShown(obj_freeBox, span <= 0);
  SetShown(obj_NotFreeBox, span > 0);
  canOpenBox = span <= 0;
  if (label_freeTime && span > 0) label_freeTime->text = Utility::CountdownText(deltaTime);
}

// Counts down in game time and leaves the final word to RefreshTime, which reads the clock.
void Panel_Box::FixedUpdate() {
  if (!waitForFreeBox) return;
  deltaTime -= engine::World::Get().fixedDeltaTime();
  if (label_freeTime) label_freeTime->text = Utility::CountdownText(deltaTime);
  if (deltaTime <= 0) {
    // The flag is cleared before RefreshTime, which sets it again if time is left. After a used-up
    // day whose last free box came at 23:50, the midnight call resets the count and finds 20
    // minutes still to wait.
    waitForFreeBox = false;
    SetShown(obj_freeBox, true);
    SetShown(obj_NotFreeBox, false);
    canOpenBox = true;
    RefreshTime();
  }
}

// While a wait runs the box costs leaves; otherwise it is paid for with an advert.
void Panel_Box::OpenPaperBox() {
  PlayerState& p = GameManager::Get().tplayer;
  const int32_t price = InfoOf(BoxKind::Paper).price;
  if (waitForFreeBox) {
    if (p.MyLeaf() < price) {
      Refuse(RefusalKey::NOT_ENOUGH_LEAVES, ButtonOf(BoxKind::Paper));
      return;
    }
    // The price is taken before PaperBox, whose closing save then holds both the payment and the
    // reward.
    p.SubLeaf(price);
    PaperBox(true);
    engine::Audio::Get().PlayFX("se_base_btn");
    return;
  }
  if (!engine::Device::Get().IsNetworkReachable() || !canOpenBox) {
    // A missing network is named first; with a network, the only cause left is canOpenBox being
    // false.
    Refuse(!engine::Device::Get().IsNetworkReachable() ? RefusalKey::NO_NETWORK : RefusalKey::VIDEO_LOADING,
           ButtonOf(BoxKind::Paper));
    return;
  }
  // A second press while the advert is under way is now refused above instead of starting another
  // routine.
  canOpenBox = false;
  // The page can be gone by the time a callback runs, so the callbacks hold a Ref and do nothing
  // once it is empty.
  const engine::Ref<Panel_Box> self = ref<Panel_Box>();
  // The count-down running out grants the box without an advert.
  Loading = ShowAdWaitingPopup([self] {
    if (Panel_Box* page = self.get()) page->GrantFreeBox();
  });
  engine::Audio::Get().PlayFX("se_base_btn");
  // Loading must be set by now, because StartAdvert passes it on in the request.
  StartAdvert();
}

void Panel_Box::OnUnityAD() { StartAdvert(); }

// Both the routine's own grant and a finished result lead to GrantFreeBox; a result that
// AdvertFinished turns down gives nothing.
void Panel_Box::StartAdvert() {
  const engine::Ref<Panel_Box> self = ref<Panel_Box>();
  RewardedAdRequest request;
  request.firstWait = 0;
  request.IsAdAvailable = IsAdAvailable;
  request.loading = Loading;
  request.grant = [self] {
    if (Panel_Box* page = self.get()) page->GrantFreeBox();
  };
  request.onResult = [self](ShowResult result) {
    if (Panel_Box* page = self.get()) page->HandleShowBoxResult(result);
  };
  // The paper box leaves the away-gold message alone.
  request.setWatchAD = false;
  StartCoroutine(RewardedAdRoutine(std::move(request)));
}

void Panel_Box::HandleShowBoxResult(ShowResult result) {
  if (AdvertFinished(result)) GrantFreeBox();
}

// The count and the new time are written before RefreshTime, so it shows the full 30 minutes, or
// the used-up look when the count goes from 9 to 10. PaperBox comes last because it saves.
void Panel_Box::GrantFreeBox() {
  PlayerState& p = GameManager::Get().tplayer;
  p.FreeAdCount += 1;
  p.lastFreePaperBoxTime = engine::TicksToText(engine::World::Get().clock().NowTicks());
  RefreshTime();
  PaperBox(false);
}

void Panel_Box::PaperBox(bool isSellingItem) {
  PlayerState& p = GameManager::Get().tplayer;
  engine::Audio::Get().PlayFX("se_chest_open");
  Analytics::LogEvent(isSellingItem ? "PAID_PAPERBOX" : "FREE_PAPERBOX", {{"AMOUNT", "1"}});
  if (!isSellingItem) p.SaveAdInfo();

  // May be null, so below only the Show calls depend on it and the rewards do not.
  Box_Paper* box = dynamic_cast<Box_Paper*>(ShowBoxPresentation(BoxKind::Paper));
  int32_t r = DrawBoxR();
  // A free box gives a leaf for r from 0 to 19, gold from 20 to 59 and a Puff from 60 up. A paid
  // box skips both tests and gives a Puff for any r.
  if (!isSellingItem && r < 20) {
    p.AddLeaf(1);
    if (box) box->ShowLeaf();
  } else if (!isSellingItem && r < 60) {
    const int64_t gold = DrawPaperGold();
    p.AddGold(gold);
    if (box) box->ShowGold(gold);
  } else {
    // A free box arrives here only with r of 60 or more, which would cut the lower values out of
    // the level choice. A new draw gives it the same spread as a paid box.
    if (!isSellingItem) r = DrawBoxR();
    const int32_t level = PaperPuffLevel(r);
    DeliverBoxPuff(level);
    if (box) box->ShowPuff(level);
    AddToTreeBasketCounter(1);
  }
  if (box) boxPaper = box->ref<Box_Base>();
  SaveAfterOpening();
}

// Serves the fabric, wooden and magic boxes: check, payment, draws, presentation, save. A refusal
// returns before anything has changed.
void Panel_Box::OpenPaidBox(BoxKind kind) {
  const BoxKindInfo& info = InfoOf(kind);
  PlayerState& p = GameManager::Get().tplayer;
  if (p.MyLeaf() < info.price) {
    Refuse(RefusalKey::NOT_ENOUGH_LEAVES, ButtonOf(kind));
    return;
  }
  engine::Audio::Get().PlayFX("se_base_btn");
  engine::Audio::Get().PlayFX("se_chest_open");
  p.SubLeaf(info.price);
  Analytics::LogEvent(info.event, {{"AMOUNT", "1"}});
  std::vector<int32_t> levels;
  // Each Puff has its own draw, so a level may repeat. The list keeps the drawing order, in which
  // the Puffs come out of the box.
  for (int32_t i = 0; i < info.puffs; ++i) {
    const int32_t level = LevelOf(kind, DrawBoxR());
    DeliverBoxPuff(level);
    levels.push_back(level);
  }
  // Without a popup the Puffs are already delivered. The conditional below picks the field to
  // assign to, and a kind that is neither fabric nor wooden lands in boxMagic.
  if (Box_Base* box = ShowBoxPresentation(kind)) {
    box->Show(levels);
    (kind == BoxKind::Fabric ? boxFabric : kind == BoxKind::Wooden ? boxWooden : boxMagic) = box->ref<Box_Base>();
  }
  SaveAfterOpening();
}

// --- the page ---

namespace {

// Rows are 118 high at a pitch of 125, leaving gaps of 7; row 0 sits at y 318 and row 5 at 318 -
// 625 = -307. The icon ends at x -80 and the text starts at -62.
struct BoxPageLayout {
  static constexpr Vec2 kRow{410, 118};
  static constexpr float kTop = 318, kPitch = 125;
  static constexpr Vec2 kIcon{104, 104};
  static constexpr float kIconX = -132;
  static constexpr float kTextX = -62, kTextWidth = 150;
  static constexpr Vec2 kButton{120, 64};
  static constexpr float kButtonX = 134, kButtonY = -10;
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
  static constexpr engine::Color kMuted{0.55f, 0.45f, 0.38f, 1};
};

// The height leaves room for two lines: size 22 gives 52. The left pivot makes kTextX the text's
// left edge, so labels of different widths line up.
engine::UILabel& LeftLabel(GameObject& row, const std::string& name, const std::string& text, int size, float y,
                           engine::Color color) {
  auto& l = ui::Label(row, name, text, size, {BoxPageLayout::kTextWidth, size * 2.f + 8}, {BoxPageLayout::kTextX, y},
                      color, 4);
  l.pivot = engine::UIWidget::Pivot::Left;
  return l;
}

// A price: the leaf, then the amount.
GameObject& PriceTag(GameObject& parent, const std::string& name, int32_t price, Vec2 at) {
  GameObject& tag = ui::Child(parent, name, at);
  ui::Sprite(tag, "icon_leaf", "leaf", {30, 30}, {-22, 2}, 6);
  ui::Label(tag, "label_price", std::to_string(price), 24, {50, 34}, {16, 2}, {0.3f, 0.2f, 0.12f, 1}, 6).fontStyle =
      engine::UILabel::FontStyle::Bold;
  return tag;
}

// Row `index` of the page: the paper, fabric, wooden and magic boxes, then the free fabric box.
GameObject& BoxRow(GameObject& page, BoxKind kind, int index) {
  // `kind` supplies only the numbers in the contents line; `index` picks the name, icon, title and
  // place. It must lie from 0 to 5, the length of the three tables, where 5 is the event box.
  const BoxKindInfo& info = InfoOf(kind);
  const char* names[] = {"box_paper", "box_fabric", "box_wooden", "box_magic", "box_free_fabric", "box_event"};
  const char* icons[] = {"box_paper", "box_fabric", "box_wooden", "box_magic", "box_fabric", "box_event"};
  const char* titles[] = {"UI_BOX_PAPER", "UI_BOX_FABRIC", "UI_BOX_WOODEN", "UI_BOX_MAGIC", "UI_BOX_FREE_FABRIC",
                          "UI_BOX_EVENT"};
  GameObject& row = ui::Child(page, std::string("row_") + names[index],
                              {0, BoxPageLayout::kTop - BoxPageLayout::kPitch * static_cast<float>(index)});
  auto& bg = ui::Sprite(row, "bg", "panel_shop_row", BoxPageLayout::kRow, {0, 0}, 2);
  bg.type = engine::UISprite::Type::Sliced;
  bg.border = {30, 30, 30, 30};
  ui::Sprite(row, "icon", icons[index], BoxPageLayout::kIcon, {BoxPageLayout::kIconX, 0}, 3);
  auto& title = LeftLabel(row, "label_name", Localization::Get().Text(titles[index]), 22, 36, BoxPageLayout::kInk);
  title.fontStyle = engine::UILabel::FontStyle::Bold;
  title.width = 180;  // one line: a long name may run under the button's edge, never onto two lines
  const std::string contents = Localization::Get().Format(
      "UI_BOX_CONTENTS", {std::to_string(info.puffs), std::to_string(info.minLevel) + "–" + std::to_string(info.maxLevel)});
  LeftLabel(row, "label_contents", contents, 17, -18, BoxPageLayout::kMuted);
  return row;
}

}  // namespace

Panel_Box& BuildPanelBox(GameObject& page, Popup_Base* parent) {
  auto& panel = page.AddComponent<Panel_Box>();
  panel.parent = parent;

  // The paper box: its free look (a ribbon and the video) or its paid look (the price tag, and
  // the count-down to the next free box below it).
  GameObject& paper = BoxRow(page, BoxKind::Paper, 0);
  // The handler keeps a reference to the panel, which is sound because the button hangs below the
  // page that carries the panel.
  auto& paperButton = ui::Button(paper, "OpenPaperBox", "btn_small_green", BoxPageLayout::kButton,
                                 {BoxPageLayout::kButtonX, BoxPageLayout::kButtonY}, [&panel] { panel.OpenPaperBox(); }, 5);
  // ButtonOf indexes this array by the BoxKind value, so each button must be stored at its own
  // kind's number.
  panel.boxButtons[0] = &paperButton.gameObject();
  GameObject& freeLook = ui::Child(paperButton.gameObject(), "obj_freeBox", {0, 0});
  ui::Sprite(freeLook, "ribbon_free", "ribbon_free", {128, 48}, {0, 50}, 6);
  ui::OutlinedLabel(freeLook, "label_free", Localization::Get().Text("UI_BOX_FREE"), 22, {110, 30}, {0, 52}, 7);
  ui::Sprite(freeLook, "icon_video", "icon_video", {44, 44}, {0, 2}, 6);
  GameObject& paidLook = ui::Child(paperButton.gameObject(), "obj_NotFreeBox", {0, -4});
  // RefreshTime overwrites the tag's local position with y 0 or 20, so the lasting offset sits in
  // this holder. Its 4 cancels the paid look's -4, which centres the tag on the button.
  GameObject& priceHolder = ui::Child(paidLook, "price", {0, 4});
  panel.obj_adBoxPrice = &PriceTag(priceHolder, "obj_adBoxPrice", InfoOf(BoxKind::Paper).price, {0, 0});
  GameObject& timeHolder = ui::Child(paidLook, "obj_freeTime", {0, -56});
  ui::Sprite(timeHolder, "icon_clock", "icon_clock", {28, 28}, {-44, 0}, 6);
  panel.label_freeTime = &ui::Label(timeHolder, "label_freeTime", "", 22, {90, 30}, {10, 0}, BoxPageLayout::kInk, 6);
  panel.label_freeTime->fontStyle = engine::UILabel::FontStyle::Bold;
  panel.obj_freeBox = &freeLook;
  panel.obj_NotFreeBox = &paidLook;
  panel.obj_freeTime = &timeHolder;
  // The free look stands until the first RefreshTime chooses between the two.
  paidLook.SetActive(false);

  const BoxKind paid[] = {BoxKind::Fabric, BoxKind::Wooden, BoxKind::Magic};
  const char* handlers[] = {"OpenFebricBox", "OpenWoodenBox", "OpenMagicBox"};
  for (int i = 0; i < 3; ++i) {
    const BoxKind kind = paid[i];
    GameObject& row = BoxRow(page, kind, i + 1);
    // The handler copies `kind`, since the loop's variable is gone when the button is pressed.
    auto& button = ui::Button(row, handlers[i], "btn_small_green", BoxPageLayout::kButton,
                              {BoxPageLayout::kButtonX, BoxPageLayout::kButtonY}, [&panel, kind] {
                                if (kind == BoxKind::Fabric) panel.OpenFebricBox();
                                else if (kind == BoxKind::Wooden) panel.OpenWoodenBox();
                                else panel.OpenMagicBox();
                              }, 5);
    panel.boxButtons[static_cast<size_t>(kind)] = &button.gameObject();
    PriceTag(button.gameObject(), "obj_price", InfoOf(kind).price, {0, 0});
  }
  // The free fabric box, one an hour for an advert.
  panel.freeFebricBox = &BuildPanelFreeFebricBox(BoxRow(page, BoxKind::Fabric, 4));
  // The event box, shown only during an event with openings left; its contents follow the event.
  GameObject& eventRow = BoxRow(page, GameManager::Get().myEventData.isWoodenBox ? BoxKind::Wooden : BoxKind::Fabric, 5);
  panel.boxEvent = &BuildPanelBoxEvent(eventRow);
  return panel;
}

}  // namespace fw

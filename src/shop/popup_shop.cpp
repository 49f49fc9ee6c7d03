/*
 * Runs the shop popup: four tabs that each show one page, the player's gold and leaf totals, and a
 * free leaf that can be earned by video once per cool-down. BuildShop creates the object tree and
 * fills the component's fields; Start then measures the tabs, picks the first page and works out
 * the cool-down. The saved lastWatchAdTime decides whether the leaf is available: RefreshTime
 * derives the flags, the timer label and the button's look from it, and Update only counts down
 * between two such checks. Each grant writes a new stamp and goes through RefreshTime again.
 */
#include "shop/popup_shop.h"

#include <cmath>

#include "base/log.h"
#include "base/ticks.h"
#include "boxes/panel_box.h"
#include "boxes/rewarded_ad.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr double kFreeLeafCooldownSeconds = 30 * 60;
constexpr double kOneDaySeconds = 86'400;
constexpr float kSlideX = -700;
constexpr float kSlideSeconds = 0.5f;
const std::string kWaitingSprite = "btn_gray";

struct AdvertIds {
  std::string zone, app;
};
// The ids live in a function-local static, created on first use, so SetAdvertIds can be called
// before a shop exists. Each shop copies them in Start, and a later change does not reach a shop
// that has already started.
AdvertIds& ConfiguredAdvertIds() {
  static AdvertIds ids;
  return ids;
}

// The selected look of each tab: moved right by this much.
struct TabInfo {
  const char* name;
  MENU menu;
  float selectedShift;
};
// The order matters: Start reads the shifts by index, and BuildShop pairs the entries by index
// with its tab fields, its sprites and kTabY. The name is both the tab button's object name and
// the text ClickMenu gets, so MenuOf must find it here.
constexpr TabInfo kTabs[] = {
    {"Harvest", MENU::HARVEST, 10},
    {"Adventure", MENU::ADVENTURE, 12},
    {"Box", MENU::BOX, 14},
    {"Leaf", MENU::LEAF, 16},
};

}  // namespace

MENU MenuOf(const std::string& name) {
  for (const TabInfo& t : kTabs)
    if (name == t.name) return t.menu;
  // An unknown name gives NONE, which matches no tab in Refresh, so all four pages end up hidden.
  // The comparison is case-sensitive.
  return MENU::NONE;
}

// --- FreeAdAnimation ---

void FreeAdAnimation::SetInteger(const std::string& name, int32_t value) {
  if (name != "show") {
    Log::Warning("FreeAdAnimation : no parameter " + name);
    return;
  }
  // Setting the same value again must not restart the pulse, since RefreshTime sets it on every
  // call.
  if (show == value) return;
  show = value;
  // Phase 0 gives sin 0 = 0, so the pulse starts from the normal size without a jump.
  phase_ = 0;
  Apply();
}

int32_t FreeAdAnimation::GetInteger(const std::string& name) const { return name == "show" ? show : 0; }

void FreeAdAnimation::Update() {
  // The waiting look does not move, so the one Apply made by SetInteger is enough for it.
  if (show != 0) return;
  phase_ += engine::World::Get().deltaTime();
  Apply();
}

void FreeAdAnimation::Apply() {
  // Available: a gentle pulse that invites a tap. Waiting: still and greyed.
  const float s = show == 0 ? 1.f + 0.05f * static_cast<float>(std::sin(phase_ * 4.0)) : 1.f;
  // While available the scale swings between 0.95 and 1.05, and one swing takes 2π / 4, about 1.57
  // seconds.
  gameObject().localScale = {s, s, 1};
  auto* sprite = gameObject().GetComponent<engine::UISprite>();
  if (!sprite) return;
  // The template's own picture is remembered before the first overwrite below. Taken any later, it
  // could be the grey one, and the button would have no way back to its available look.
  if (availableSprite_.empty()) availableSprite_ = sprite->spriteName;
  const std::string& picture = show == 0 ? availableSprite_ : kWaitingSprite;
  sprite->spriteName = picture;
  // The button puts its normal picture back after a press, so it has to know the current one.
  if (auto* button = gameObject().GetComponent<engine::UIButton>()) button->normalSprite = picture;
}

// --- Popup_shop ---

void Popup_shop::SetAdvertIds(std::string zoneId, std::string appId) {
  ConfiguredAdvertIds() = {std::move(zoneId), std::move(appId)};
}

void Popup_shop::Awake() {
  Popup_Base::Awake();  // registers with the publisher
  // The shop comes in from the left instead of from above.
  auto& tweens = gameObject().world().tweens();
  // Tweens already moving the popup are stopped first, or they would compete with the slide from x
  // = -700 to the centre.
  tweens.KillAll(gameObject());
  gameObject().localPosition = {kSlideX, 0, 0};
  tweens.LocalMove(gameObject(), {0, 0, 0}, kSlideSeconds);
}

void Popup_shop::Start() {
  // Gives each tab two positions, index 0 at rest and index 1 selected. The leaf tab, built at x =
  // -228 with a shift of 16, gets -228 and -212. A missing tab gets positions around the origin,
  // which Refresh does not use.
  auto positions = [](GameObject* tab, float shift) {
    const Vec3 at = tab ? tab->localPosition : Vec3{};
    return std::vector<Vec3>{at, {at.x + shift, at.y, at.z}};
  };
  pHarvest = positions(menu_harvest, kTabs[0].selectedShift);
  pAdventure = positions(menu_adventure, kTabs[1].selectedShift);
  pBox = positions(menu_box, kTabs[2].selectedShift);
  pLeaf = positions(menu_leaf, kTabs[3].selectedShift);
  // goToLeafshop is read only here, so it has an effect only when it is set before Start runs. The
  // page opener in RegisterShopPopup sets it after ShowPopup has returned.
  current_menu = goToLeafshop ? MENU::LEAF : MENU::HARVEST;
  // Needs the position lists filled above, because Refresh leaves a tab alone until its list has
  // two entries.
  Refresh();
  RefreshTime();
  ZoneID = ConfiguredAdvertIds().zone;
  AppID = ConfiguredAdvertIds().app;
}

void Popup_shop::ClickMenu(const std::string& name) {
  current_menu = MenuOf(name);
  Refresh();
}

void Popup_shop::Refresh() {
  struct Tab {
    GameObject* button;
    const std::vector<Vec3>* at;
    GameObject* panel;
    MENU menu;
  };
  const Tab tabs[] = {
      {menu_harvest, &pHarvest, panelHarvest ? &panelHarvest->gameObject() : nullptr, MENU::HARVEST},
      {menu_adventure, &pAdventure, panelAdventure ? &panelAdventure->gameObject() : nullptr, MENU::ADVENTURE},
      {menu_box, &pBox, panelBox, MENU::BOX},
      {menu_leaf, &pLeaf, panelLeaf, MENU::LEAF},
  };
  // Goes through all four tabs every time, so the previous tab moves back and its page closes
  // without anyone remembering which it was.
  for (const Tab& t : tabs) {
    const bool current = t.menu == current_menu;
    if (t.button && t.at->size() == 2) {
      t.button->localPosition = (*t.at)[current ? 1 : 0];
      if (auto* b = t.button->GetComponent<engine::UIButton>())
        b->SetDefaultColor(current ? engine::Color{1, 1, 1, 1} : engine::Color{0.8f, 0.78f, 0.76f, 1});
    }
    // Calls SetActive only on a real change, so clicking the current tab does not switch its page
    // again.
    if (t.panel && t.panel->activeSelf() != current) t.panel->SetActive(current);
  }
}

void Popup_shop::RefreshTime() {
  PlayerState& p = GameManager::Get().tplayer;
  const int64_t now = engine::World::Get().clock().NowTicks();
  auto watched = engine::TicksFromText(p.lastWatchAdTime);
  if (!watched) {
    // A stored time that is no tick count cannot hold the free leaf back.
    Log::Warning("lastWatchAdTime \"" + p.lastWatchAdTime + "\" is not a tick count; the free leaf is available");
    // Placing the stamp exactly one cool-down in the past makes the time left below 0, which
    // counts as available.
    watched = now - static_cast<int64_t>(kFreeLeafCooldownSeconds) * engine::kTicksPerSecond;
  }
  // The end of the cool-down is kept in whole ticks and turned into seconds only for the
  // difference. With a video watched 10 minutes ago, 1800 - 600 leaves 1200 seconds, so the label
  // counts down from 20 minutes.
  lastADtime = *watched + static_cast<int64_t>(kFreeLeafCooldownSeconds) * engine::kTicksPerSecond;
  const double left = static_cast<double>(lastADtime - now) / static_cast<double>(engine::kTicksPerSecond);
  if (left > 0) {
    waitForAD = true;
    deltaADTime = left;
  }
  if (left > kOneDaySeconds) {
    // A time more than a day ahead (a clock that was set forward) starts the cool-down again now.
    deltaADTime = kOneDaySeconds;
    p.lastWatchAdTime = engine::TicksToText(now);
  }
  if (label_ad_timer) {
    Utility::SetActive(label_ad_timer, left > 0);
    if (left > 0) label_ad_timer->text = Utility::CountdownText(deltaADTime);
  }
  canWatchAD = left <= 0;
  // 1 is the still, grey look and 0 the pulsing one, so the button's look always agrees with
  // canWatchAD.
  if (freeAd_ani) freeAd_ani->SetInteger("show", left > 0 ? 1 : 0);
}

void Popup_shop::Update() {
  // Both totals are read again each frame, so a purchase on any page shows without the page having
  // to tell the shop.
  if (label_shopGold) label_shopGold->text = Utility::BeautyMoney(GameManager::Get().tplayer.MyGold(), false);
  if (label_shopLeaf) label_shopLeaf->text = Utility::BeautyMoney(GameManager::Get().tplayer.MyLeaf(), false);
  if (!waitForAD) return;
  // Frame time only drives the display between checks; the clock decides when the wait is really
  // over.
  deltaADTime -= engine::World::Get().deltaTime();
  if (label_ad_timer) label_ad_timer->text = Utility::CountdownText(deltaADTime);
  if (deltaADTime <= 0) {
    waitForAD = false;
    Utility::SetActive(label_ad_timer, false);
    canWatchAD = true;
    // Comes last so that it can overrule the flags just set: if the clock still shows time left,
    // for instance because frame time ran ahead of it, the wait starts again with the remainder.
    RefreshTime();
  }
}

void Popup_shop::ClickClose() {
  // A second tap during the closing slide would otherwise save and call the callback again.
  if (hiding()) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  if (isUpdate) GameManager::Get().tplayer.SaveShopInfo();
  Hide();
  // Runs as soon as the slide out has started, so the popup is still on screen when the callback
  // is called.
  if (callback) callback(0);
}

void Popup_shop::Hide() {
  if (!BeginHiding()) return;
  auto& tweens = gameObject().world().tweens();
  // Closing during the opening slide would leave two tweens pulling in opposite directions. The
  // popup is then put at the centre, so the way out always starts from the same place.
  tweens.KillAll(gameObject());
  gameObject().localPosition = {0, 0, 0};
  tweens.LocalMove(gameObject(), {kSlideX, 0, 0}, kSlideSeconds).OnComplete([this] { OnHideFinished(); });
}

void Popup_shop::OnUnityAD() {
  // The refusal names the first condition that failed, in the order network, cool-down, video
  // already under way, so the choice below must test them in the same order.
  if (!engine::Device::Get().IsNetworkReachable() || !canWatchAD || isAlreadyOpenAD) {
    const std::string_view why = !engine::Device::Get().IsNetworkReachable() ? RefusalKey::NO_NETWORK
                                 : !canWatchAD                               ? RefusalKey::FREE_LEAF_WAITING
                                                                             : RefusalKey::VIDEO_LOADING;
    Refuse(why, freeAd_ani ? &freeAd_ani->gameObject() : nullptr);
    return;
  }
  // Set before the routine starts, so a second tap is refused while a video is loading or playing.
  // Each way out has to clear it: clearBusy, HandleShowResult or GrantFreeLeaf.
  isAlreadyOpenAD = true;
  // The callbacks can run after the shop has closed, so they hold a reference that they check on
  // each use instead of a bare this.
  const engine::Ref<Popup_shop> self = ref<Popup_shop>();
  auto grant = [self] {
    if (Popup_shop* shop = self.get()) shop->GrantFreeLeaf();
  };
  auto clearBusy = [self] {
    if (Popup_shop* shop = self.get()) shop->isAlreadyOpenAD = false;
  };
  // The waiting popup's count-down running out grants the leaf without an advert.
  RewardedAdRequest request = BusyFeatureRequest(IsAdAvailable, grant, clearBusy, [self](ShowResult result) {
    if (Popup_shop* shop = self.get()) shop->HandleShowResult(result);
  });
  // Must be read before the request is moved into the routine below.
  Loading = request.loading;
  engine::Audio::Get().PlayFX("se_base_btn");
  StartCoroutine(RewardedAdRoutine(std::move(request)));
}

void Popup_shop::HandleShowResult(ShowResult result) {
  // Only a finished advert earns the leaf, while the busy flag is cleared for every result so that
  // the player can try again.
  if (AdvertFinished(result)) GrantFreeLeaf();
  isAlreadyOpenAD = false;
}

void Popup_shop::GrantFreeLeaf() {
  PlayerState& p = GameManager::Get().tplayer;
  p.AddLeaf(1);
  // The new stamp has to be in place before RefreshTime, which reads it and starts the 1800-second
  // wait, and before SaveAdInfo, so that the wait outlasts this session.
  p.lastWatchAdTime = engine::TicksToText(engine::World::Get().clock().NowTicks());
  RefreshTime();
  p.SaveAdInfo();
  // Needed here too, because the waiting popup's count-down grants the leaf without passing
  // through HandleShowResult.
  isAlreadyOpenAD = false;
}

// --- template ---

namespace {

// Layout of the shop, in layout units from the centre of the design area (540 x 960).
struct ShopLayout {
  // The frame covers x from -196 to 266 (35 ± 231). The tabs at -228 ± 42 cover -270 to -186, so
  // they start at the left edge of the design area and overlap the frame by 10 units; a selected
  // tab moves further in by its shift.
  static constexpr Vec2 kFrame{462, 938};
  static constexpr Vec2 kFrameAt{35, -1};
  static constexpr Vec2 kRibbon{300, 84};
  static constexpr Vec2 kRibbonAt{35, 432};
  static constexpr Vec2 kCloseAt{232, 428};
  static constexpr float kPlateY = 356;
  static constexpr float kGoldX = -58, kLeafX = 140;
  static constexpr Vec2 kPlate{184, 48};
  static constexpr Vec2 kContentAt{35, -61};
  static constexpr Vec2 kTab{84, 80};
  static constexpr float kTabX = -228;
  static constexpr float kTabY[4] = {262, 166, 70, -26};
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
};

GameObject& ContentPanel(GameObject& root, const std::string& name) {
  GameObject& panel = root.AddChild(name);
  // All four pages share this origin, so the positions inside a page are relative to it and not to
  // the popup's centre.
  panel.localPosition = {ShopLayout::kContentAt.x, ShopLayout::kContentAt.y, 0};
  return panel;
}

void CurrencyPlate(GameObject& root, const std::string& name, const char* icon, float x, engine::UILabel*& label) {
  ui::Sprite(root, name + "_plate", "panel_hud", ShopLayout::kPlate, {x, ShopLayout::kPlateY}, 2);
  ui::Sprite(root, name + "_icon", icon, {38, 38}, {x - 70, ShopLayout::kPlateY}, 3);
  // label is a reference to the shop's own pointer field, so this assignment is what connects the
  // plate to Update. The "0" stands until the first Update.
  label = &ui::Label(root, name, "0", 24, {120, 34}, {x + 14, ShopLayout::kPlateY}, ShopLayout::kInk, 4);
}

void BuildLeafPage(GameObject& page, Popup_shop& shop) {
  auto& card = ui::Sprite(page, "card", "panel_inner", {400, 500}, {0, 60}, 2);
  card.type = engine::UISprite::Type::Sliced;
  card.border = {30, 30, 30, 30};
  auto& title = ui::Label(page, "label_title", Localization::Get().Text("UI_FREE_LEAF"), 32, {360, 44}, {0, 266},
                          ShopLayout::kInk, 4);
  title.fontStyle = engine::UILabel::FontStyle::Bold;
  ui::Sprite(page, "icon_free_leaf", "shop_icon_leaf_free", {160, 160}, {0, 150}, 3);
  ui::Sprite(page, "icon_reward", "leaf", {44, 44}, {-26, 40}, 3);
  ui::Label(page, "label_reward", "+1", 30, {60, 40}, {22, 40}, {0.22f, 0.5f, 0.32f, 1}, 4).fontStyle =
      engine::UILabel::FontStyle::Bold;

  // The page lies inside the object that owns the shop component, which is why the click handler
  // can hold the shop by reference.
  auto& button = ui::Button(page, "OnUnityAD", "btn_green", {260, 84}, {0, -54}, [&shop] { shop.OnUnityAD(); }, 5);
  ui::Sprite(button.gameObject(), "icon_video", "icon_video", {46, 46}, {-88, 3}, 6);
  ui::Label(button.gameObject(), "label_watch", Localization::Get().Text("UI_WATCH_VIDEO"), 24, {170, 40}, {24, 3},
            {0.3f, 0.2f, 0.12f, 1}, 6);
  shop.freeAd_ani = &button.gameObject().AddComponent<FreeAdAnimation>();

  shop.label_ad_timer = &ui::Label(page, "label_ad_timer", "", 32, {120, 44}, {20, -134}, ShopLayout::kInk, 4);
  shop.label_ad_timer->fontStyle = engine::UILabel::FontStyle::Bold;
  ui::Sprite(shop.label_ad_timer->gameObject(), "icon_clock", "icon_clock", {40, 40}, {-78, 0}, 4);
  // Hidden until RefreshTime finds time left. The clock icon is a child of the label, so the two
  // appear and disappear together.
  shop.label_ad_timer->gameObject().SetActive(false);

  ui::Label(page, "label_every", Localization::Get().Text("UI_FREE_LEAF_EVERY"), 20, {380, 60}, {0, -246},
            {0.55f, 0.45f, 0.38f, 1}, 4);
}

GameObject& BuildShop(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Shop");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  // Added before the tabs and pages, since their handlers and builders take a reference to it and
  // fill its fields.
  auto& shop = root.AddComponent<Popup_shop>();

  auto& frame = ui::Sprite(root, "frame", "panel_popup", ShopLayout::kFrame, ShopLayout::kFrameAt, 0);
  frame.type = engine::UISprite::Type::Sliced;
  frame.border = {48, 48, 48, 48};
  ui::Sprite(root, "ribbon", "panel_title", ShopLayout::kRibbon, ShopLayout::kRibbonAt, 8);
  auto& title = ui::Label(root, "label_title", Localization::Get().Text("UI_SHOP"), 32, {220, 44},
                          {ShopLayout::kRibbonAt.x, ShopLayout::kRibbonAt.y + 6}, {1, 1, 1, 1}, 9);
  title.fontStyle = engine::UILabel::FontStyle::Bold;
  title.effectStyle = engine::UILabel::Effect::Outline;
  title.effectColor = {0.62f, 0.3f, 0.38f, 1};
  ui::Button(root, "ClickClose", "btn_close", {64, 64}, ShopLayout::kCloseAt, [&shop] { shop.ClickClose(); }, 9);
  CurrencyPlate(root, "label_shopGold", "gold", ShopLayout::kGoldX, shop.label_shopGold);
  CurrencyPlate(root, "label_shopLeaf", "leaf", ShopLayout::kLeafX, shop.label_shopLeaf);

  // Same order as kTabs and kTabY; an entry out of place would tie a tab's name to another tab's
  // field or picture.
  GameObject** tabFields[] = {&shop.menu_harvest, &shop.menu_adventure, &shop.menu_box, &shop.menu_leaf};
  const char* tabSprites[] = {"tab_harvest", "tab_adventure", "tab_box", "tab_leaf"};
  for (int i = 0; i < 4; ++i) {
    // Copied into the click handler by value, because this variable ends with each pass of the
    // loop.
    const std::string name = kTabs[i].name;
    auto& tab = ui::Button(root, name, tabSprites[i], ShopLayout::kTab, {ShopLayout::kTabX, ShopLayout::kTabY[i]},
                           [&shop, name] { shop.ClickMenu(name); }, 7);
    *tabFields[i] = &tab.gameObject();
  }

  // All pages are built at once, and the Refresh in Start then leaves only the chosen one active.
  shop.panelHarvest = &BuildPanelHarvest(ContentPanel(root, "panelHarvest"), &shop);
  shop.panelAdventure = &BuildPanelAdventure(ContentPanel(root, "panelAdventure"), &shop);
  GameObject& box = ContentPanel(root, "panelBox");
  BuildPanelBox(box, &shop);
  shop.panelBox = &box;
  GameObject& leaf = ContentPanel(root, "panelLeaf");
  BuildLeafPage(leaf, shop);
  shop.panelLeaf = &leaf;
  return root;
}

}  // namespace

void RegisterShopPopup() {
  engine::Resources::Get().RegisterTemplate("Popups/Popup_Shop", BuildShop);
  // The presentations the box page opens.
  RegisterBoxPresentations();
  // Callers below the shop open it at its leaf tab by request (ShowPopupAtPage).
  RegisterPopupPages("Popup_Shop", [](const std::string& page) -> Popup_Base* {
    Popup_Base* popup = GameManager::Get().ShowPopup("Popup_Shop");
    // Only the leaf page is a special case; any other page name opens the shop at its harvest tab.
    // The cast gives null for a popup that could not be shown, and that null is returned to the
    // caller.
    if (auto* shop = dynamic_cast<Popup_shop*>(popup); shop && MenuOf(page) == MENU::LEAF) shop->goToLeafshop = true;
    return popup;
  });
}

}  // namespace fw

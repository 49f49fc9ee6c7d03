/*
 * Builds the promotion banner and runs its two paths. Start calls CheckStatus, which leaves the
 * banner away once the reward flag is set; otherwise it slides the banner in with the claim or the
 * offer view, depending on the install check. The offer path opens the store page; the claim path
 * opens a confirmation popup whose callback grants the leaves, sets the flag and saves. The app's
 * settings live in one shared object, so SetApp must run before a banner's Awake to reach that
 * banner.
 */
#include "ui/my_cross_promotion.h"

#include "base/log.h"
#include "core/game_manager.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "platform/desktop_apps.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

namespace {

// The package and address are copied into a banner by Awake, but the check is read afresh by each
// IsAppInstalled call, so replacing it also affects banners that already exist.
struct Settings {
  std::string package;
  std::string storeUrl;
  My_CrossPromotion::InstallCheck check;
};

// The function-local static is built on the first call, so the setters do not depend on the order
// in which globals are initialised.
Settings& Shared() {
  static Settings s;
  return s;
}

std::optional<bool> DesktopCheck(const std::string& bundleID) {
  return DesktopEntryInstalled(bundleID, XdgApplicationFolders());
}

// The banner's picture and its parts, in layout units from the banner's centre.
struct BannerLayout {
  // The parts fit closely, so moving one means checking its neighbours. The picture spans x from
  // -130 to -56, the title from -47 to 103, and the information button from 106 to 142, inside the
  // banner's right edge at 150. The information text ends at 26 + 80 = 106, exactly where that
  // button begins.
  static constexpr Vec2 kSize{300, 120};
  static constexpr Vec2 kIconAt{-93, 3};
  static constexpr Vec2 kIconSize{74, 74};
  static constexpr Vec2 kTitleAt{28, 27};
  static constexpr Vec2 kTitleSize{150, 34};
  static constexpr Vec2 kButtonAt{32, -20};
  static constexpr Vec2 kButtonSize{150, 50};
  static constexpr Vec2 kInfoButtonAt{124, 30};
  static constexpr Vec2 kInfoButtonSize{36, 36};
  static constexpr Vec2 kInfoSize{160, 84};
  static constexpr Vec2 kInfoAt{26, -8};
};

}  // namespace

void My_CrossPromotion::SetApp(std::string package, std::string storeUrl) {
  Shared().package = std::move(package);
  Shared().storeUrl = std::move(storeUrl);
}

void My_CrossPromotion::SetInstallCheck(InstallCheck check) { Shared().check = std::move(check); }

// An empty function makes IsAppInstalled fall back to DesktopCheck.
void My_CrossPromotion::ResetInstallCheck() { Shared().check = nullptr; }

void My_CrossPromotion::Awake() {
  bundle = Shared().package;
  AppUrl = Shared().storeUrl;
}

bool My_CrossPromotion::IsAppInstalled(const std::string& bundleID) {
  const InstallCheck& check = Shared().check;
  const std::optional<bool> installed = check ? check(bundleID) : DesktopCheck(bundleID);
  if (!installed) {
    Log::Warning("IsAppInstalled : the check for " + bundleID + " failed; counted as not installed");
    return false;
  }
  return *installed;
}

void My_CrossPromotion::MoveTo(engine::Vec3 to, float seconds) {
  auto& tweens = gameObject().world().tweens();
  // A move still running on the banner has to end first, or two tweens would write the same
  // position, for example when the player taps during the 2 second slide-in.
  tweens.KillAll(gameObject());
  tweens.LocalMove(gameObject(), to, seconds);
}

void My_CrossPromotion::CheckStatus() {
  // Returning here leaves the banner at kAwayAt, where the template placed it, with its three
  // views still hidden.
  if (GameManager::Get().tplayer.myBookInfo[index]) return;
  MoveTo(kShownAt, 2);
  const bool installed = IsAppInstalled(bundle);
  if (obj_claim) obj_claim->SetActive(installed);
  if (obj_offer) obj_offer->SetActive(!installed);
  if (obj_info) obj_info->SetActive(false);
}

void My_CrossPromotion::GetReward() {
  if (isClicked) return;
  // Set before anything else so that a second tap while the banner slides away cannot open a
  // second popup.
  isClicked = true;
  MoveTo(kAwayAt, 1);
  engine::Audio::Get().PlayFX("se_btn_basic");
  if (GameManager::Get().tplayer.myBookInfo[index]) return;
  // The cast gives null both for no popup and for a popup of another type. Nothing is granted then
  // and the reward flag stays clear.
  auto* popup = dynamic_cast<Popup_Confirm*>(GameManager::Get().ShowPopup("Popup_Confirm"));
  if (!popup) return;
  if (popup->label_text) popup->label_text->text = Localization::Get().Format("S00204", {std::to_string(reward)});
  // The grant needs nothing of the banner, which may be gone when the popup closes.
  popup->Insert_callback([](int32_t) {
    PlayerState& player = GameManager::Get().tplayer;
    // Checked again at the moment of granting, because the flag may have been set while the popup
    // was open. It must be set before the save, or the saved record would still offer the reward.
    if (player.myBookInfo[index]) return;
    player.AddLeaf(reward);
    player.myBookInfo[index] = true;
    player.SaveAdventureInfo();
  });
}

void My_CrossPromotion::OpenAppPage() {
  if (AppUrl.empty())
    Log::Warning("OpenAppPage : no store address is set");
  else
    engine::Device::Get().OpenURL(AppUrl);
  // The banner leaves even when no address is set.
  MoveTo(kAwayAt, 1);
}

void My_CrossPromotion::ShowAppInfo() {
  // The information button hangs on the root, outside the views, so it can be tapped while the
  // banner is still sliding; this starts a fresh move to the shown place.
  MoveTo(kShownAt, 2);
  if (obj_offer) obj_offer->SetActive(false);
  if (obj_claim) obj_claim->SetActive(false);
  if (obj_info) obj_info->SetActive(true);
}

GameObject& BuildCrossPromotion(GameObject& parent) {
  GameObject& root = parent.AddChild("My_CrossPromotion");
  root.localPosition = My_CrossPromotion::kAwayAt;
  auto& banner = root.AddComponent<My_CrossPromotion>();
  // Depths 12 to 17: above the tree and its basket, below the tutorial hints.
  Localization& texts = Localization::Get();
  ui::Sprite(root, "back", "promo_banner", BannerLayout::kSize, {0, 0}, 12);
  ui::Sprite(root, "icon", "app_icon", BannerLayout::kIconSize, BannerLayout::kIconAt, 13);

  GameObject& offer = ui::Child(root, "obj_offer", {0, 0});
  ui::OutlinedLabel(offer, "label_title", texts.Text("UI_PROMO_OFFER"), 22, BannerLayout::kTitleSize,
                    BannerLayout::kTitleAt, 14);
  ui::Button(offer, "OpenAppPage", "btn_small_pink", BannerLayout::kButtonSize, BannerLayout::kButtonAt,
             [&banner] { banner.OpenAppPage(); }, 14);
  ui::OutlinedLabel(offer, "label_offer", texts.Text("UI_PROMO_GET"), 22, BannerLayout::kButtonSize,
                    BannerLayout::kButtonAt, 15);
  banner.obj_offer = &offer;

  GameObject& claim = ui::Child(root, "obj_claim", {0, 0});
  ui::OutlinedLabel(claim, "label_title", FormatText("+{0}", {std::to_string(My_CrossPromotion::reward)}), 24,
                    BannerLayout::kTitleSize, BannerLayout::kTitleAt, 14);
  ui::Sprite(claim, "leaf", "leaf", {30, 30}, {BannerLayout::kTitleAt.x + 40, BannerLayout::kTitleAt.y}, 15);
  ui::Button(claim, "GetReward", "btn_small_green", BannerLayout::kButtonSize, BannerLayout::kButtonAt,
             [&banner] { banner.GetReward(); }, 14);
  ui::OutlinedLabel(claim, "label_claim", texts.Text("UI_PROMO_CLAIM"), 22, BannerLayout::kButtonSize,
                    BannerLayout::kButtonAt, 15);
  banner.obj_claim = &claim;

  ui::Button(root, "ShowAppInfo", "btn_small_blue", BannerLayout::kInfoButtonSize, BannerLayout::kInfoButtonAt,
             [&banner] { banner.ShowAppInfo(); }, 16);
  ui::OutlinedLabel(root, "label_info_mark", "?", 22, BannerLayout::kInfoButtonSize, BannerLayout::kInfoButtonAt, 17);

  GameObject& info = ui::Child(root, "obj_info", {0, 0});
  ui::Label(info, "label_info",
            texts.Format("UI_PROMO_INFO", {std::to_string(My_CrossPromotion::reward)}), 18, BannerLayout::kInfoSize,
            BannerLayout::kInfoAt, ui::kOutlineBrown, 14);
  banner.obj_info = &info;

  // All views start hidden; CheckStatus later shows the claim or the offer, and ShowAppInfo swaps
  // either for the information text.
  offer.SetActive(false);
  claim.SetActive(false);
  info.SetActive(false);
  return root;
}

void RegisterCrossPromotion() { engine::Resources::Get().RegisterTemplate(My_CrossPromotion::kTemplate, BuildCrossPromotion); }

}  // namespace fw

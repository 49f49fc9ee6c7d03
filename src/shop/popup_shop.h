#pragma once
// The shop popup: four tabs (harvest upgrades, adventure upgrades, reward boxes, leaves) and a free
// leaf for watching a rewarded advert, at most once every 30 minutes. It slides in from the left
// and out to the left again.
#include <cstdint>
#include <string>
#include <vector>

#include "core/general_popups.h"
#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/ui/ui_label.h"
#include "platform/advertisement.h"
#include "shop/shop_panels.h"

namespace fw {

enum class MENU { NONE = 0, HARVEST = 1, ADVENTURE = 2, BOX = 3, LEAF = 4 };

// The tab of a tab button's name ("Harvest", "Adventure", "Box", "Leaf"); NONE for any other.
MENU MenuOf(const std::string& name);

// The free-leaf button's animation. Its integer parameter "show" is 1 while the free leaf waits
// for its cool-down (the button rests, greyed) and 0 when it can be taken (the button pulses).
class FreeAdAnimation : public engine::Behaviour {
 public:
  int32_t show = 0;
  FW_FIELDS(show)

  void SetInteger(const std::string& name, int32_t value);
  int32_t GetInteger(const std::string& name) const;
  void Update() override;

 private:
  void Apply();
  double phase_ = 0;
  std::string availableSprite_;
};

class Popup_shop : public Popup_Base {
 public:
  Panel_Harvest* panelHarvest = nullptr;
  Panel_Adventure* panelAdventure = nullptr;
  engine::GameObject* panelBox = nullptr;
  engine::GameObject* panelLeaf = nullptr;
  engine::GameObject* menu_harvest = nullptr;
  engine::GameObject* menu_adventure = nullptr;
  engine::GameObject* menu_box = nullptr;
  engine::GameObject* menu_leaf = nullptr;
  // Entry 0: the tab button's own place; entry 1: moved right, the selected look.
  std::vector<engine::Vec3> pHarvest, pAdventure, pBox, pLeaf;
  bool goToLeafshop = false;
  engine::UILabel* label_ad_timer = nullptr;
  FreeAdAnimation* freeAd_ani = nullptr;
  bool waitForAD = false;
  bool canWatchAD = false;
  // When the next free leaf becomes available, a local-time tick count.
  int64_t lastADtime = 0;
  double deltaADTime = 0;
  std::string ZoneID;
  std::string AppID;
  bool IsAdAvailable = false;
  bool isUpdate = false;
  MENU current_menu = MENU::NONE;
  bool isAlreadyOpenAD = false;
  engine::Ref<Popup_Loading2D> Loading;
  // The player's gold and leaves, shown in the shop's header.
  engine::UILabel* label_shopGold = nullptr;
  engine::UILabel* label_shopLeaf = nullptr;

  FW_FIELDS(panelHarvest, panelAdventure, panelBox, panelLeaf, menu_harvest, menu_adventure, menu_box, menu_leaf,
            pHarvest, pAdventure, pBox, pLeaf, goToLeafshop, label_ad_timer, waitForAD, canWatchAD, lastADtime,
            deltaADTime, ZoneID, AppID, IsAdAvailable, isUpdate, current_menu, isAlreadyOpenAD, Loading)

  // Creation: registers with the publisher and slides in from (-700, 0, 0) over 0.5 s.
  void Awake() override;
  void Start() override;
  void Update() override;

  void ClickMenu(const std::string& name);
  void Refresh();
  void RefreshTime();
  void ClickClose();
  // Slides out to (-700, 0, 0) over 0.5 s; the popup is destroyed when the slide ends.
  void Hide() override;
  void OnUnityAD();
  void HandleShowResult(ShowResult result);
  // Back closes the shop as its close button does.
  void OnBackKey() override { ClickClose(); }

  // The advertising account's identifiers the shop hands to the advert service (empty unless the
  // application sets them from its settings).
  static void SetAdvertIds(std::string zoneId, std::string appId);

 private:
  // The free leaf: one leaf, the cool-down starts now, the advert record is saved.
  void GrantFreeLeaf();
};

// Registers the template "Popups/Popup_Shop" and its pages: ShowPopupAtPage("Popup_Shop", "Leaf")
// opens the shop at its leaf tab.
void RegisterShopPopup();

}  // namespace fw

#pragma once
// The two upgrade panels of the shop: the harvest panel (six production upgrades and the two
// nutrient boosts) and the adventure panel (six adventure upgrades). Each row shows the upgrade's
// level, its effect now and after the next level, and the next level's price, and buys that level
// when its button is pressed. Levels, effects and prices come from the "shop_info" table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/design_tables.h"
#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

class PlayerState;
class Popup_shop;

// One upgrade a panel row sells: its table key, the product name its buy button sends, the
// player's level field, how its effect is written (the row object's tag), and its look.
struct ShopUpgrade {
  std::string_view key;
  std::string_view product;
  int32_t PlayerState::*level;
  std::string_view tag;
  std::string_view icon;
  std::string_view nameKey;
};

// The six rows of each panel, in row order.
const std::vector<ShopUpgrade>& HarvestUpgrades();
const std::vector<ShopUpgrade>& AdventureUpgrades();

// An effect description by the row's tag: with a next value the "now → next" form, without one
// (the upgrade is at its maximum) the one-value form. nullopt for a tag that has no form.
std::optional<std::string> ShopEffectText(std::string_view tag, float current, std::optional<float> next);


class Cell_Shop_OneItem : public engine::Behaviour {
 public:
  engine::UILabel* label_effect = nullptr;
  engine::UILabel* label_price = nullptr;
  engine::UILabel* label_desc = nullptr;
  engine::GameObject* obj_button = nullptr;
  engine::GameObject* obj_max = nullptr;
  // The currency picture beside the price (gold, or a leaf for any other unit).
  engine::UISprite* sprite_unit = nullptr;
  std::string shop_key;
  int32_t level = 0;
  // What this row sells; set when the row is built.
  const ShopUpgrade* upgrade = nullptr;
  // Whether the player has the gold or leaves for the next level (always true at the maximum).
  bool affordable = true;

  FW_FIELDS(label_effect, label_price, label_desc, obj_button, obj_max, shop_key, level, affordable)

  // Fills the row from the player's level of its upgrade.
  void Refresh();
  // Follows the player's money: the price turns red and the button grey while it is too little.
  void Update() override;

 private:
  // The next level's price and whether it is paid in gold; none at the maximum or for a price
  // that is not a number.
  std::optional<int64_t> price_;
  bool inGold_ = true;
};

class Shop_Base : public engine::Behaviour {
 public:
  // The first "shop_info" row with this key and level, or nullptr.
  static const Shop_info* GetShopInfo(const std::string& type, int32_t level);

  virtual void Refresh() = 0;
  virtual void BuyProduct(const std::string& product) = 0;

 protected:
  static void RefreshItems(const std::vector<Cell_Shop_OneItem*>& items);
  // Buys the next level of the row that sells `product`. False when no row sells it.
  static bool BuyUpgrade(const std::vector<Cell_Shop_OneItem*>& items, const std::string& product,
                         Popup_shop* parent);
  // After a purchase: the shop popup saves again when it closes, the shop file is written now and
  // the purchase is reported.
  static void AfterPurchase(Popup_shop* parent, const std::string& product, int32_t newLevel);
};

class Panel_Harvest : public Shop_Base {
 public:
  Popup_shop* parent = nullptr;
  std::vector<Cell_Shop_OneItem*> items;
  engine::GameObject* obj_nutrientBuy = nullptr;
  engine::GameObject* obj_apply = nullptr;
  engine::UILabel* label_ApplyTime = nullptr;
  engine::UILabel* label_nutrientDesc = nullptr;
  engine::GameObject* obj_nutrientX4Buy = nullptr;
  engine::GameObject* obj_applyX4 = nullptr;
  engine::UILabel* label_ApplyTimeX4 = nullptr;
  engine::UILabel* label_nutrientX4Desc = nullptr;
  // The prices on the two nutrient buy buttons and their leaf pictures.
  engine::UILabel* label_nutrientPrice = nullptr;
  engine::UILabel* label_nutrientX4Price = nullptr;
  engine::UISprite* sprite_nutrientUnit = nullptr;
  engine::UISprite* sprite_nutrientX4Unit = nullptr;

  FW_FIELDS(items, obj_nutrientBuy, obj_apply, label_ApplyTime, label_nutrientDesc, obj_nutrientX4Buy,
            obj_applyX4, label_ApplyTimeX4, label_nutrientX4Desc)

  void Start() override;
  void FixedUpdate() override;
  void Refresh() override;
  void BuyProduct(const std::string& product) override;

 private:
  void BuyNutrient(bool fourfold);
  // Buy button or running mark of both boosts, and the time left of a running one as it will be
  // after the coming fixed step; a buy button looks unaffordable while the leaves are too few.
  void RefreshNutrientRows();
};

class Panel_Adventure : public Shop_Base {
 public:
  Popup_shop* parent = nullptr;
  std::vector<Cell_Shop_OneItem*> items;

  FW_FIELDS(items)

  void Start() override;
  void Refresh() override;
  void BuyProduct(const std::string& product) override;
};

// Builds the panels under `parent` (a panel object named "panelHarvest" or "panelAdventure"),
// centred on the shop's content area.
Panel_Harvest& BuildPanelHarvest(engine::GameObject& parent, Popup_shop* shop);
Panel_Adventure& BuildPanelAdventure(engine::GameObject& parent, Popup_shop* shop);

}  // namespace fw

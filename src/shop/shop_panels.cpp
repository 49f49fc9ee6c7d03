/*
 * Sells permanent upgrades and two timed nutrient boosts, and keeps their rows and buttons in step
 * with the player's level and money. The build functions at the end create the objects and store
 * pointers to them in the cells and panels; the texts stay empty until Start() calls Refresh(). A
 * button press goes through BuyProduct() to BuyUpgrade() or BuyNutrient(), which check, take the
 * money, change the player's data and call AfterPurchase(), and then the panel is filled again.
 * Both panels share GameManager's tplayer and shopInfo, so nothing here keeps its own balance or
 * level as the authority.
 */
#include "shop/shop_panels.h"

#include <cstdio>

#include "base/log.h"
#include "base/ticks.h"
#include "core/analytics.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "engine/ui/ui_button.h"
#include "engine/world.h"
#include "player/player_state.h"
#include "shop/popup_shop.h"
#include "tree/nutrient.h"
#include "tree/scene_tree.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

// The cells keep pointers to these rows, so the table is a static that stays in place and is not
// changed after its creation. The member pointer in a row lets the same code read and raise
// whichever level the row sells.
const std::vector<ShopUpgrade>& HarvestUpgrades() {
  static const std::vector<ShopUpgrade> rows{
      {"MAKEPUFF", "FasterPuff", &PlayerState::makepuff, "time", "1", "UI_UP_MAKEPUFF"},
      {"AUTOMERGE", "AutoMerge", &PlayerState::automerge, "time", "automerge_idle", "UI_UP_AUTOMERGE"},
      {"TREELEVEL", "GrowTree", &PlayerState::treelevel, "amount", "tree_trunk", "UI_UP_TREELEVEL"},
      {"BASKETCAP", "BasketCapacity", &PlayerState::basketcap, "amount", "tree_basket", "UI_UP_BASKETCAP"},
      {"POOPSPEED", "FasterGold", &PlayerState::poopspeed, "percent", "gold_drop", "UI_UP_POOPSPEED"},
      {"POOPOFFTIME", "AutoGold", &PlayerState::poopofftime, "minuate", "icon_clock", "UI_UP_POOPOFFTIME"},
  };
  return rows;
}

const std::vector<ShopUpgrade>& AdventureUpgrades() {
  // The heart recovery is a fraction like the chances and the damage cuts, so it reads as percent.
  static const std::vector<ShopUpgrade> rows{
      {"HEARTPROBABILITY", "MoreHeart", &PlayerState::heartprobability, "percent", "heart",
       "UI_UP_HEARTPROBABILITY"},
      {"LEAFPROBABILITY", "MoreLeaf", &PlayerState::leafprobability, "percent", "leaf_pickup",
       "UI_UP_LEAFPROBABILITY"},
      {"REDUCEBLOCKDAMAGE", "LessBlockDamage", &PlayerState::reduceblockdamage, "percent", "brick",
       "UI_UP_REDUCEBLOCKDAMAGE"},
      {"REDUCEPLANEDAMAGE", "LessPlaneDamage", &PlayerState::reduceplanedamage, "percent", "paperplane",
       "UI_UP_REDUCEPLANEDAMAGE"},
      {"REDUCEBIRDDAMAGE", "LessBirdDamage", &PlayerState::reducebirddamage, "percent", "crow",
       "UI_UP_REDUCEBIRDDAMAGE"},
      {"PLUSHEART", "MoreHeartRecovery", &PlayerState::plusheart, "percent", "item_double_hp", "UI_UP_PLUSHEART"},
  };
  return rows;
}

namespace {

// A table value as the texts show it: general form, at most 7 significant digits (0.03 × 100 is 3).
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// One way of writing an effect: the row tag that selects it, the text key for "now and next", the
// text key for a maxed upgrade, and the factor applied to the table value before it is shown.
struct EffectForm {
  std::string_view tag;
  const char* twoValues;
  const char* oneValue;
  float scale;
};

// The tags must be spelled exactly as in the upgrade tables, "minuate" included. A tag without an
// entry here gets no text, and the row's description then stays as it was.
constexpr EffectForm kEffectForms[] = {
    {"time", "S00138", "S00148", 1},
    {"amount", "S00137", "S00147", 1},
    {"percent", "S00140", "S00150", 100},
    {"minuate", "S00139", "S00149", 1},
};

// These prices, in leaves, serve the label on the button, the affordable look and the amount
// taken, so the three cannot differ.
constexpr int64_t kNutrientPrice = 1;
constexpr int64_t kNutrientX4Price = 5;

void Show(GameObject* obj, bool active) {
  // Compares first because the nutrient rows come through here on every fixed step, and
  // SetActive() is needed only when the state really changes.
  if (obj && obj->activeSelf() != active) obj->SetActive(active);
}

void PlayFX(const char* id) { engine::Audio::Get().PlayFX(id); }

// The buttons' pictures: the row buttons green, the nutrient buttons yellow, and grey for either
// while the player cannot pay.
constexpr const char* kRowButton = "btn_small_green";
constexpr const char* kNutrientButton = "btn_small_yellow";
constexpr const char* kUnaffordableButton = "btn_small_gray";
// PriceOnButton() also creates its labels in this colour, so a new price starts with the
// affordable look.
constexpr engine::Color kPriceInk{0.3f, 0.2f, 0.12f, 1};
constexpr engine::Color kUnaffordableInk{0.86f, 0.12f, 0.1f, 1};
constexpr float kUnaffordableUnitAlpha = 0.6f;

// A price button's look by whether the player has the money: its picture and the price's colour,
// and the currency picture beside the price a little faded.
void ShowPriceLook(GameObject* button, engine::UILabel* price, engine::UISprite* unit, const char* normalPicture,
                   bool affordable) {
  if (auto* b = button ? button->GetComponent<engine::UIButton>() : nullptr) {
    const char* picture = affordable ? normalPicture : kUnaffordableButton;
    // The picture is put on again only when it differs, since this runs on every fixed step for
    // the nutrient buttons.
    if (b->normalSprite != picture) {
      b->normalSprite = picture;
      b->SetDefaultColor(b->defaultColor());  // puts on the picture of its state again
    }
  }
  if (price) price->color = affordable ? kPriceInk : kUnaffordableInk;
  if (unit) unit->color.a = affordable ? 1.f : kUnaffordableUnitAlpha;
}

// The refusal message for too little of a currency.
std::string_view ShortOf(bool gold) { return gold ? RefusalKey::NOT_ENOUGH_GOLD : RefusalKey::NOT_ENOUGH_LEAVES; }

}  // namespace

std::optional<std::string> ShopEffectText(std::string_view tag, float current, std::optional<float> next) {
  for (const EffectForm& f : kEffectForms) {
    if (f.tag != tag) continue;
    if (next) return Localization::Get().Format(f.twoValues, {Number(current * f.scale), Number(*next * f.scale)});
    return Localization::Get().Format(f.oneValue, {Number(current * f.scale)});
  }
  return std::nullopt;
}

// --- Cell_Shop_OneItem ---

void Cell_Shop_OneItem::Refresh() {
  // A cell that has not been given its upgrade has no key or level field to read, so it is left
  // untouched.
  if (!upgrade) return;
  const std::string key(upgrade->key);
  const int32_t current = GameManager::Get().tplayer.*(upgrade->level);
  const Shop_info* cur = Shop_Base::GetShopInfo(key, current);
  // The table itself defines the maximum: an upgrade is at its highest level when there is no row
  // for current + 1.
  const Shop_info* next = Shop_Base::GetShopInfo(key, current + 1);
  if (!cur) {
    // Without the row of the player's own level nothing can be shown or bought.
    Log::Error("shop_info has no row " + key + " level " + std::to_string(current));
    // With no price the row counts as affordable in Update(). Hiding both the button and the
    // maximum mark leaves the row with nothing to press.
    price_.reset();
    Show(obj_button, false);
    Show(obj_max, false);
    return;
  }
  // BuildRow() copied this tag from the upgrade, and it selects the form of the effect text.
  const std::string& tag = gameObject().tag;
  if (label_effect) label_effect->text = FormatText("Level {0}", {std::to_string(cur->LEVEL)});
  if (next) {
    Show(obj_button, true);
    Show(obj_max, false);
    if (auto text = ShopEffectText(tag, cur->VALUE, next->VALUE); text && label_desc) label_desc->text = *text;
    if (label_price) {
      // A price that cannot be read is logged and shown as "?", while the rest of the row is still
      // filled.
      auto price = ParseUInt64(next->PRICE);
      if (!price) Log::Error("shop_info " + key + " level " + std::to_string(next->LEVEL) + ": price \"" + next->PRICE + "\" is not a number");
      label_price->text = FormatText("{0}", {price ? Utility::ShortMoney(*price, false) : "?"});
    }
    // Only the exact unit "GOLD" means gold and anything else means leaves. BuyUpgrade() applies
    // the same test, so the picture agrees with the currency that is taken.
    if (sprite_unit) sprite_unit->spriteName = next->UNIT == "GOLD" ? "gold" : "leaf";
    shop_key = next->KEY;
    level = next->LEVEL;
    price_ = ParseInt64(next->PRICE);
    inGold_ = next->UNIT == "GOLD";
    // Called directly so that the look fits the new price at once: after a purchase the next level
    // may already be too expensive.
    Update();
  } else {
    // Clearing the price before Update() brings affordable back to true, as there is nothing left
    // to pay for.
    price_.reset();
    Update();
    Show(obj_button, false);
    Show(obj_max, true);
    if (auto text = ShopEffectText(tag, cur->VALUE, std::nullopt); text && label_desc) label_desc->text = *text;
  }
}

void Cell_Shop_OneItem::Update() {
  bool canPay = true;
  // Without a usable price the button keeps its normal look, and the refusal comes from
  // BuyUpgrade() when it is pressed.
  if (price_ && *price_ >= 0) {
    const PlayerState& p = GameManager::Get().tplayer;
    canPay = (inGold_ ? p.MyGold() : p.MyLeaf()) >= *price_;
  }
  // Widgets are touched only when the answer changes. This relies on BuildRow() starting with the
  // green button and normal price colour, which match the initial affordable = true.
  if (canPay == affordable) return;
  affordable = canPay;
  ShowPriceLook(obj_button, label_price, sprite_unit, kRowButton, affordable);
}

// --- Shop_Base ---

const Shop_info* Shop_Base::GetShopInfo(const std::string& type, int32_t level) {
  return FindShopInfo(GameManager::Get().shopInfo, type, level);
}

void Shop_Base::RefreshItems(const std::vector<Cell_Shop_OneItem*>& items) {
  for (Cell_Shop_OneItem* item : items)
    if (item) item->Refresh();
}

// Makes every check that can refuse before the first change to the player, so a refused purchase
// costs nothing. True means that a row sells the product, not that it was bought: a refusal
// returns true as well.
bool Shop_Base::BuyUpgrade(const std::vector<Cell_Shop_OneItem*>& items, const std::string& product,
                           Popup_shop* parent) {
  const ShopUpgrade* u = nullptr;
  const GameObject* button = nullptr;
  for (Cell_Shop_OneItem* item : items)
    if (item && item->upgrade && item->upgrade->product == product) {
      // The row also supplies its button, which is passed to Refuse() along with the reason.
      u = item->upgrade;
      button = item->obj_button;
    }
  if (!u) return false;

  PlayerState& p = GameManager::Get().tplayer;
  const int64_t gold = p.MyGold();
  const int64_t leaf = p.MyLeaf();
  // A reference into the player's data: raising it below changes the player's own level field,
  // whichever upgrade the row stands for.
  int32_t& level = p.*(u->level);
  const std::string key(u->key);
  // The price is looked up again here instead of being taken from the cell, so the sale does not
  // depend on when the row was last refreshed.
  const Shop_info* next = GetShopInfo(key, level + 1);
  if (!next) {
    Log::Warning(product + " : already at its highest level " + std::to_string(level));
    Refuse(RefusalKey::HIGHEST_LEVEL, button);
    return true;
  }
  const auto price = ParseInt64(next->PRICE);
  if (product == "FasterPuff" || product == "AutoMerge")
    Log::Info(product + " : " + next->PRICE + ":" + std::to_string(price.value_or(0)));
  // A negative price would pass the balance test below, so it is refused together with unreadable
  // ones. A price of 0 is accepted and makes the level free.
  if (!price || *price < 0) {
    Log::Error("shop_info " + key + " level " + std::to_string(next->LEVEL) + ": price \"" + next->PRICE +
               "\" is not a number; nothing bought");
    Refuse(RefusalKey::NOT_FOR_SALE, button);
    return true;
  }
  const bool inGold = next->UNIT == "GOLD";
  // An exact balance is enough: with 100 gold, a price of 100 passes and a price of 101 is
  // refused.
  if ((inGold ? gold : leaf) < *price) {
    Refuse(ShortOf(inGold), button);
    return true;
  }
  if (inGold) p.SubGold(*price);
  else p.SubLeaf(*price);
  PlayFX("se_upgrade");
  // Raised before the tree call and AfterPurchase(), so that both run with the new level in place.
  ++level;
  // The tree grows at once while it is showing; elsewhere it grows when the tree scene starts.
  if (product == "GrowTree" && engine::World::Get().activeSceneName() == "Scene_Tree" && Scene_Tree::Get())
    Scene_Tree::Get()->UpGradeTree();
  AfterPurchase(parent, product, level);
  return true;
}

// Both kinds of purchase end here, after the money and the level or boost time have changed;
// saving earlier would miss those changes. The parent may be null, in which case only the popup's
// flag is skipped.
void Shop_Base::AfterPurchase(Popup_shop* parent, const std::string& product, int32_t newLevel) {
  if (parent) parent->isUpdate = true;
  GameManager::Get().tplayer.SaveShopInfo();
  Analytics::LogEvent(product, {{"LEVEL", std::to_string(newLevel)}});
}

// --- Panel_Harvest ---

void Panel_Harvest::Start() {
  Refresh();
  // Refresh() leaves the boost buttons and countdowns alone, so they are set here instead of
  // waiting for the first fixed step.
  RefreshNutrientRows();
}

// Polling lets the countdown run, and brings the buy button back after a boost ends or new leaves
// arrive, without anyone notifying the panel.
void Panel_Harvest::FixedUpdate() { RefreshNutrientRows(); }

void Panel_Harvest::Refresh() {
  RefreshItems(items);
  if (label_nutrientDesc) label_nutrientDesc->text = Localization::Get().Format("S00172", {"10", "2"});
  if (label_nutrientX4Desc) label_nutrientX4Desc->text = Localization::Get().Format("S00172", {"10", "3"});
}

void Panel_Harvest::BuyProduct(const std::string& product) {
  // The boosts have no row in the upgrade table and no level, so they are picked out by name
  // before BuyUpgrade() searches the rows.
  if (product == "Nutrient" || product == "NutrientX4") {
    BuyNutrient(product == "NutrientX4");
    return;
  }
  BuyUpgrade(items, product, parent);
  // Runs after a refusal too; after a sale it moves the row on to the following level or to its
  // maximum mark.
  Refresh();
}

void Panel_Harvest::BuyNutrient(bool fourfold) {
  // The boosts exclude each other: neither can be bought while the other runs.
  GameObject* button = fourfold ? obj_nutrientX4Buy : obj_nutrientBuy;
  // The time tested is that of the other boost: buying the fourfold one looks at SingleLeft(), and
  // buying the single one at FourfoldLeft(). The boost's own time is not tested, which is what
  // allows a restart.
  if ((fourfold ? nutrient::SingleLeft() : nutrient::FourfoldLeft()) > 0) {
    Refuse(RefusalKey::NUTRIENT_RUNNING, button);
    return;
  }
  PlayerState& p = GameManager::Get().tplayer;
  const int64_t price = fourfold ? kNutrientX4Price : kNutrientPrice;
  if (p.MyLeaf() < price) {
    Refuse(RefusalKey::NOT_ENOUGH_LEAVES, button);
    Refresh();
    return;
  }
  p.SubLeaf(price);
  // A boost bought while it runs starts its 10 minutes again.
  const std::string now = engine::TicksToText(engine::World::Get().clock().NowTicks());
  GameManager& gm = GameManager::Get();
  (fourfold ? gm.lastNutrientX4Time : gm.lastNutrientTime) = now;
  // The same text goes into the game manager's field and into the preferences, so the running game
  // and the stored value hold one start time.
  engine::Preferences::Get().SetString(fourfold ? "NUTRIENTX4" : "NUTRIENT", now);
  PlayFX("se_upgrade");
  // A boost has no levels, so 1 is reported as its level.
  AfterPurchase(parent, fourfold ? "NutrientX4" : "Nutrient", 1);
  Refresh();
  // Swaps the buy button for the countdown right away instead of at the next fixed step.
  RefreshNutrientRows();
}

void Panel_Harvest::RefreshNutrientRows() {
  const double step = engine::World::Get().fixedDeltaTime();
  // Gathers what one boost needs, so that a single loop body handles both and their rules cannot
  // drift apart.
  struct Boost {
    double left;
    GameObject* buy;
    GameObject* apply;
    engine::UILabel* time;
    engine::UILabel* price;
    engine::UISprite* unit;
    int64_t leaves;
  };
  const int64_t leaves = GameManager::Get().tplayer.MyLeaf();
  for (const Boost& b : {Boost{nutrient::SingleLeft(), obj_nutrientBuy, obj_apply, label_ApplyTime, label_nutrientPrice,
                               sprite_nutrientUnit, kNutrientPrice},
                         Boost{nutrient::FourfoldLeft(), obj_nutrientX4Buy, obj_applyX4, label_ApplyTimeX4,
                               label_nutrientX4Price, sprite_nutrientX4Unit, kNutrientX4Price}}) {
    // The buy button needs a time below 0 and the running mark a time above 0, so the two, which
    // share one place on the card, are not shown together.
    Show(b.buy, b.left < 0);
    Show(b.apply, b.left > 0);
    if (b.left > 0 && b.time) b.time->text = Utility::CountdownText(b.left - step);
    // The look is kept current even while the button is hidden, so it is already right when the
    // button returns.
    ShowPriceLook(b.buy, b.price, b.unit, kNutrientButton, leaves >= b.leaves);
  }
}

// --- Panel_Adventure ---

void Panel_Adventure::Start() { Refresh(); }

void Panel_Adventure::Refresh() { RefreshItems(items); }

void Panel_Adventure::BuyProduct(const std::string& product) {
  BuyUpgrade(items, product, parent);
  Refresh();
}

// --- layout ---

namespace {

// Layout of the panels, in layout units from the centre of the shop's content area (422 x 774).
struct PanelLayout {
  // Half of the area's height of 774, so this is its top edge. Six rows fill 387 down to -233, and
  // the nutrient cards span -245 to -385, just inside the bottom edge at -387. A seventh row or a
  // larger pitch would run into the cards.
  static constexpr float kTop = 387;
  static constexpr Vec2 kRow{410, 100};
  // Row height 100 plus a gap of 4.
  static constexpr float kRowPitch = 104;
  static constexpr float kIconX = -147, kIconY = 2;
  static constexpr Vec2 kIcon{60, 60};
  static constexpr float kTextX = -88;
  // Text runs from -88 to 84, and the buy button's left edge is at 142 - 56 = 86. Widening either
  // one makes them overlap.
  static constexpr float kTextWidth = 172;
  static constexpr float kNameY = 27, kLevelY = 2, kDescY = -24;
  static constexpr Vec2 kButton{112, 54};
  static constexpr float kButtonX = 142;
  static constexpr Vec2 kCard{202, 140};
  // Cards 202 wide at -104 and 104 cover -205 to -3 and 3 to 205, which lines their outer edges up
  // with the 410-wide rows.
  static constexpr float kCardX = 104, kCardY = -315;
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
  static constexpr engine::Color kMuted{0.55f, 0.45f, 0.38f, 1};
  static constexpr engine::Color kEffect{0.22f, 0.5f, 0.32f, 1};
};

engine::UILabel& LeftLabel(GameObject& parent, const std::string& name, const std::string& text, int size, float y,
                           engine::Color color) {
  auto& l = ui::Label(parent, name, text, size, {PanelLayout::kTextWidth, size + 6.f}, {PanelLayout::kTextX, y}, color, 4);
  // With a left pivot, kTextX is where the text begins, so the name, level and description line up
  // whatever their length.
  l.pivot = engine::UIWidget::Pivot::Left;
  return l;
}

// A price inside a buy button: the currency picture, then the amount.
engine::UILabel& PriceOnButton(GameObject& button, const std::string& text, engine::UISprite** unit,
                               const std::string& unitSprite) {
  auto& icon = ui::Sprite(button, "sprite_unit", unitSprite, {28, 28}, {-31, 2}, 6);
  // Hands the picture back to callers that want to change or fade it later; a null unit skips
  // this.
  if (unit) *unit = &icon;
  return ui::Label(button, "label_price", text, 22, {66, 36}, {13, 2}, kPriceInk, 6);
}

// Creates one row and connects its cell to the widgets that Refresh() and Update() will change.
// The template keeps the panel's own type, so the button can call its BuyProduct(). The press
// handler refers to the panel, which sits on the row's parent object and must exist as long as the
// button does.
template <class Panel>
Cell_Shop_OneItem& BuildRow(GameObject& panelObj, Panel& panel, const ShopUpgrade& u, int index) {
  GameObject& row = panelObj.AddChild(std::string(u.key));
  // Index 0 is centred at 387 - 50 = 337, index 1 at 233 and index 5 at -183.
  row.localPosition = {0, PanelLayout::kTop - PanelLayout::kRow.y / 2 - index * PanelLayout::kRowPitch, 0};
  row.tag = std::string(u.tag);
  auto& cell = row.AddComponent<Cell_Shop_OneItem>();
  // Stores the address and not a copy, so u must be an element of the static tables and not a
  // temporary.
  cell.upgrade = &u;
  ui::Sprite(row, "bg", "panel_shop_row", PanelLayout::kRow, {0, 0}, 2);
  ui::Sprite(row, "icon", std::string(u.icon), PanelLayout::kIcon, {PanelLayout::kIconX, PanelLayout::kIconY}, 3);
  auto& name = LeftLabel(row, "label_name", Localization::Get().Text(std::string(u.nameKey)), 20, PanelLayout::kNameY,
                         PanelLayout::kInk);
  name.fontStyle = engine::UILabel::FontStyle::Bold;
  cell.label_effect = &LeftLabel(row, "label_effect", "", 17, PanelLayout::kLevelY, PanelLayout::kMuted);
  cell.label_desc = &LeftLabel(row, "label_desc", "", 19, PanelLayout::kDescY, PanelLayout::kEffect);

  // The handler captures its own string, because BuyProduct() takes a std::string and the press
  // comes long after this function has returned.
  const std::string product(u.product);
  auto& buy = ui::Button(row, "BuyProduct:" + product, kRowButton, PanelLayout::kButton,
                         {PanelLayout::kButtonX, 0}, [&panel, product] { panel.BuyProduct(product); }, 5);
  cell.obj_button = &buy.gameObject();
  // The empty price and the gold picture are placeholders; Refresh() sets both from the next
  // level's table row.
  cell.label_price = &PriceOnButton(buy.gameObject(), "", &cell.sprite_unit, "gold");

  GameObject& max = row.AddChild("obj_max");
  // Same place as the buy button, since Refresh() shows one or the other.
  max.localPosition = {PanelLayout::kButtonX, 0, 0};
  ui::Sprite(max, "icon_max", "icon_max", {54, 54}, {0, 9}, 5);
  auto& maxText = ui::Label(max, "label_max", Localization::Get().Text("UI_MAX"), 16, {100, 22}, {0, -31},
                            {0.78f, 0.5f, 0.1f, 1}, 6);
  maxText.fontStyle = engine::UILabel::FontStyle::Bold;
  max.SetActive(false);
  cell.obj_max = &max;
  return cell;
}

// Pointers to the parts of a nutrient card that change later. It owns nothing and only carries
// them to BuildPanelHarvest(), which copies them into the panel's fields.
struct NutrientCard {
  GameObject* buy;
  GameObject* apply;
  engine::UILabel* time;
  engine::UILabel* desc;
  engine::UILabel* price;
  engine::UISprite* unit;
};

NutrientCard BuildNutrientCard(GameObject& panelObj, Panel_Harvest& panel, bool fourfold) {
  // Must match the names tested in Panel_Harvest::BuyProduct(); any other name would be searched
  // among the upgrade rows and sell nothing.
  const std::string product = fourfold ? "NutrientX4" : "Nutrient";
  GameObject& card = panelObj.AddChild(fourfold ? "card_nutrientX4" : "card_nutrient");
  card.localPosition = {fourfold ? PanelLayout::kCardX : -PanelLayout::kCardX, PanelLayout::kCardY, 0};
  auto& bg = ui::Sprite(card, "bg", "panel_row", PanelLayout::kCard, {0, 0}, 2);
  // Slicing with a border of 30 keeps the corners undistorted while the middle stretches to the
  // card's size.
  bg.type = engine::UISprite::Type::Sliced;
  bg.border = {30, 30, 30, 30};
  ui::Sprite(card, "icon", fourfold ? "icon_nutrient_x4" : "icon_nutrient", {50, 50}, {-68, 38}, 3);
  auto& name = ui::Label(card, "label_name", Localization::Get().Text(fourfold ? "UI_NUTRIENT_X4" : "UI_NUTRIENT"), 18,
                         {128, 26}, {-38, 40}, PanelLayout::kInk, 4);
  name.pivot = engine::UIWidget::Pivot::Left;
  name.fontStyle = engine::UILabel::FontStyle::Bold;
  NutrientCard out{};
  out.desc = &ui::Label(card, fourfold ? "label_nutrientX4Desc" : "label_nutrientDesc", "", 14, {184, 40}, {0, 2},
                        PanelLayout::kMuted, 4);
  auto& buy = ui::Button(card, "BuyProduct:" + product, kNutrientButton, {118, 46}, {0, -42},
                         [&panel, product] { panel.BuyProduct(product); }, 5);
  out.price = &PriceOnButton(buy.gameObject(), std::to_string(fourfold ? kNutrientX4Price : kNutrientPrice), &out.unit,
                             "leaf");
  out.buy = &buy.gameObject();

  GameObject& apply = card.AddChild(fourfold ? "obj_applyX4" : "obj_apply");
  // Lies exactly over the buy button; RefreshNutrientRows() decides which of the two is visible.
  apply.localPosition = {0, -42, 0};
  ui::Sprite(apply, "icon_clock", "icon_clock", {32, 32}, {-34, 0}, 5);
  out.time = &ui::Label(apply, fourfold ? "label_ApplyTimeX4" : "label_ApplyTime", "", 22, {76, 32}, {14, 0},
                        PanelLayout::kEffect, 6);
  out.time->fontStyle = engine::UILabel::FontStyle::Bold;
  apply.SetActive(false);
  out.apply = &apply;
  return out;
}

}  // namespace

// Adds the panel to the given object and fills its pointers, which has to be done before Start()
// uses them. The shop is only stored, for AfterPurchase() to mark.
Panel_Harvest& BuildPanelHarvest(GameObject& parent, Popup_shop* shop) {
  auto& panel = parent.AddComponent<Panel_Harvest>();
  panel.parent = shop;
  int i = 0;
  // The loop variable has to be a reference: the cells keep its address, and a copy would be gone
  // after the iteration.
  for (const ShopUpgrade& u : HarvestUpgrades()) panel.items.push_back(&BuildRow(parent, panel, u, i++));
  const NutrientCard single = BuildNutrientCard(parent, panel, false);
  panel.obj_nutrientBuy = single.buy;
  panel.obj_apply = single.apply;
  panel.label_ApplyTime = single.time;
  panel.label_nutrientDesc = single.desc;
  panel.label_nutrientPrice = single.price;
  panel.sprite_nutrientUnit = single.unit;
  const NutrientCard fourfold = BuildNutrientCard(parent, panel, true);
  panel.obj_nutrientX4Buy = fourfold.buy;
  panel.obj_applyX4 = fourfold.apply;
  panel.label_ApplyTimeX4 = fourfold.time;
  panel.label_nutrientX4Desc = fourfold.desc;
  panel.label_nutrientX4Price = fourfold.price;
  panel.sprite_nutrientX4Unit = fourfold.unit;
  return panel;
}

// Builds rows in the same way as the harvest panel but has no cards, so the space below the sixth
// row stays empty.
Panel_Adventure& BuildPanelAdventure(GameObject& parent, Popup_shop* shop) {
  auto& panel = parent.AddComponent<Panel_Adventure>();
  panel.parent = shop;
  int i = 0;
  for (const ShopUpgrade& u : AdventureUpgrades()) panel.items.push_back(&BuildRow(parent, panel, u, i++));
  return panel;
}

}  // namespace fw

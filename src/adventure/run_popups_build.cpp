// The layouts of the run's three panels, in layout units from the centre of the design area
// (540 x 960), where the run scene's root sits.
//
// The offer's gold-and-leaf panel and its buttons sit in holders at x = 0 and y = 0, so that their
// home positions are 0 and the "500 to the left" and "300 down" of the slides are x = -500 and
// y = -300. The pause panel and the result board wait above the screen; their dims are separate
// objects below them, shown only while the panel is open, so that a hidden panel blocks nothing.
#include <string>

#include "adventure/run_popups.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {

constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};

// The design area ends 270 units to each side and 480 up and down, and the slides just clear it.
// 300 down puts the top of the item names at -320 - 300 + 120 = -500; 500 to the left puts the
// right end of the leaf plate at 110 + 110 - 500 = -280. Moving or enlarging these parts means
// checking kProductAway and kAssetAway too.
struct OfferLayout {
  static constexpr int kDepth = 20;
  static constexpr float kAssetY = 300;
  // With plates 220 wide, gold covers -240 to -20 and leaves 0 to 220, which keeps 20 between
  // them.
  static constexpr float kGoldX = -130, kLeafX = 110;
  static constexpr Vec2 kPlate{220, 60};
  static constexpr float kProductsY = -320;
  // Buttons 150 wide at steps of 170 leave 20 between their touch areas, while the names above,
  // 170 wide, just meet.
  static constexpr float kProductX[3] = {-170, 0, 170};
  static constexpr Vec2 kButton{150, 170};
  static constexpr Vec2 kIcon{88, 88};
  static constexpr float kIconY = 24;
  static constexpr float kPriceY = -42;
  // The button's top is at 85 and the name's box, 32 high, begins at 88.
  static constexpr float kNameY = 104;
};

struct PauseLayout {
  // Between the offer's 20 and the board's 40, so the pause panel lies over the offer and under
  // the result board.
  static constexpr int kDepth = 30;
  static constexpr Vec2 kPanel{440, 420};
  static constexpr float kTitleY = 130;
  static constexpr float kButtonY = -10;
  static constexpr float kButtonX = 90;
  static constexpr Vec2 kButton{96, 96};
  // A button's lower edge is at -10 - 48 = -58, and the caption's box starts 11 below it.
  static constexpr float kCaptionY = -86;
};

struct BoardLayout {
  static constexpr int kDepth = 40;
  // The board never slides back up, so this height is needed only for building; the pause panel's
  // is in Popup_Pause because ClosePopupPause returns there. Waiting here, the 640-high board
  // reaches down to 880, well above the design area's top at 480.
  static constexpr float kHiddenY = 1200;
  static constexpr Vec2 kBoard{500, 640};
  static constexpr Vec2 kRibbon{380, 100};
  // The ribbon straddles the board's upper edge at 320, covering 250 to 350.
  static constexpr float kRibbonY = 300;
  // The board's picture has three bands: distance, coins (its coin drawn at the left) and leaves.
  static constexpr float kDistanceY = 125, kCoinY = 20, kLeafY = -76;
  static constexpr float kIconX = -156;
  static constexpr float kCaptionX = -60;
  static constexpr float kValueX = 90;
  // Fits between the leaves' value, whose box ends at -98, and the buttons, which begin at -178:
  // this line takes -118 to -154.
  static constexpr float kBestY = -136;
  static constexpr float kButtonsY = -220;
  // Buttons 220 wide leave a gap of 8 in the middle.
  static constexpr float kButtonX = 114;
  static constexpr Vec2 kButton{220, 84};
};

// A dim with its own panel just below `depth`, hidden until its panel opens.
GameObject& PanelDim(GameObject& root, const std::string& name, int depth) {
  GameObject& holder = root.AddChild(name);
  // As a child of the root, the dim stays in place while its panel slides, and it needs its own
  // panel to be ordered against the others. It gets 29 for the pause panel and 39 for the board,
  // so the board's dim also covers a pause panel that is still sliding away.
  holder.AddComponent<engine::UIPanel>().depth = depth - 1;
  ui::Dim(holder);
  holder.SetActive(false);
  return holder;
}

engine::UILabel& Caption(GameObject& parent, const std::string& name, const std::string& key, int size, Vec2 box,
                         Vec2 at, int depth) {
  auto& label = ui::Label(parent, name, Localization::Get().Text(key), size, box, at, kInk, depth);
  label.fontStyle = engine::UILabel::FontStyle::Bold;
  return label;
}

// Writes the new label into the offer's own field through the pointer reference, which is where
// FixedUpdate looks for it.
void CurrencyPlate(GameObject& parent, const std::string& name, const char* icon, float x, engine::UILabel*& label) {
  ui::Sprite(parent, name + "_plate", "panel_hud", OfferLayout::kPlate, {x, 0}, 1);
  // Around x, the icon covers -98 to -54 and the amount's box -49 to 81, both inside the plate's
  // half width of 110.
  ui::Sprite(parent, name + "_icon", icon, {44, 44}, {x - 76, 0}, 2);
  label = &ui::Label(parent, name, "0", 26, {130, 36}, {x + 16, 0}, kInk, 3);
  label->fontStyle = engine::UILabel::FontStyle::Bold;
}

struct ItemParts {
  GameObject* product;
  GameObject* content;
  GameObject* onclick;
  GameObject* look;
  engine::UILabel* price;
};

// n runs from 1 to 3 and indexes the arrays as n - 1. Two nested objects keep two movements apart:
// the slides move the product, and a purchase presses down the content inside it.
ItemParts BuildItem(GameObject& holder, Popup_StartItem& offer, int n) {
  // Has to keep the order of the item numbers in ApplyItem, so that the picture matches the effect
  // bought.
  static const char* kIcons[3] = {"item_double_hp", "item_magnet", "item_resume"};
  const std::string k = std::to_string(n);
  // ClickProduct compares against these names and ignores others, so the two places change
  // together.
  const std::string name = "Btn_item" + k;
  GameObject& product = ui::Child(holder, name, {OfferLayout::kProductX[n - 1], 0});
  // Sits on the product and not on the content, so the touch area stays put when the face is
  // pressed in.
  auto& area = product.AddComponent<engine::UIBoxCollider>();
  area.size = OfferLayout::kButton;
  auto& button = product.AddComponent<engine::UIButton>();
  // The name is captured by value because the local string is gone by the time of a click; the
  // offer is held by reference, its object being above the button in the tree.
  button.onClick.push_back([&offer, name] { offer.ClickProduct(name); });

  // Also outside the content, so the name does not move with the face.
  auto& title = ui::OutlinedLabel(product, "label_item" + k, Localization::Get().Text("UI_START_ITEM_" + k), 22,
                                  {170, 32}, {0, OfferLayout::kNameY}, 5);
  title.fontStyle = engine::UILabel::FontStyle::Bold;

  GameObject& content = ui::Child(product, "obj_content" + k, {0, 0});
  // The two faces share place, size and depth, so only one should show at a time: Awake hides the
  // bought one and ShowBought swaps them.
  GameObject& look = ui::Sprite(content, "obj_default" + k, "item_btn_default", OfferLayout::kButton, {0, 0}, 1).gameObject();
  GameObject& onclick =
      ui::Sprite(content, "obj_onclick" + k, "item_btn_onclick", OfferLayout::kButton, {0, 0}, 1).gameObject();
  ui::Sprite(content, "icon_item" + k, kIcons[n - 1], OfferLayout::kIcon, {0, OfferLayout::kIconY}, 2);
  ui::Sprite(content, "icon_price" + k, "gold", {28, 28}, {-38, OfferLayout::kPriceY}, 3);
  auto& price = ui::Label(content, "label_price" + k, "0", 22, {76, 28}, {12, OfferLayout::kPriceY}, kInk, 3);
  price.fontStyle = engine::UILabel::FontStyle::Bold;
  return {&product, &content, &onclick, &look, &price};
}

}  // namespace

Popup_StartItem& BuildPopupStartItem(GameObject& root) {
  GameObject& obj = root.AddChild("popup_startItem");
  obj.AddComponent<engine::UIPanel>().depth = OfferLayout::kDepth;
  auto& offer = obj.AddComponent<Popup_StartItem>();

  // The slide changes only x, so this object can carry its height itself; the products slide in y
  // and leave theirs to the holder below.
  GameObject& asset = ui::Child(obj, "obj_asset", {0, OfferLayout::kAssetY});
  CurrencyPlate(asset, "label_gold", "gold", OfferLayout::kGoldX, offer.label_gold);
  CurrencyPlate(asset, "label_leaf", "leaf", OfferLayout::kLeafX, offer.label_leaf);
  offer.obj_asset = &asset;

  GameObject& products = ui::Child(obj, "obj_products", {0, OfferLayout::kProductsY});
  const ItemParts one = BuildItem(products, offer, 1);
  const ItemParts two = BuildItem(products, offer, 2);
  const ItemParts three = BuildItem(products, offer, 3);
  offer.obj_product1 = one.product;
  offer.obj_product2 = two.product;
  offer.obj_product3 = three.product;
  offer.obj_content1 = one.content;
  offer.obj_content2 = two.content;
  offer.obj_content3 = three.content;
  offer.obj_onclick1 = one.onclick;
  offer.obj_onclick2 = two.onclick;
  offer.obj_onclick3 = three.onclick;
  offer.obj_default1 = one.look;
  offer.obj_default2 = two.look;
  offer.obj_default3 = three.look;
  offer.label_price1 = one.price;
  offer.label_price2 = two.price;
  offer.label_price3 = three.price;
  return offer;
}

Popup_Pause& BuildPopupPause(GameObject& root) {
  GameObject& dim = PanelDim(root, "dim_pause", PauseLayout::kDepth);
  GameObject& obj = ui::Child(root, "popup_pause", {0, Popup_Pause::kHiddenY});
  obj.AddComponent<engine::UIPanel>().depth = PauseLayout::kDepth;
  auto& pause = obj.AddComponent<Popup_Pause>();
  // SetShown skips null, so without this the panel would still open, but with no dim to keep
  // touches off the course.
  pause.dim_ = &dim;

  ui::Sprite(obj, "panel", "pause_panel", PauseLayout::kPanel, {0, 0}, 0);
  Caption(obj, "label_title", "UI_PAUSE", 30, {220, 40}, {0, PauseLayout::kTitleY}, 2);
  ui::Button(obj, "ResumeGame", "btn_resume", PauseLayout::kButton, {-PauseLayout::kButtonX, PauseLayout::kButtonY},
             [&pause] { pause.ResumeGame(); }, 3);
  ui::Button(obj, "QuitGame", "btn_quit", PauseLayout::kButton, {PauseLayout::kButtonX, PauseLayout::kButtonY},
             [&pause] { pause.QuitGame(); }, 3);
  Caption(obj, "label_resume", "UI_RESUME", 24, {170, 34}, {-PauseLayout::kButtonX, PauseLayout::kCaptionY}, 2);
  Caption(obj, "label_quit", "UI_QUIT", 24, {170, 34}, {PauseLayout::kButtonX, PauseLayout::kCaptionY}, 2);
  return pause;
}

Popup_ScoreBoard& BuildPopupScoreBoard(GameObject& root) {
  GameObject& dim = PanelDim(root, "dim_score", BoardLayout::kDepth);
  GameObject& obj = ui::Child(root, "popup_score", {0, BoardLayout::kHiddenY});
  obj.AddComponent<engine::UIPanel>().depth = BoardLayout::kDepth;
  auto& board = obj.AddComponent<Popup_ScoreBoard>();
  board.dim_ = &dim;

  ui::Sprite(obj, "board", "result_board", BoardLayout::kBoard, {0, 0}, 0);
  ui::Sprite(obj, "ribbon", "result_ribbon", BoardLayout::kRibbon, {0, BoardLayout::kRibbonY}, 4);
  auto& title = ui::OutlinedLabel(obj, "label_title", Localization::Get().Text("UI_RESULT_TITLE"), 30, {300, 40},
                                  {0, BoardLayout::kRibbonY + 8}, 5);
  title.fontStyle = engine::UILabel::FontStyle::Bold;

  ui::Sprite(obj, "icon_distance", "result_icon_distance", {56, 56}, {BoardLayout::kIconX, BoardLayout::kDistanceY}, 1);
  Caption(obj, "label_distance_title", "UI_RESULT_DISTANCE", 22, {110, 30},
          {BoardLayout::kCaptionX, BoardLayout::kDistanceY}, 2);
  // The return type is spelled out because the lambda would otherwise return a copy, and the
  // board's fields need the addresses of the labels in the scene.
  auto value = [&obj](const std::string& name, float y) -> engine::UILabel& {
    auto& label = ui::Label(obj, name, "0", 34, {200, 44}, {BoardLayout::kValueX, y}, kInk, 3);
    label.fontStyle = engine::UILabel::FontStyle::Bold;
    return label;
  };
  board.label_score = &value("label_score", BoardLayout::kDistanceY);
  board.label_coin = &value("label_coin", BoardLayout::kCoinY);
  board.label_leaf = &value("label_leaf", BoardLayout::kLeafY);

  auto& best = Caption(obj, "obj_best", "UI_RESULT_BEST", 26, {300, 36}, {0, BoardLayout::kBestY}, 3);
  best.color = {0.85f, 0.36f, 0.2f, 1};
  board.obj_best_ = &best.gameObject();
  // Stays hidden unless OnScoreBoard finds a new best.
  best.gameObject().SetActive(false);

  auto& basket = ui::Button(obj, "GoToBasket", "btn_green", BoardLayout::kButton,
                            {-BoardLayout::kButtonX, BoardLayout::kButtonsY}, [&board] { board.GoToBasket(); }, 3);
  // A child of the button, so its place counts from the button's centre.
  Caption(basket.gameObject(), "label_basket", "UI_BASKET", 26, {180, 40}, {0, 3}, 4);
  auto& bonus = ui::Button(obj, "ReqeustBonus", "btn_yellow", BoardLayout::kButton,
                           {BoardLayout::kButtonX, BoardLayout::kButtonsY}, [&board] { board.ReqeustBonus(); }, 3);
  ui::Sprite(bonus.gameObject(), "icon_video", "icon_video", {44, 44}, {-76, 3}, 4);
  // The text box is shifted 20 to the right to clear the video icon, which ends at -54 while the
  // text begins at -50.
  Caption(bonus.gameObject(), "label_bonus", "UI_BONUS_X4", 18, {140, 56}, {20, 3}, 4);
  return board;
}

}  // namespace fw

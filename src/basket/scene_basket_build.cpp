// The basket scene's objects and their layout, in layout units from the centre of the design area
// (the board's anchor sits at the design area's bottom-left corner, so creatures use its units).
//
// The board is the whole screen: a Puff may wander to every edge of it, under the counters and
// the buttons too. So the board's picture fills the screen, and the Puffs are drawn above the
// counters and buttons and take a press before them; a button is pressed where no Puff covers it.
#include "basket/basket_objects.h"
#include "basket/board_puff.h"
#include "basket/item_auto_merge.h"
#include "basket/scene_basket.h"
#include "core/localization.h"
#include "core/scene_frames.h"
#include "core/ui_build.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {

struct BasketLayout {
  static constexpr Vec2 kAnchorAt{-270, -480};
  static constexpr Vec2 kCapacityAt{0, 378};
  static constexpr Vec2 kItemAt{208, 318};
  static constexpr Vec2 kItemSize{104, 104};
  static constexpr Vec2 kAdventureAt{208, 196};
  static constexpr Vec2 kRankAt{-222, 372};
  // Below the Puffs' depth (basket::kPuffPanelDepth): the counters, then the buttons.
  static constexpr int kHudPanelDepth = 1;
  static constexpr int kButtonsPanelDepth = 2;
  // Above the Puffs: the auto-merge item's speech bubble while it explains the item.
  static constexpr int kGuidePanelDepth = 9;
  static constexpr int kPopupPanelDepth = 10;
  // The adventure choice's title and close button sit at the bottom of the screen, in the band
  // below 200 that the choice clears of candidates by raising them; the candidates are drawn above
  // the choice, so anywhere higher up one of them could cover the title.
  static constexpr float kChoiceTitleY = 88 - 480;
};

GameObject& Sunshine(GameObject& root, const std::string& field, const std::string& name, Vec2 at, float alpha) {
  GameObject& holder = ui::Child(root, field, at);
  auto& sun = ui::Sprite(holder, name, "basket_sunshine", {540, 540}, {0, 0}, -4);
  sun.color.a = alpha;
  return holder;
}

void BuildAutoMerge(GameObject& root, Scene_Basket& scene) {
  GameObject& panelObj = ui::Child(root, "autoMerge", BasketLayout::kItemAt);
  panelObj.AddComponent<engine::UIPanel>().depth = BasketLayout::kButtonsPanelDepth;
  auto& item = panelObj.AddComponent<Item_AutoMerge>();
  scene.autoMerge = &item;
  auto& button = ui::Button(panelObj, "BuyItem", "automerge_idle", BasketLayout::kItemSize, {0, 0}, [&item] { item.BuyItem(); });
  button.gameObject().GetComponent<engine::UISprite>()->color.a = 0;  // the looks below draw the item
  item.obj_noActive = &ui::Sprite(panelObj, "obj_noActive", "automerge_idle", BasketLayout::kItemSize, {0, 0}, 1).gameObject();
  GameObject& active = ui::Sprite(panelObj, "obj_Active", "automerge_active", BasketLayout::kItemSize, {0, 0}, 1).gameObject();
  item.obj_Active = &active;
  auto& timer = ui::Sprite(active, "sprite_timer", "automerge_timer", BasketLayout::kItemSize, {0, 0}, 2);
  timer.type = engine::UISprite::Type::Filled;
  timer.fillDirection = engine::UISprite::FillDirection::Radial360;
  item.sprite_timer = &timer;
  item.label_timer = &ui::OutlinedLabel(active, "label_timer", "0:00", 24, {100, 34}, {0, -62}, 3);
  GameObject& bubble = ui::Child(panelObj, "obj_tutorial", {-178, -70});
  bubble.AddComponent<engine::UIPanel>().depth = BasketLayout::kGuidePanelDepth;
  ui::Sprite(bubble, "bubble", "panel_bubble", {300, 140}, {0, 0}, 4);
  item.label_guide = &ui::Label(bubble, "label_guide", "", 21, {268, 112}, {0, 6}, {0.36f, 0.24f, 0.16f, 1}, 5);
  item.obj_tutorial = &bubble;
  bubble.SetActive(false);
  active.SetActive(false);
}

void BuildAdventurePopup(GameObject& root, Scene_Basket& scene) {
  GameObject& popup = root.AddChild("popupAdventure");
  popup.AddComponent<engine::UIPanel>().depth = BasketLayout::kPopupPanelDepth;
  scene.popupAdventure = &popup.AddComponent<Popup_Adventure_Select>();
  ui::Dim(popup, 0.45f);
  constexpr float y = BasketLayout::kChoiceTitleY;
  ui::Sprite(popup, "title", "panel_title", {420, 90}, {0, y}, 1);
  ui::Label(popup, "label_title", Localization::Get().Text("UI_ADVENTURE_SELECT"), 21, {340, 60}, {0, y + 4},
            {0.36f, 0.24f, 0.16f, 1}, 2);
  ui::Button(popup, "ClosePopupAdventureSelect", "btn_close", {72, 72}, {222, y + 4},
             [&scene] { scene.ClosePopupAdventureSelect(); }, 3);
}

}  // namespace

void BuildSceneBasket(engine::World& world) {
  GameObject& root = world.CreateObject("Scene_Basket");
  root.localPosition = {270, 480, 0};
  root.AddComponent<engine::UIPanel>();
  auto& scene = root.AddComponent<Scene_Basket>();

  scene.obj_sunshine1 = &Sunshine(root, "obj_sunshine1", "1", {-130, 230}, 0.57f);
  scene.obj_sunshine2 = &Sunshine(root, "obj_sunshine2", "2", {150, 40}, 0.4f);
  scene.obj_sunshine3 = &Sunshine(root, "obj_sunshine3", "3", {-60, -200}, 0.5f);

  // The counters and buttons lie on the board, below the wandering Puffs.
  GameObject& hud = ui::Child(root, "hud", {0, 0});
  hud.AddComponent<engine::UIPanel>().depth = BasketLayout::kHudPanelDepth;
  FrameParts frame = BuildFrameParts(hud, scene, {"bg_basket", "btn_tree", "GotoTreeScene"}, [&scene] { scene.GotoTreeScene(); });
  if (frame.background) basket::BuildBoardPicture(root, *frame.background);
  scene.label_gold = frame.label_gold;
  scene.label_leaf = frame.label_leaf;
  if (frame.bookButton) {
    scene.obj_getNewPuff = &ui::Sprite(*frame.bookButton, "obj_getNewPuff", "badge_new", {36, 36}, {30, 30}, 4).gameObject();
    scene.obj_getNewPuff->SetActive(false);
  }
  if (GameObject* go = hud.FindChild("GotoTreeScene")) {
    GameObject& badge = ui::Child(*go, "obj_madePuff", {52, 34});
    ui::Sprite(badge, "badge", "badge_count", {64, 44}, {0, 0}, 4);
    scene.label_madePuff = &ui::OutlinedLabel(badge, "label_madePuff", "0", 24, {60, 36}, {0, 1}, 5);
    scene.obj_madePuff = &badge;
    badge.SetActive(false);
  }

  ui::Sprite(hud, "capacity_plate", "panel_hud", {170, 52}, BasketLayout::kCapacityAt, 1);
  ui::Sprite(hud, "capacity_icon", "btn_basket", {48, 48}, {BasketLayout::kCapacityAt.x - 62, BasketLayout::kCapacityAt.y}, 2);
  scene.label_puff_capacity = &ui::Label(hud, "label_puff_capacity", "0/0", 26, {110, 40},
                                         {BasketLayout::kCapacityAt.x + 14, BasketLayout::kCapacityAt.y},
                                         {0.45f, 0.3f, 0.18f, 1}, 2);

  GameObject& anchor = ui::Child(root, "obj_anchor", BasketLayout::kAnchorAt);
  scene.obj_anchor = &anchor;

  BuildAutoMerge(root, scene);
  GameObject& side = ui::Child(root, "side_buttons", {0, 0});
  side.AddComponent<engine::UIPanel>().depth = BasketLayout::kButtonsPanelDepth;
  ui::Button(side, "ShowPopupAdventureSelect", "btn_adventure", {96, 96}, BasketLayout::kAdventureAt,
             [&scene] { scene.ShowPopupAdventureSelect(); });
  ui::Button(side, "ShowLeaderBoard", "btn_rank", {72, 72}, BasketLayout::kRankAt, [&scene] { scene.ShowLeaderBoard(); });
  BuildAdventurePopup(root, scene);

  // The templates, kept hidden.
  GameObject& templates = root.AddChild("templates");
  templates.SetActive(false);
  scene.obj_OnePuff = &basket::BuildBoardPuff(templates).gameObject();
  scene.obj_recoverTime = &basket::BuildRecoverBadge(templates);
  scene.Fx_merge = &templates.AddChild("Fx_merge");
  scene.obj_tutorial = &basket::BuildTutorialPointer(templates);
}

}  // namespace fw

// The tree scene's objects and their layout, in layout units from the centre of the design area.
#include <array>

#include "core/localization.h"
#include "core/scene_frames.h"
#include "core/ui_build.h"
#include "engine/physics/physics.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "platform/game_center_api.h"
#include "tree/cell_puff.h"
#include "tree/day_night_control.h"
#include "tree/puff_tree_mrg.h"
#include "tree/scene_tree.h"
#include "tree/tree_objects.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {

struct TreeLayout {
  // The tree picture (trunk and branches share one canvas) stands on the hill.
  static constexpr Vec2 kTreeAt{0, 40};
  static constexpr Vec2 kTreeSize{540, 720};
  // Hang points of the cells on the tree picture, in filling order.
  static constexpr std::array<Vec2, 13> kCells{{{-55, 92},
                                                {55, 92},
                                                {0, 164},
                                                {-142, 22},
                                                {142, 22},
                                                {-200, 60},
                                                {-162, -110},
                                                {162, -110},
                                                {-110, 184},
                                                {110, 184},
                                                {0, 264},
                                                {-214, -50},
                                                {214, -50}}};
  static constexpr float kCellScale = 0.55f;
  static constexpr Vec2 kPuffPicture{128, 128};
  // The tree's basket at the foot of the trunk.
  static constexpr Vec2 kBasketAt{-150, -296};
  static constexpr Vec2 kBasketSize{220, 170};
  static constexpr Vec2 kCapacityAt{0, -52};
  // The nutrient gauge under the counters.
  static constexpr Vec2 kNutrientAt{0, 378};
  // The service buttons down the right edge.
  static constexpr float kSideX = 222;
  static constexpr std::array<float, 3> kSideY{{370, 290, 210}};
  static constexpr Vec2 kSideButton{72, 72};
  // The holder of the promotion banner: the banner's own positions are local to it, so that "shown"
  // puts it on the grass right of the trunk, above the basket button, where no cell hangs, and
  // "away" beyond the right edge. Drawn a little smaller than its picture.
  static constexpr Vec2 kPromotionHolderAt{-34.4f, -509.2f};
  static constexpr float kPromotionScale = 0.8f;
};

void BuildCells(GameObject& tree, PuffTreeMrg& manager) {
  GameObject& cells = tree.AddChild("cells");
  for (size_t i = 0; i < TreeLayout::kCells.size(); ++i) {
    GameObject& cellObj = ui::Child(cells, "cell_" + std::to_string(i), TreeLayout::kCells[i]);
    cellObj.localScale = {TreeLayout::kCellScale, TreeLayout::kCellScale, 1};
    auto& collider = cellObj.AddComponent<engine::BoxCollider2D>();
    collider.size = TreeLayout::kPuffPicture;
    collider.isTrigger = true;
    auto& cell = cellObj.AddComponent<Cell_PUFF>();
    cell.sprite_puff = &ui::Sprite(cellObj, "sprite_puff", "puff1_", TreeLayout::kPuffPicture, {0, 0}, 3);
    manager.cellPuffs.push_back(&cell);
  }
}

void BuildBasket(GameObject& anchor, Scene_Tree& scene) {
  GameObject& basket = ui::Child(anchor, "obj_basket", TreeLayout::kBasketAt);
  scene.obj_basket = &basket;
  ui::Sprite(basket, "back", "tree_basket_back", TreeLayout::kBasketSize, {0, 0}, 5);
  scene.sprite_puff_1st = &ui::Sprite(basket, "sprite_puff_1st", "tree_basket_puff_1st", TreeLayout::kBasketSize, {0, 0}, 6);
  scene.sprite_puff_2nd = &ui::Sprite(basket, "sprite_puff_2nd", "tree_basket_puff_2nd", TreeLayout::kBasketSize, {0, 0}, 7);
  scene.sprite_puff_3rd = &ui::Sprite(basket, "sprite_puff_3rd", "tree_basket_puff_3rd", TreeLayout::kBasketSize, {0, 0}, 8);
  for (auto* s : {scene.sprite_puff_1st, scene.sprite_puff_2nd, scene.sprite_puff_3rd}) s->gameObject().SetActive(false);
  ui::Sprite(basket, "front", "tree_basket", TreeLayout::kBasketSize, {0, 0}, 9);
  scene.label_puff_capacity = &ui::OutlinedLabel(basket, "label_puff_capacity", "0/0", 30, {160, 40},
                                                 TreeLayout::kCapacityAt, 10);
}

void BuildNutrient(GameObject& root, Scene_Tree& scene) {
  GameObject& gauge = ui::Child(root, "obj_nutrient", TreeLayout::kNutrientAt);
  ui::Sprite(gauge, "frame", "nutrient_gauge_bg", {220, 44}, {0, 0}, 3);
  auto& fill = ui::Sprite(gauge, "sprite_nutrient", "nutrient_gauge", {196, 22}, {0, 0}, 4);
  fill.type = engine::UISprite::Type::Filled;
  fill.fillDirection = engine::UISprite::FillDirection::Horizontal;
  ui::Sprite(gauge, "icon", "icon_nutrient", {44, 44}, {-118, 0}, 5);
  scene.obj_nutrient = &gauge;
  scene.sprite_nutrient = &fill;
  gauge.SetActive(false);
}

GameObject& BuildTutorial(GameObject& root, const std::string& name, const char* key, Vec2 hand, Vec2 bubble) {
  GameObject& tutorial = root.AddChild(name);
  ui::Sprite(tutorial, "hand", "tutorial_hand", {84, 84}, hand, 20);
  ui::Sprite(tutorial, "bubble", "panel_bubble", {300, 120}, bubble, 20);
  ui::Label(tutorial, "label", Localization::Get().Text(key), 24, {270, 96}, bubble, {0.36f, 0.24f, 0.16f, 1}, 21);
  return tutorial;
}

}  // namespace

void BuildSceneTree(engine::World& world) {
  GameObject& root = world.CreateObject("Scene_Tree");
  root.localPosition = {270, 480, 0};
  root.AddComponent<engine::UIPanel>();
  auto& scene = root.AddComponent<Scene_Tree>();

  FrameParts frame = BuildFrameParts(root, scene, {"bg_tree", "btn_basket", "GoToBasket"}, [&scene] { scene.GoToBasket(); });
  scene.label_gold = frame.label_gold;
  scene.label_leaf = frame.label_leaf;
  root.AddComponent<DayNight_Control>().sprite_out = frame.background;
  if (frame.bookButton) {
    scene.obj_getNewPuff = &ui::Sprite(*frame.bookButton, "obj_getNewPuff", "badge_new", {36, 36}, {30, 30}, 4).gameObject();
    scene.obj_getNewPuff->SetActive(false);
  }

  GameObject& tree = ui::Child(root, "tree", TreeLayout::kTreeAt);
  auto& manager = tree.AddComponent<PuffTreeMrg>();
  scene.puffTreeMrg = &manager;
  ui::Sprite(tree, "trunk", "tree_trunk", TreeLayout::kTreeSize, {0, 0}, 0);
  for (int k = 0; k < PuffTreeMrg::kBranchCount; ++k)
    manager.branch.push_back(
        &ui::Sprite(tree, "branch_" + std::to_string(k), "tree_branch_" + std::to_string(k), TreeLayout::kTreeSize, {0, 0}, 1)
             .gameObject());
  BuildCells(tree, manager);

  GameObject& anchor = ui::Child(root, "obj_anchor", {0, 0});
  scene.obj_anchor = &anchor;
  BuildBasket(anchor, scene);
  // The templates of what the harvest makes, kept hidden.
  for (GameObject* t : {&tree::BuildFlyingPuff(anchor, "1"), &tree::BuildRewardMarker(anchor, true),
                        &tree::BuildRewardMarker(anchor, false)})
    t->SetActive(false);
  scene.obj_onePuff = anchor.FindChild("obj_onePuff");
  scene.obj_leaf = anchor.FindChild("obj_leaf");
  scene.obj_gold = anchor.FindChild("obj_gold");

  BuildNutrient(root, scene);

  const float x = TreeLayout::kSideX;
  auto& mailbox = ui::Button(root, "ShowMailbox", "btn_mailbox", TreeLayout::kSideButton, {x, TreeLayout::kSideY[0]},
                             [&scene] { scene.ShowMailbox(); });
  // The badge of waiting gift boxes belongs to the mailbox's own screens; the scene holds it when
  // the game has registered it.
  if (const auto* badge = engine::Resources::Get().LoadTemplate("Panels/Panel_MailBox")) badge->build(mailbox.gameObject());
  ui::Button(root, "ShowCoupon", "btn_coupon", TreeLayout::kSideButton, {x, TreeLayout::kSideY[1]},
             [&scene] { scene.ShowCoupon(); });
  auto& rank = ui::Button(root, "ShowLeaderBoard", "btn_rank", TreeLayout::kSideButton, {x, TreeLayout::kSideY[2]},
                          [&scene] { scene.ShowLeaderBoard(); });
  scene.gameCenterAPI = &rank.gameObject().AddComponent<GameCenterAPI>();

  // The banner of the maker's other app, when the game has registered it.
  if (const auto* promotion = engine::Resources::Get().LoadTemplate("Panels/My_CrossPromotion")) {
    GameObject& holder = ui::Child(root, "obj_promotion", TreeLayout::kPromotionHolderAt);
    holder.localScale = {TreeLayout::kPromotionScale, TreeLayout::kPromotionScale, 1};
    promotion->build(holder);
  }

  scene.obj_tutorial1 = &BuildTutorial(root, "obj_tutorial1", "UI_TUTORIAL_HARVEST", {-40, 70}, {-100, -90});
  scene.obj_tutorial2 = &BuildTutorial(root, "obj_tutorial2", "UI_TUTORIAL_BASKET", {170, -330}, {60, -200});
  scene.obj_tutorial1->SetActive(false);
  scene.obj_tutorial2->SetActive(false);
}

}  // namespace fw

/*
 * Builds the basket board's objects from code, giving each its drawing depth, pieces and sizes.
 * BuildBoardPuff calls BuildGoldDrop for the creature's hidden drop, and the creature's own code
 * later calls the builders for fresh drops, badges and merge effects. The builders attach what
 * they make to the parent they are given and return it; apart from the merge effect's tweens they
 * start nothing. BoardPicture is the exception that keeps working: its Fit runs again after each
 * frame's updates.
 */
#include "basket/basket_objects.h"

#include <algorithm>
#include <cmath>

#include "basket/board_puff.h"
#include "core/ui_build.h"
#include "engine/physics/physics.h"
#include "engine/tween.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw::basket {

using engine::GameObject;


BoardPuff& BuildBoardPuff(GameObject& parent) {
  GameObject& obj = parent.AddChild("obj_OnePuff");
  obj.tag = "Puff";
  obj.AddComponent<engine::UIPanel>().depth = kPuffPanelDepth;
  auto& touch = obj.AddComponent<engine::UIBoxCollider>();
  // The touch area is larger than the contact box below: 110 * 0.8 = 88 units against 110 * 0.6 =
  // 66. A finger finds the creature easily, while two creatures must overlap more closely to
  // touch.
  touch.size = kPuffPicture * 0.8f;
  // The object leads and the body follows it (wandering and dragging move the object); contacts
  // between creatures are still reported.
  auto& body = obj.AddComponent<engine::Rigidbody2D>();
  body.bodyType = engine::BodyType::Kinematic;
  auto& box = obj.AddComponent<engine::BoxCollider2D>();
  box.isTrigger = true;
  box.size = kPuffPicture * 0.6f;
  auto& puff = obj.AddComponent<BoardPuff>();
  puff.collider = &box;
  ui::Sprite(obj, "shadow", "shadow", {80, 24}, {0, -kPuffPicture.y * 0.45f}, 0);
  puff.sprite_char = &ui::Sprite(obj, "sprite_char", "1", kPuffPicture, {0, 0}, 1);
  puff.sprite_poop = &BuildGoldDrop(obj, "0");
  // Found by name, so the child name given in BuildGoldDrop must stay "label_gold"; the result is
  // used without a null check.
  puff.label_gold = puff.sprite_poop->FindChild("label_gold")->GetComponent<engine::UILabel>();
  return puff;
}

GameObject& BuildGoldDrop(GameObject& parent, const std::string& amount) {
  GameObject& drop = parent.AddChild("sprite_poop");
  // One above the creature's panel, so the coin is drawn over the picture.
  drop.AddComponent<engine::UIPanel>().depth = kPuffPanelDepth + 1;
  ui::Sprite(drop, "coin", "gold_drop", {40, 40}, {0, 0}, 0);
  auto& label = ui::Label(drop, "label_gold", amount, 22, {120, 30}, {0, 30}, {1, 0.95f, 0.6f, 1}, 1);
  ui::Outline(label);
  return drop;
}

GameObject& BuildRecoverBadge(GameObject& parent) {
  GameObject& badge = parent.AddChild("obj_recoverTime");
  ui::Sprite(badge, "badge", "recover_badge", {110, 56}, {0, 0}, 4);
  ui::OutlinedLabel(badge, "label_counter", "0:00", 24, {90, 40}, {8, 0}, 5);
  return badge;
}

GameObject& BuildMergeEffect(GameObject& parent) {
  GameObject& fx = parent.AddChild("Fx_merge");
  auto& tweens = parent.world().tweens();
  auto& cloud = ui::Sprite(fx, "cloud", "fx_puff_cloud", {96, 96}, {0, 0}, 6);
  cloud.gameObject().localScale = {0.6f, 0.6f, 1};
  tweens.Scale(cloud.gameObject(), {1.6f, 1.6f, 1}, 0.6f).SetEase(engine::Ease::OutCubic);
  // The tween callbacks hold a Ref instead of a pointer, because the effect can be destroyed while
  // a fade is still running.
  engine::Ref<GameObject> cloudRef = cloud.gameObject().ref();
  tweens.Float(cloud.gameObject(), 1.f, 0.f, 0.8f, [cloudRef](float a) {
    if (cloudRef) engine::UISetAlpha(*cloudRef, a);
  });
  constexpr int kSparkles = 6;
  for (int i = 0; i < kSparkles; ++i) {
    // Six directions 60 degrees apart: sparkle 1 flies to about (40, 69), 80 units from the
    // middle. Odd ones are stars. The longest tween lasts 0.9 seconds, within the one second after
    // which UpgradePuff destroys the effect.
    const float angle = static_cast<float>(i) * 6.2831853f / kSparkles;
    auto& s = ui::Sprite(fx, "sparkle" + std::to_string(i), i % 2 ? "fx_star" : "fx_sparkle", {36, 36}, {0, 0}, 7);
    GameObject& so = s.gameObject();
    tweens.LocalMove(so, {std::cos(angle) * 80, std::sin(angle) * 80, 0}, 0.7f).SetEase(engine::Ease::OutQuad);
    engine::Ref<GameObject> ref = so.ref();
    tweens.Float(so, 1.f, 0.f, 0.9f, [ref](float a) {
      if (ref) engine::UISetAlpha(*ref, a);
    });
  }
  return fx;
}

void BoardPicture::Fit() {
  constexpr float kTile = 118;  // two gingham squares
  // SideMargin is negative on a screen narrower than 540, so it is raised to 0 and the picture
  // keeps at least the design width.
  const float h = static_cast<float>(std::max(0, BoardPuff::SideMargin()));
  const float width = 540 + 2 * h;
  if (blanket) blanket->width = width;
  if (rim) rim->width = width;
  // Whole tiles on both sides of the middle, so the squares stay where they are in the design
  // area whatever the screen's width; what lies past the screen is not seen.
  if (gingham) gingham->width = 2 * kTile * std::ceil((270 + h) / kTile);
}

BoardPicture& BuildBoardPicture(GameObject& parent, engine::UISprite& blanket) {
  GameObject& obj = ui::Child(parent, "board_picture", {0, 0});
  auto& picture = obj.AddComponent<BoardPicture>();
  // The scene's own background is moved under the picture and placed at its middle, so it shares
  // one origin with the layers added below.
  blanket.gameObject().SetParent(&obj);
  blanket.gameObject().localPosition = {0, 0, 0};
  blanket.height = 960;
  blanket.depth = -8;
  picture.blanket = &blanket;
  auto& gingham = ui::Sprite(obj, "gingham", "basket_gingham", {540, 960}, {0, 0}, -7);
  gingham.type = engine::UISprite::Type::Tiled;
  picture.gingham = &gingham;
  ui::Sprite(obj, "flowers", "basket_flowers", {540, 960}, {0, 0}, -6);
  auto& rim = ui::Sprite(obj, "rim", "basket_rim", {540, 960}, {0, 0}, -3);
  rim.type = engine::UISprite::Type::Sliced;
  rim.border = {48, 48, 48, 48};
  // Only the frame is drawn; a filled centre would cover the blanket, gingham and flowers, which
  // lie at lower depths.
  rim.fillCenter = false;
  picture.rim = &rim;
  // Sizes the layers at once, so the widths are right before the first LateUpdate.
  picture.Fit();
  return picture;
}

GameObject& BuildTutorialPointer(GameObject& parent) {
  GameObject& pointer = parent.AddChild("obj_tutorial");
  pointer.AddComponent<engine::UIPanel>().depth = kPuffPanelDepth + 2;
  ui::Sprite(pointer, "hand", "tutorial_hand", {84, 84}, {20, -40}, 0);
  return pointer;
}

}  // namespace fw::basket

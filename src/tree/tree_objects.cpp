/*
 * Builds the small objects of a harvest and finds their parts again later. The builders name the
 * children "sprite" and "label", and the two lookups search for those same strings, so a renamed
 * child must be changed on both sides.
 */
#include "tree/tree_objects.h"

#include "core/ui_build.h"
#include "engine/ui/ui_panel.h"

namespace fw::tree {

namespace {
// A Puff in flight is drawn at the size it has on the tree.
constexpr engine::Vec2 kFlyingPuffSize{70, 70};
constexpr engine::Vec2 kMarkerIcon{40, 40};
constexpr engine::Vec2 kMarkerLabel{90, 40};
}  // namespace

engine::GameObject& BuildFlyingPuff(engine::GameObject& parent, const std::string& spriteName) {
  engine::GameObject& obj = parent.AddChild("obj_onePuff");
  auto& panel = obj.AddComponent<engine::UIPanel>();
  panel.depth = 5;
  ui::Sprite(obj, "sprite", spriteName, kFlyingPuffSize, {0, 0}, 0);
  return obj;
}

engine::GameObject& BuildRewardMarker(engine::GameObject& parent, bool leaf) {
  engine::GameObject& obj = parent.AddChild(leaf ? "obj_leaf" : "obj_gold");
  auto& panel = obj.AddComponent<engine::UIPanel>();
  // One higher than the flying Puff's panel depth of 5, which gives the two kinds of object a
  // fixed drawing order.
  panel.depth = 6;
  ui::Sprite(obj, "sprite", leaf ? "leaf" : "gold", kMarkerIcon, {-28, 0}, 0);
  ui::OutlinedLabel(obj, "label", "+0", 30, kMarkerLabel, {24, 0}, 1);
  return obj;
}

engine::UISprite* InnerSprite(engine::GameObject& obj) {
  auto* child = obj.FindChild("sprite");
  return child ? child->GetComponent<engine::UISprite>() : nullptr;
}

// Gives null when the child or its component is absent; a flying Puff, for example, is built
// without a "label".
engine::UILabel* InnerLabel(engine::GameObject& obj) {
  auto* child = obj.FindChild("label");
  return child ? child->GetComponent<engine::UILabel>() : nullptr;
}

}  // namespace fw::tree

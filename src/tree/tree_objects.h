#pragma once
// The small objects the tree makes while it is played: the flying Puff of a harvest (a sprite in
// its own drawing panel) and the floating reward markers (a sprite and a "+N" label). The scene
// keeps one hidden copy of each as its template; the cell makes new ones with the same builders.
#include <string>

#include "engine/object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw::tree {

// A flying Puff under `parent`: object "obj_onePuff" with a UIPanel and a child "sprite" showing
// `spriteName`.
engine::GameObject& BuildFlyingPuff(engine::GameObject& parent, const std::string& spriteName);
// A reward marker under `parent`: "obj_leaf" or "obj_gold" with children "sprite" and "label".
engine::GameObject& BuildRewardMarker(engine::GameObject& parent, bool leaf);

engine::UISprite* InnerSprite(engine::GameObject& obj);
engine::UILabel* InnerLabel(engine::GameObject& obj);

}  // namespace fw::tree

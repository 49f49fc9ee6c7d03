#pragma once
// The objects the basket board makes while it is played: a creature, its gold drop, its rest
// badge, the merge effect and the hint's pointer. The scene keeps a hidden copy of each as its
// template; new ones come from the same builders.
#include <string>

#include "engine/math_types.h"
#include "engine/object.h"

namespace fw {
class BoardPuff;
}

namespace fw::basket {

// The size a Puff's picture has on the board.
constexpr engine::Vec2 kPuffPicture{110, 110};
// The panel depth of a creature (a candidate of the adventure choice is drawn above the popup).
constexpr int kPuffPanelDepth = 3;

// A creature "obj_OnePuff" under `parent`: its own drawing panel, a touch area, the picture
// "sprite_char", the hidden drop template "sprite_poop" with "label_gold", a trigger box on a
// kinematic body that follows the object, and the tag "Puff".
BoardPuff& BuildBoardPuff(engine::GameObject& parent);
// A gold drop "sprite_poop" showing `amount`.
engine::GameObject& BuildGoldDrop(engine::GameObject& parent, const std::string& amount);
// The rest badge "obj_recoverTime" with its count-down label.
engine::GameObject& BuildRecoverBadge(engine::GameObject& parent);
// The merge effect "Fx_merge": a puff of cloud and sparkles flying out, about a second long.
engine::GameObject& BuildMergeEffect(engine::GameObject& parent);
// The hint's pointer "obj_tutorial".
engine::GameObject& BuildTutorialPointer(engine::GameObject& parent);

}  // namespace fw::basket

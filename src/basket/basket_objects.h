#pragma once
// The objects the basket board makes while it is played: a creature, its gold drop, its rest
// badge, the merge effect and the hint's pointer. The scene keeps a hidden copy of each as its
// template; new ones come from the same builders.
#include <string>

#include "engine/behaviour.h"
#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/ui/ui_sprite.h"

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

// The board's picture, kept as large as the board itself: the design area's height, and its width
// plus the side margins a wider screen shows (BoardPuff::SideMargin). A Puff is on the picture
// wherever it may wander, and the rim runs along the edges it is kept within.
class BoardPicture : public engine::Behaviour {
 public:
  engine::UISprite* blanket = nullptr;  // stretched over the board
  engine::UISprite* gingham = nullptr;  // tiled, in whole tiles around the design area's middle
  engine::UISprite* rim = nullptr;      // sliced along the board's edges
  void LateUpdate() override { Fit(); }
  // Sizes the pieces for the current screen width.
  void Fit();
};

// The board's picture "board_picture" under `parent`, which sits at the design area's middle;
// `blanket` (the scene frame's background) becomes its bottom layer.
BoardPicture& BuildBoardPicture(engine::GameObject& parent, engine::UISprite& blanket);

}  // namespace fw::basket

#pragma once
// The frames of the tree, basket and adventure scenes: background, currency labels, the menu
// buttons and the way between the scenes. Each scene's own play is built on top of its frame.
#include <functional>
#include <string>

#include "core/scene_base.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

// The pieces every game scene shares, built under the scene's root object: the background, the
// gold and leaf counters, the shop, book and option buttons of `scene`, and the button to the next
// scene, which runs `onGo`.
struct FrameParts {
  engine::UISprite* background = nullptr;
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  engine::GameObject* bookButton = nullptr;
};
// What differs between the scenes' frames: the background picture, and the button to the next
// scene (its picture and its handler's name, which is also its object name).
struct FrameLook {
  const char* background;
  const char* goSprite;
  const char* goHandler;
};
FrameParts BuildFrameParts(engine::GameObject& root, Scene_Base& scene, const FrameLook& look,
                           std::function<void()> onGo);

}  // namespace fw

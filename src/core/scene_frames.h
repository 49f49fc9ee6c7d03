#pragma once
// The frames of the tree, basket and adventure scenes: background, currency labels, the menu
// buttons and the way between the scenes. Each scene's own play is built on top of its frame.
#include <string>

#include "core/scene_base.h"
#include "engine/ui/ui_label.h"

namespace fw {

class Scene_Frame : public Scene_Base {
 public:
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  void Update() override;
};

// Builds the frame of "Scene_Tree", "Scene_Basket" or "Scene_Explore".
void BuildSceneFrame(engine::World& world, const std::string& name);

}  // namespace fw

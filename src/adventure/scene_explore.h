#pragma once
// The adventure scene ("Scene_Explore"): for now its frame (background, currency labels, the menu
// buttons and the way home to the basket). A run pauses nothing and credits no time away: the
// next return to the tree or the basket measures from the moment the game was left.
#include <functional>

#include "engine/ui/ui_label.h"
#include "player/scene_play.h"

namespace fw {

class Scene_Frame : public Scene_Play {
 public:
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  // What the back key does when no popup is open; nothing when empty.
  std::function<void()> onBack;
  void Update() override;
  void FixedUpdate() override;

 protected:
  bool ReportsScoreOnPause() const override { return false; }
  bool CreditsTimeAway() const override { return false; }
};

// Builds the objects of "Scene_Explore".
void BuildSceneExplore(engine::World& world);

}  // namespace fw

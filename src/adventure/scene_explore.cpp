#include "adventure/scene_explore.h"

#include <string>

#include "core/back_key.h"
#include "core/game_manager.h"
#include "core/scene_frames.h"
#include "core/utility.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;

void Scene_Frame::Update() {
  const PlayerState& p = GameManager::Get().tplayer;
  if (label_gold) label_gold->text = Utility::BeautyMoney(p.MyGold(), false);
  if (label_leaf) label_leaf->text = Utility::BeautyMoney(p.MyLeaf(), false);
}

void Scene_Frame::FixedUpdate() {
  if (BackKey::ForScene() && onBack) onBack();
}

void BuildSceneExplore(engine::World& world) {
  const std::string name = "Scene_Explore";
  GameObject& root = world.CreateObject(name);
  root.localPosition = {270, 480, 0};
  root.AddComponent<engine::UIPanel>();
  auto& scene = root.AddComponent<Scene_Frame>();
  auto home = [] { engine::World::Get().LoadScene("Scene_Basket"); };
  FrameParts parts = BuildFrameParts(root, scene, {"bg_explore", "btn_home", "GoToBasket"}, home);
  // The adventure's frame has no run to pause yet: back takes its way home to the basket, as its
  // home button does.
  scene.onBack = home;
  scene.label_gold = parts.label_gold;
  scene.label_leaf = parts.label_leaf;
}

}  // namespace fw

#include "core/scene_base.h"

#include "core/game_manager.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace fw {

void Scene_Base::Awake() {
  GameManager::Get().AddListener(this);
  GameManager::Get().HandleSceneEntered(this);
  registered_ = true;
}

void Scene_Base::OnDestroy() {
  if (!registered_) return;
  registered_ = false;
  if (GameManager::Exists()) {
    GameManager::Get().RemoveListener(this);
    GameManager::Get().HandleSceneLeft(this);
  }
}

Scene_Base::~Scene_Base() {
  if (registered_ && GameManager::Exists()) {
    GameManager::Get().RemoveListener(this);
    GameManager::Get().HandleSceneLeft(this);
  }
}

void Scene_Base::Hide() {
  if (removed()) return;
  auto& tweens = gameObject().world().tweens();
  tweens.Scale(gameObject(), {0, 0, 0}, 0.3f);
  // The scene's widgets fade with it once drawing exists; the fade's end destroys the scene object.
  tweens.Delay(gameObject(), 0.15f, [this] { gameObject().Destroy(); });
}

void Scene_Base::HandleEvent(const GameEvent&) {}

void Scene_Base::OnApplicationFocus(bool) {}

std::string Scene_Base::ListenerName() const { return removed() ? "(removed scene)" : gameObject().name; }

}  // namespace fw

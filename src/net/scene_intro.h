#pragma once
// The first scene: restores the sound and timer settings, picks the display language, starts the
// title music, then reaches the tree scene by the local road (all five save files present) or by
// the server road (network check, Init, version check, Login, first-login saves).
#include <cstdint>

#include "core/scene_base.h"
#include "engine/routine.h"
#include "engine/ui/ui_label.h"

namespace puff {
class Packet;
}

namespace fw {

class Scene_Intro : public Scene_Base {
 public:
  enum class GAME_STATUS : int32_t { UNKWNOWN = -1, SERVICE = 0, UPDATE = 1, MAINTENANCE = 2, APPROVAL = 3 };

  engine::UILabel* label_loading = nullptr;
  engine::UILabel* label_version = nullptr;
  engine::GameObject* httpObject = nullptr;
  engine::GameObject* googleObject = nullptr;

  static Scene_Intro* Get() { return instance_; }

  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void HandleEvent(const GameEvent& e) override;

 private:
  void NetworkCheck();
  void SendInit();
  engine::Routine Login();
  void OnInitResult(const puff::Packet& packet);
  void OnLoginResult(const puff::Packet& packet);
  void SetTutorialStep();
  // A confirm popup with the text of `key`; `then` runs when the player closes it.
  void Confirm(const char* key, std::function<void()> then);
  void QuitApplication();

  static Scene_Intro* instance_;
};

// Builds the intro scene's objects.
void BuildSceneIntro(engine::World& world);

}  // namespace fw

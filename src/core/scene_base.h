#pragma once
// Base of the scene controllers: registration with the game manager and its publisher.
#include <string>

#include "core/game_event.h"
#include "engine/behaviour.h"

namespace fw {

class Scene_Base : public engine::Behaviour, public EventListener {
 public:
  bool isOpenedShop = false;
  bool isOpenedBook = false;
  bool isOpenedOption = false;

  // Creation: registers with the publisher and becomes the current scene.
  void Awake() override;
  // Destruction: unregisters and stops being the current scene.
  void OnDestroy() override;
  ~Scene_Base() override;

  virtual void Hide();
  void HandleEvent(const GameEvent& e) override;
  void OnApplicationFocus(bool focusStatus) override;
  std::string ListenerName() const override;

 private:
  bool registered_ = false;
};

}  // namespace fw

#pragma once
// Base of the scene controllers: registration with the game manager and its publisher, the three
// menu buttons every scene offers (shop, book, options), and the store of the moment the game stops
// being played ("PAUSE_TIME"). The focus handling of the scenes that are played (the score report
// on pause, the credit of the time away on return) is Scene_Play's (player/scene_play.h).
#include <string>

#include "core/game_event.h"
#include "engine/behaviour.h"
#include "engine/field_reflection.h"

namespace fw {

class Scene_Base : public engine::Behaviour, public EventListener {
 public:
  bool isOpenedShop = false;
  bool isOpenedBook = false;
  bool isOpenedOption = false;
  FW_FIELDS(isOpenedShop, isOpenedBook, isOpenedOption)

  // The base creation handler: registers, keeps the screen awake, and fades and scales the scene
  // in over 0.2 s. Scenes with their own creation handler call Register() instead.
  void Awake() override;
  // Destruction: unregisters and stops being the current scene.
  void OnDestroy() override;
  ~Scene_Base() override;

  virtual void Hide();
  void HandleEvent(const GameEvent& e) override;
  std::string ListenerName() const override;

  void ShowPopupShop();
  void ShowPopupBook();
  void ShowOption();

  // Stores now under "PAUSE_TIME": the moment the game stops being played, from which the next
  // focus regain measures the time away. Called when the focus goes and when the game ends, so
  // the credit covers the time away only, never the play before it. Nothing unless the current
  // scene measures the time away (not the intro: no game is played yet), and a stored value that
  // is not a tick count is left as it is (it keeps every regain from crediting anything).
  static void StorePauseTime(engine::World& world);
  // Whether the time away is measured from this scene: the played scenes (Scene_Play) say yes.
  virtual bool MeasuresTimeAway() const { return false; }

 protected:
  // Registers with the publisher and becomes the current scene.
  void Register();
  // A button that opens a popup once: plays the button sound; unless `flag` is set, shows popup
  // `id` and keeps `flag` set until the popup reports its result.
  void OpenMenuPopup(bool& flag, const char* id);
  // The music of the tree and the basket: "bgm_main" from 0.5 s on, unless music already plays.
  void StartMainMusic();

 private:
  bool registered_ = false;
};

}  // namespace fw

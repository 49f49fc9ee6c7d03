#pragma once
// The process-wide game manager: the design tables, the player's live state, the popup stack, the
// current scene, the cross-scene flags and times, and the publisher of server replies. The player's
// state is a type of the layer above (player/); the program's start tells the manager how to make
// it (SetPlayerMaker) before the first Get().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/design_tables.h"
#include "core/game_event.h"
#include "engine/object.h"
#include "engine/resources.h"

namespace fw {

class PlayerState;
class Popup_Base;
class Scene_Base;

class GameManager : public EventPublisher {
 public:
  // The single instance, made on first use (its constructor loads the tables).
  static GameManager& Get();
  // Ends the instance so the next Get() makes a fresh one (tests, the driver's restart).
  static void Reset();
  static bool Exists();
  // How the manager makes the one PlayerState it holds. Set once when the program starts (and by
  // test programs); it survives Reset. Making a manager without it ends the program with a log line.
  using PlayerMaker = std::shared_ptr<PlayerState> (*)();
  static void SetPlayerMaker(PlayerMaker maker);

  GameManager();
  ~GameManager() override;
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  float _bgmVolume = 1;
  float _fxVolume = 1;
  float _voiceVolume = 1;
  int32_t _sendPush = 1;
  bool isreservedPoop = false;
  engine::Ref<Scene_Base> scene;
  std::vector<engine::Ref<Popup_Base>> alerts;
  const engine::ObjectTemplate* loadingPrefab = nullptr;
  engine::Ref<Popup_Base> loadingPopup;
  std::shared_ptr<PlayerState> tplayerPtr;
  PlayerState& tplayer;
  std::vector<Puff_info> puffInfo;
  std::vector<Adventure_level> adventureLevel;
  std::vector<Shop_info> shopInfo;
  std::string exploer_charID;
  float treeSceneTime = 0;
  float basketSceneTime = 0;
  bool isFromIntro = false;
  bool getNewPuff = false;
  bool isWatchAD = false;
  bool DontSaveLoad = false;
  bool isLoginGPGS = false;
  bool isEventOne = true;
  EventData myEventData;
  std::string lastNutrientTime;
  std::string lastNutrientX4Time;
  int32_t CHRISTMASTOMB_PROBABILITY = 0;
  std::string christmasEvent;

  void Load_Puff_Info();
  void Load_AdventureLevel_Info();
  void Load_Shop_Info();

  // Shows the popup whose template is "Popups/" + id above every open popup; nullptr (logged)
  // when no such template exists.
  Popup_Base* ShowPopup(const std::string& id);
  Popup_Base* ShowPopup(const engine::ObjectTemplate& tmpl);
  void LockScreen();
  void UnlockScreen();
  bool HasPopup();
  void HandlePopupHided(Popup_Base* popup);
  void HandleSceneEntered(Scene_Base* s);
  void HandleSceneLeft(Scene_Base* s);
  bool isEnableChristmasEvent() const;

  // The effect of an upgrade at a level: the VALUE of the "shop_info" row, or nullopt.
  std::optional<float> ShopValue(std::string_view key, int32_t level) const;

 private:
  static std::unique_ptr<GameManager> singleton;
  static PlayerMaker playerMaker;
};

// The depth of a new popup given the number of open popups (the new one included) and the largest
// depth among them.
int32_t PopupDepth(int32_t popupCount, int32_t maxDepth);

}  // namespace fw

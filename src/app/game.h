#pragma once
// One running game: the engine instance with the game's scenes and templates, the clock, the
// preferences and the data folder. The windowed application and the headless driver both run one.
#include <memory>
#include <string>

#include "app/settings.h"
#include "core/game_services_client.h"
#include "engine/world.h"

namespace fw::app {

struct GameOptions {
  std::string shippedDataDir;  // design tables, localization
  std::string dataDir;         // preferences, save files, logs
  bool headless = true;
  std::string versionText;     // empty: the build's version
  Settings settings;
};

class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();

  engine::World& world() { return *world_; }
  const GameOptions& options() const { return options_; }

  // Starts at the intro, as the application does.
  void Start();
  bool started() const { return started_; }
  // One frame of 1 / target frame rate.
  void StepFrame();

 private:
  GameOptions options_;
  std::unique_ptr<engine::World> world_;
  bool started_ = false;
};

// The game-services client the settings choose: "online" (the player's cloud account) or
// "local" (the desktop's own, in `dataDir`); any other choice is logged and gets the local one.
std::unique_ptr<GameServicesClient> MakeGameServicesClient(const Settings& settings, const std::string& dataDir,
                                                           const std::string& machineId);

// The version text of this build.
const char* BuildVersionText();
// The device's unique id: a salted digest of the machine id, never the raw id.
std::string DeviceUniqueId();
// The device's system language from the locale ("ko_KR.UTF-8" -> "Korean"); English otherwise.
std::string SystemLanguageFromLocale();

// Registers the scenes and object templates of the game with the world and the resources, and how
// the game manager makes its player.
void RegisterGameContent(engine::World& world);

}  // namespace fw::app

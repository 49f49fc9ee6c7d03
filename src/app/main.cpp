// fernwick: the game. `--headless --script FILE` runs the scenario driver; without it the game
// starts as a player would start it.
#include <iostream>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/driver.h"
#include "app/game.h"
#include "core/game_manager.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "player/player_state.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--headless") return fw::app::RunHeadless(args, argv[0]);

  std::string dataDir = fw::app::DefaultDataDir();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-dir" && i + 1 < args.size()) {
      dataDir = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      std::cout << "usage: fernwick [--data-dir DIR]\n"
                   "       fernwick --headless --script FILE [--data-dir DIR] [--keep-data]\n";
      return 0;
    } else {
      std::cerr << "fernwick: unknown option " << args[i] << "\n";
      return 2;
    }
  }

  // The window comes with the drawing layer; until then the game runs headless for a few seconds
  // of game time and reports where it stands.
  std::cout << "Fernwick " << fw::app::BuildVersionText()
            << ": no window yet in this build; running the headless game.\n";
  fw::engine::Log::SetEcho(false);
  fw::app::GameOptions options;
  options.shippedDataDir = fw::app::FindShippedDataDir(argv[0]);
  options.dataDir = dataDir;
  options.headless = true;
  options.settings = fw::app::Settings::Load(fw::app::DefaultSettingsPath());
  fw::app::Game game(options);
  game.Start();
  for (int i = 0; i < 3 * game.world().targetFrameRate(); ++i) game.StepFrame();
  auto& gm = fw::GameManager::Get();
  std::cout << "  data folder: " << dataDir << "\n"
            << "  design data: " << options.shippedDataDir << " (" << gm.puffInfo.size() << " Puff levels, "
            << gm.shopInfo.size() << " upgrade rows, " << gm.adventureLevel.size() << " adventure levels)\n"
            << "  scene: " << game.world().activeSceneName() << " after " << game.world().frameCount()
            << " frames\n"
            << "  gold " << gm.tplayer.gold << ", leaves " << gm.tplayer.leaf << ", Puffs on the tree "
            << gm.tplayer.treePuffCount << "\n";
  return 0;
}

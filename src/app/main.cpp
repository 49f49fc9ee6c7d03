// fernwick: the game. `--headless --script FILE` runs the scenario driver; without it the game
// opens its window as a player would start it.
#include <iostream>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/driver.h"
#include "app/game.h"
#include "app/screenshot_tour.h"
#include "app/window.h"
#include "base/file_util.h"
#include "base/log.h"

namespace {

void Usage() {
  std::cout << "usage: fernwick [--data-dir DIR] [--frames N] [--screenshot FILE.png | --screenshot DIR]\n"
               "       fernwick --headless --script FILE [--data-dir DIR] [--keep-data]\n"
               "       fernwick --headless --help [--markdown]   (the scenario driver's commands)\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--headless") return fw::app::RunHeadless(args, argv[0]);

  std::string dataDir = fw::app::DefaultDataDir();
  fw::app::WindowOptions window;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--data-dir" && hasValue) {
      dataDir = args[++i];
    } else if (a == "--frames" && hasValue) {
      window.maxFrames = std::atol(args[++i].c_str());
    } else if (a == "--screenshot" && hasValue) {
      window.screenshotPath = args[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::cerr << "fernwick: unknown option " << a << "\n";
      Usage();
      return 2;
    }
  }

  // A screenshot path without ".png" is a folder: every scene and popup is drawn into it.
  if (!window.screenshotPath.empty() && !window.screenshotPath.ends_with(".png")) {
    fw::app::GameOptions tour;
    tour.shippedDataDir = fw::app::FindShippedDataDir(argv[0]);
    tour.dataDir = window.screenshotPath + "/.data";
    return fw::app::RunScreenshotTour(tour, window.screenshotPath);
  }

  fw::engine::Log::SetEcho(true);
  // Private before the log file opens in it (the game's start narrows it again with the save folder).
  if (auto st = fw::engine::MakePrivateFolder(dataDir); !st) fw::engine::Log::Error("data folder: " + st.error());
  fw::engine::Log::SetFile(dataDir + "/fernwick.log");
  fw::app::GameOptions options;
  options.shippedDataDir = fw::app::FindShippedDataDir(argv[0]);
  options.dataDir = dataDir;
  options.headless = false;
  options.settings = fw::app::Settings::Load(fw::app::DefaultSettingsPath());
  std::cout << "Fernwick " << fw::app::BuildVersionText() << " (data folder " << dataDir << ")\n";
  fw::app::Game game(options);
  return fw::app::RunWindowed(game, window);
}

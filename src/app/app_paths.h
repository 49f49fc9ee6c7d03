#pragma once
// Where the game finds its shipped data and keeps its settings and player data.
#include <string>

namespace fw::app {

// The shipped design data and localization: $FERNWICK_DATA_DIR, else "data" beside the executable,
// else the source tree's data folder of this build.
std::string FindShippedDataDir(const char* argv0);
// $XDG_CONFIG_HOME/fernwick/settings.json (or ~/.config/fernwick/settings.json).
std::string DefaultSettingsPath();
// $XDG_DATA_HOME/fernwick (or ~/.local/share/fernwick).
std::string DefaultDataDir();

}  // namespace fw::app

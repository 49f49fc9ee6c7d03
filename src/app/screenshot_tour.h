#pragma once
// `fernwick --screenshot DIR`: draws every scene and every general popup built so far with the
// software renderer and writes one PNG of each into DIR.
#include <string>

#include "app/game.h"

namespace fw::app {

int RunScreenshotTour(GameOptions options, const std::string& dir);

}  // namespace fw::app

#pragma once
// `fernwick --screenshot DIR`: draws every scene and every general popup built so far with the
// software renderer and writes one PNG of each into DIR.
#include <functional>
#include <string>

#include "app/game.h"

namespace fw::app {

// `beforeShot`, when given, is told each picture's name just before it is drawn (tests look at
// the game then).
int RunScreenshotTour(GameOptions options, const std::string& dir,
                      const std::function<void(const std::string& name)>& beforeShot = {});

}  // namespace fw::app

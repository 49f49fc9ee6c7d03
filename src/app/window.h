#pragma once
// The windowed game: an SDL2 window in portrait (540 x 960 scaled to fit the screen, resizable),
// with mouse and touch input, the Escape (or Android back) key as the back key, text typing for
// text fields, focus changes, and sound through SDL2_mixer (silent without a sound device). The
// main loop feeds the real frame time to the world at the world's target frame rate; it draws every
// frame while the window has the focus, a few frames a second without it and none while the window
// is hidden or minimised (see frame_pacing.h).
#include <string>

namespace fw::app {

class Game;

struct WindowOptions {
  std::string title = "Fernwick";
  // Stop after this many frames (0: run until the window is closed or the game quits).
  long maxFrames = 0;
  // When set, the window's last frame is also written to this PNG file.
  std::string screenshotPath;
  bool sound = true;
  // Start the game (at the intro) when it has not started; off, the window shows the world as it is.
  bool startGame = true;
};

// The built assets folder (sprites/, sounds/): $FERNWICK_ASSETS_DIR, else "assets" beside the
// executable or one folder above it; empty when none of them exists.
std::string FindAssetsDir();

// Runs the game in a window until it is closed or the game quits (starting the game first when
// it has not started). 0 after a normal end, 1 when no window could be opened.
int RunWindowed(Game& game, const WindowOptions& options = {});

}  // namespace fw::app

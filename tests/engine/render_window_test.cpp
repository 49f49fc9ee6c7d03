// The real window and main loop, on SDL's dummy video and audio drivers (no screen needed).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/window.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "base/log.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "temp_dir.h"

namespace fw::app {
namespace {

TEST(Window, RunsFramesDrawsThemAndEndsCleanly) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  GameOptions o;
  o.shippedDataDir = FW_SOURCE_DATA_DIR;
  o.dataDir = dir.path();
  o.headless = false;
  Game game(o);  // not started: the window shows only what the test puts there
  // Something to see: a red square in the middle of the design area.
  engine::GameObject& root = game.world().CreateObject("demo");
  root.AddComponent<engine::UIPanel>().depth = 100;
  engine::GameObject& sq = root.AddChild("square");
  sq.localPosition = {270, 480, 0};
  auto& s = sq.AddComponent<engine::UISprite>();
  s.color = {1, 0, 0, 1};
  game.world().FlushAwake();

  WindowOptions w;
  w.maxFrames = 5;
  w.startGame = false;
  w.screenshotPath = dir.File("window.png");
  const int64_t before = game.world().frameCount();
  ASSERT_EQ(RunWindowed(game, w), 0);
  EXPECT_EQ(game.world().frameCount() - before, 5);

  SDL_Surface* raw = IMG_Load(w.screenshotPath.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(png, nullptr);
  // The window is portrait and its middle shows the square.
  EXPECT_GT(png->h, png->w);
  Uint8 r, g, b;
  SDL_GetRGB(*reinterpret_cast<Uint32*>(static_cast<Uint8*>(png->pixels) + (png->h / 2) * png->pitch + (png->w / 2) * 4),
             png->format, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  SDL_FreeSurface(png);
  // The sound hooks are gone with the window.
  EXPECT_FALSE(engine::Audio::Get().playFX);
  engine::Input::Get().Reset();
}

// ALSA, asked for a device it cannot find, prints each failed step of its search to stderr; the
// window keeps those off the terminal and writes one line of its own to the log.
TEST(Window, WithoutASoundDeviceIsSilentAndSaysSoInOneLogLine) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::ofstream(dir.File("alsa.conf")) << "pcm.!default { type hw card nosuchcard }\n";
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("ALSA_CONFIG_PATH", dir.File("alsa.conf").c_str(), 1);
  GameOptions o;
  o.shippedDataDir = FW_SOURCE_DATA_DIR;
  o.dataDir = dir.File("data");
  o.headless = false;
  Game game(o);
  WindowOptions w;
  w.maxFrames = 2;
  w.startGame = false;
  engine::Log::TakeCaptured();

  ::testing::internal::CaptureStderr();
  const int status = RunWindowed(game, w);
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  ::unsetenv("ALSA_CONFIG_PATH");
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  const std::vector<std::string> log = engine::Log::TakeCaptured();
  const auto soundLines = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find("sound") != std::string::npos || line.find("ALSA") != std::string::npos;
  });
  EXPECT_EQ(soundLines, 1);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("no sound device") != std::string::npos && line.find("plays silently") != std::string::npos;
  })) << ::testing::PrintToString(log);
  engine::Input::Get().Reset();
}

}  // namespace
}  // namespace fw::app

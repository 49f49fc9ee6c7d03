// The game's kept renderer against a renderer that has drawn nothing before, over the basket's
// busiest picture: the board's light breathing, Puffs wandering, dropping gold and bouncing. The
// kept one copies the board's unchanging layers from the picture it made of them and the fresh one
// draws every sprite, so a picture kept after one of its layers changed shows as a difference.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/game.h"
#include "app/window.h"
#include "base/temp_dir.h"
#include "core/game_manager.h"
#include "engine/render/render_setup.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"
#include "player/player_state.h"

namespace fw::app {
namespace {

// The rows of two pictures of the same size that differ.
int DifferentRows(SDL_Surface* a, SDL_Surface* b) {
  SDL_LockSurface(a);
  SDL_LockSurface(b);
  int differ = 0;
  for (int y = 0; y < a->h; ++y)
    differ += std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                          static_cast<size_t>(a->w) * 4) != 0;
  SDL_UnlockSurface(b);
  SDL_UnlockSurface(a);
  return differ;
}

TEST(KeptRenderer, DrawsTheBasketAsAFreshRendererWhileTheLightBreathes) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  GameOptions o;
  o.shippedDataDir = FW_SOURCE_DATA_DIR;
  o.dataDir = dir.path();
  Game game(o);
  engine::render::InstallUIServices(FindAssetsDir());
  std::string basket;
  for (int i = 0; i < 24; ++i) basket += std::to_string(1 + i % 12) + ",WORKING,0:";
  GameManager::Get().tplayer.LoadPuffInfo(basket);
  game.world().LoadSceneNow("Scene_Basket");

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  int compared = 0, fromBackdrop = 0;
  {
    engine::render::UIRenderer kept(renderer);
    // Eight seconds: each of the three lights dims or brightens at least once.
    for (int frame = 1; frame <= 480; ++frame) {
      game.StepFrame();
      const engine::render::UIRenderer::Stats stats = kept.Draw(game.world(), engine::render::ViewCamera(540, 960));
      if (frame % 40 != 0) continue;
      if (stats.backdropWidgets >= 3) ++fromBackdrop;
      SDL_Surface* fresh = engine::render::DrawToSurface(game.world(), 540, 960);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(DifferentRows(surface, fresh), 0) << "frame " << frame;
      SDL_FreeSurface(fresh);
      ++compared;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  EXPECT_EQ(compared, 12);
  EXPECT_GE(fromBackdrop, 6);  // most frames copy the board's layers from the kept picture
}

}  // namespace
}  // namespace fw::app

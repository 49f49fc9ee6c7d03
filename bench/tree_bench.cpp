// A frame of the tree scene at its busiest: a full tree of 13 Puffs with harvest flights under way
// (a pick every 20 frames, so about six Puffs fly or bounce at any time), the simulation alone and
// with drawing by the software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "app/app_paths.h"
#include "app/game.h"
#include "app/window.h"
#include "core/game_manager.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"
#include "player/player_state.h"
#include "tree/cell_puff.h"
#include "tree/puff_tree_mrg.h"
#include "tree/scene_tree.h"

namespace {

using namespace fw;

void BM_TreeFrameWithFlights(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  const std::string dir = bench::TempDir("tree");
  {
    app::GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir;
    o.headless = true;
    app::Game game(o);
    engine::render::InstallUIServices(app::FindAssetsDir());
    engine::Preferences::Get().SetInt("NeverShowNotice", 1);
    PlayerState& p = GameManager::Get().tplayer;
    p.makepuff = 17;
    p.treelevel = 11;
    p.treePuffCount = 13;
    game.world().LoadSceneNow("Scene_Tree");
    for (int i = 0; i < 60; ++i) game.StepFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
      engine::render::UIRenderer ui(renderer);
      const engine::render::ViewCamera cam(540, 960);
      int64_t frame = 0;
      size_t next = 0;
      // As in a running game: the pictures made and the backdrop settled.
      if (draw)
        for (int i = 0; i <= engine::render::UIRenderer::kBackdropSettleFrames; ++i) {
          game.StepFrame();
          ui.Draw(game.world(), cam);
        }
      for (auto _ : state) {
        if (frame++ % 20 == 0) {
          PuffTreeMrg& tree = *Scene_Tree::Get()->puffTreeMrg;
          // Alternate landings and bounces: keep the basket just under or at its capacity.
          if (p.BasketPuff.size() >= 10) p.BasketPuff.resize(frame % 40 == 1 ? 9 : 10);
          tree.cellPuffs[next % tree.cellPuffs.size()]->ClickPuff();
          tree.AddPuff(true);
          ++next;
        }
        game.StepFrame();
        if (draw) ui.Draw(game.world(), cam);
        benchmark::DoNotOptimize(surface->pixels);
      }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TreeFrameWithFlights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The game's own scenes: one drawn frame of the busiest scene so far (the tree's frame with the
// time-away popup over it) with the software renderer, and the start from the save files to the
// tree scene (the local road).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "app/app_paths.h"
#include "app/game.h"
#include "app/window.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "core/general_popups.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"

namespace {

using namespace fw;

app::GameOptions Options(const std::string& dataDir) {
  app::GameOptions o;
  o.shippedDataDir = FW_SOURCE_DATA_DIR;
  o.dataDir = dataDir;
  o.headless = true;
  return o;
}

void BM_DrawTreeSceneWithPopup(benchmark::State& state) {
  const bool popup = state.range(0) != 0;
  const std::string dir = bench::TempDir("scene");
  {
    app::Game game(Options(dir));
    engine::render::InstallUIServices(app::FindAssetsDir());
    GameManager::Get();
    game.world().LoadSceneNow("Scene_Tree");
    if (auto* p = popup ? dynamic_cast<Popup_Confirm*>(GameManager::Get().ShowPopup("Popup_Confirm")) : nullptr)
      p->label_text->text = "Welcome back! While you were away, your Puffs made 12,345 gold.";
    for (int i = 0; i < 60; ++i) game.StepFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
      engine::render::UIRenderer ui(renderer);
      const engine::render::ViewCamera cam(540, 960);
      // As in a running game: the pictures made and the backdrop settled.
      for (int i = 0; i <= engine::render::UIRenderer::kBackdropSettleFrames; ++i) {
        game.StepFrame();
        ui.Draw(game.world(), cam);
      }
      for (auto _ : state) {
        game.StepFrame();
        ui.Draw(game.world(), cam);
        benchmark::DoNotOptimize(surface->pixels);
      }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DrawTreeSceneWithPopup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From the start of the game to the first frame of the tree scene, all five save files present.
void BM_LocalRoadToTheTree(benchmark::State& state) {
  const std::string dir = bench::TempDir("scene");
  {
    // Write the five files once, as a first start leaves them.
    app::Game game(Options(dir));
    GameManager::Get().tplayer.LoadPuffInfo(std::string("3,WORKING,0:5,RECOVER,12.5:"));
    PlayerState& p = GameManager::Get().tplayer;
    p.SaveAdventureInfo();
    p.SaveShopInfo();
    p.SaveGameInfo();
    p.SaveAdInfo();
    LocalDataManager::Flush();
  }
  engine::Log::SetEcho(false);
  for (auto _ : state) {
    app::Game game(Options(dir));
    game.Start();
    int frames = 0;
    while (game.world().activeSceneName() != "Scene_Tree" && frames < 100) {
      game.StepFrame();
      ++frames;
    }
    if (frames >= 100) state.SkipWithError("the local road did not reach the tree");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LocalRoadToTheTree)->Unit(benchmark::kMillisecond);

}  // namespace

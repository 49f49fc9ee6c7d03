// The basket board under load: a frame with 50, 500 and 2,000 Puffs wandering and touching (the
// simulation alone, and drawn with the software renderer), beside a plain SDL frame of the same
// pictures, and one whole auto-merge pass over 500 Puffs (its merges 0.2 s apart; the frames in
// between run the board as the game does).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "app/game.h"
#include "app/window.h"
#include "basket/board_puff.h"
#include "basket/scene_basket.h"
#include "core/game_manager.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"
#include "player/player_state.h"

namespace {

using namespace fw;

std::string BasketText(int count, bool mixed) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(mixed ? 1 + i % 12 : 1) + ",WORKING,0:";
  return text;
}

struct Board {
  explicit Board(int count, bool mixed) : dir(bench::TempDir("basket")) {
    app::GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir;
    o.headless = true;
    game = std::make_unique<app::Game>(o);
    engine::render::InstallUIServices(app::FindAssetsDir());
    GameManager::Get().tplayer.LoadPuffInfo(BasketText(count, mixed));
    game->world().LoadSceneNow("Scene_Basket");
    for (int i = 0; i < 10; ++i) game->StepFrame();
  }
  ~Board() {
    game.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<app::Game> game;
};

void BM_BasketFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool draw = state.range(1) != 0;
  // Mixed levels, so the Puffs touch all the time without merging away.
  Board board(count, true);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    engine::render::UIRenderer ui(renderer);
    const engine::render::ViewCamera cam(540, 960);
    // As in a running game: the pictures made and the backdrop settled.
    if (draw)
      for (int i = 0; i <= engine::render::UIRenderer::kBackdropSettleFrames; ++i) {
        board.game->StepFrame();
        ui.Draw(board.game->world(), cam);
      }
    engine::render::UIRenderer::Stats stats;
    double redrawn = 0;
    for (auto _ : state) {
      board.game->StepFrame();
      if (draw) stats = ui.Draw(board.game->world(), cam);
      redrawn += static_cast<double>(stats.redrawnPixels);
      benchmark::DoNotOptimize(surface->pixels);
    }
    if (draw) {
      state.counters["batches"] = stats.batches;
      state.counters["backdrop"] = stats.backdropWidgets;
      // The share of the target drawn afresh, over all the frames timed.
      state.counters["redrawn"] = redrawn /
                                  (540.0 * 960.0 * static_cast<double>(std::max<int64_t>(1, state.iterations())));
      state.counters["game_s"] = board.game->world().time();
    }
  }
  state.counters["puffs"] = static_cast<double>(Scene_Basket::Get()->Creatures().size());
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_BasketFrame)
    ->Args({0, 1})
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Unit(benchmark::kMicrosecond);

// The anchor for the drawn frame: what SDL's software renderer alone pays for the same pictures,
// drawn the plainest way: the background copied over the whole target, then each Puff's picture
// (made once at the size it is shown) copied with blending to where the board shows it.
void BM_BasketPlainSdlFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Board board(count, true);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  const std::string sprites = app::FindAssetsDir() + "/sprites/";
  auto texture = [&](const std::string& name, int w, int h, SDL_BlendMode blend) -> SDL_Texture* {
    SDL_Surface* loaded = IMG_Load((sprites + name + ".png").c_str());
    if (!loaded) return nullptr;
    SDL_Surface* src = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!src) return nullptr;
    SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(src, nullptr, sized, nullptr);
    SDL_FreeSurface(src);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, sized);
    SDL_FreeSurface(sized);
    if (t) SDL_SetTextureBlendMode(t, blend);
    return t;
  };
  std::vector<SDL_Texture*> made;
  SDL_Texture* background = texture("bg_basket", 540, 960, SDL_BLENDMODE_NONE);
  made.push_back(background);
  std::map<std::string, SDL_Texture*> pictures;
  std::vector<std::pair<SDL_Texture*, SDL_Rect>> draws;
  for (BoardPuff* puff : Scene_Basket::Get()->Creatures()) {
    if (!puff->sprite_char) continue;
    const int w = static_cast<int>(puff->sprite_char->width), h = static_cast<int>(puff->sprite_char->height);
    SDL_Texture*& t = pictures[puff->sprite_char->spriteName];
    if (!t) made.push_back(t = texture(puff->sprite_char->spriteName, w, h, SDL_BLENDMODE_BLEND));
    const engine::Vec3 at = puff->sprite_char->gameObject().position();
    draws.push_back({t, SDL_Rect{static_cast<int>(at.x) - w / 2, 960 - static_cast<int>(at.y) - h / 2, w, h}});
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, background, nullptr, nullptr);
    for (const auto& [t, rect] : draws) SDL_RenderCopy(renderer, t, nullptr, &rect);
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
  }
  state.counters["pictures"] = static_cast<double>(draws.size());
  for (SDL_Texture* t : made)
    if (t) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_BasketPlainSdlFrame)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_AutoMergePass500(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = std::make_unique<Board>(500, false);
    state.ResumeTiming();
    Scene_Basket& scene = *Scene_Basket::Get();
    scene.AutoMerge();
    int frames = 0;
    while (scene.isMerging && frames < 100000) {
      board->game->StepFrame();
      ++frames;
    }
    state.counters["frames"] = frames;
    state.counters["puffs_left"] = static_cast<double>(scene.Creatures().size());
    state.PauseTiming();
    board.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutoMergePass500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// One drawn frame at 540 x 960 with the software renderer: 200 sprites and 50 labels; beside it
// the anchor, a plain SDL frame of the same 200 pictures after a full-screen copy.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace {

using namespace fw::engine;

// A folder with a few 64 x 64 pictures, made once per run.
std::string BenchAssets() {
  // The static is initialised by the first call and later calls return the same path, so the
  // pictures are written once however many scenes are built. The path is empty when the folder
  // cannot be made.
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fw-render-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so from here on pattern is the folder's
    // path.
    if (!::mkdtemp(pattern.data())) return std::string();
    std::filesystem::create_directories(pattern + "/sprites");
    for (int i = 0; i < 4; ++i) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
      // Each picture gets its own colour, from (0, 200, 120) to (180, 80, 120). Alpha 200 leaves
      // them partly see-through, so drawing them needs real blending.
      SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 60 * i, 200 - 40 * i, 120, 200));
      IMG_SavePNG(s, (pattern + "/sprites/pic" + std::to_string(i) + ".png").c_str());
      SDL_FreeSurface(s);
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return pattern;
  }();
  return dir;
}

// The shared test scene: one panel holding 200 sprites and then 50 labels. Positions and variants
// follow from the index alone, so every benchmark gets the same picture. The label pointers refer
// to components living in world and are valid only as long as it is.
struct Scene {
  World world;
  std::vector<UILabel*> labels;
  Scene() {
    render::InstallUIServices(BenchAssets());
    GameObject& root = world.CreateObject("root");
    root.AddComponent<UIPanel>();
    for (int i = 0; i < 200; ++i) {
      GameObject& o = root.AddChild("s" + std::to_string(i));
      // The steps of 37 and 53 scatter the sprites over the 540 x 960 area without random numbers:
      // i = 20 lands at (200, 100). BM_PlainSdlFrame repeats these formulas, so change both
      // together.
      o.localPosition = {static_cast<float>((i * 37) % 540), static_cast<float>((i * 53) % 960), 0};
      if (i % 7 == 0) o.localEulerAngles.z = 10;  // a few turned ones, like shaking Puffs
      auto& s = o.AddComponent<UISprite>();
      s.spriteName = "pic" + std::to_string(i % 4);
      s.width = s.height = 64;
      // Five depths against four pictures: each depth holds sprites of all four.
      s.depth = i % 5;
      if (i % 10 == 0) {
        s.type = UISprite::Type::Filled;
        s.fillAmount = 0.6f;
      }
    }
    // Bracketed tags and Latin, Korean, Thai and Japanese text, so that layout is not measured on
    // plain ASCII alone.
    const char* texts[] = {"Gold [FFD700]12,345[-]", "퍼프 레벨 {0}", "Level 7", "ปุยฝ้าย", "パフ 3:05"};
    for (int i = 0; i < 50; ++i) {
      GameObject& o = root.AddChild("l" + std::to_string(i));
      // Rows are 18 apart but 32 high, so neighbouring labels overlap; the last one sits at y =
      // 902.
      o.localPosition = {270, 20.f + static_cast<float>(i) * 18.f, 0};
      auto& l = o.AddComponent<UILabel>();
      l.text = texts[i % 5];
      l.fontSize = 24;
      l.width = 300;
      l.height = 32;
      l.depth = 10;
      if (i % 4 == 0) l.effectStyle = UILabel::Effect::Outline;
      labels.push_back(&l);
    }
    // None of the benchmarks here steps the world with Frame, so awakes still pending have to run
    // before the first draw.
    world.FlushAwake();
  }
};

// A software renderer drawing into a surface in memory, with no window. The surface is declared
// first because the renderer's initialiser uses it, and the destructor goes the other way round.
struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Scene scene;
  Target target;
  // Declared after target, so it is destroyed before the SDL renderer it draws with.
  render::UIRenderer ui(target.renderer);
  const render::ViewCamera cam(540, 960);
  // As in a running game: the textures made and the backdrop settled.
  for (int i = 0; i <= render::UIRenderer::kBackdropSettleFrames; ++i) ui.Draw(scene.world, cam);
  render::UIRenderer::Stats stats;
  for (auto _ : state) {
    stats = ui.Draw(scene.world, cam);
    benchmark::DoNotOptimize(target.surface->pixels);
  }
  state.counters["widgets"] = stats.widgets;
  state.counters["batches"] = stats.batches;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

// Ten counters change their text every frame: their layouts and text textures are made anew.
void BM_RenderFrameChangingLabels(benchmark::State& state) {
  Scene scene;
  Target target;
  render::UIRenderer ui(target.renderer);
  const render::ViewCamera cam(540, 960);
  // One draw off the clock makes the sprite textures and the first label layouts.
  ui.Draw(scene.world, cam);
  int n = 0;
  for (auto _ : state) {
    // n runs on across frames, so no text comes back: the first frame shows "Gold 1" to "Gold 10",
    // the second starts at "Gold 11". A layout kept from an earlier frame can't be used again.
    for (int i = 0; i < 10; ++i) scene.labels[static_cast<size_t>(i)]->text = "Gold " + std::to_string(++n);
    ui.Draw(scene.world, cam);
    benchmark::DoNotOptimize(target.surface->pixels);
  }
}
BENCHMARK(BM_RenderFrameChangingLabels)->Unit(benchmark::kMillisecond);

// What SDL's software renderer alone pays: an opaque picture copied over the whole target, then
// the 200 pictures of the scene above copied with blending at their own size and place.
void BM_PlainSdlFrame(benchmark::State& state) {
  Scene scene;
  Target target;
  SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(full, nullptr, SDL_MapRGBA(full->format, 30, 60, 90, 255));
  SDL_Texture* background = SDL_CreateTextureFromSurface(target.renderer, full);
  // The texture holds its own copy of the pixels, so the surface can go.
  SDL_FreeSurface(full);
  SDL_SetTextureBlendMode(background, SDL_BLENDMODE_NONE);
  std::vector<SDL_Texture*> pictures;
  for (int i = 0; i < 4; ++i) {
    SDL_Surface* s = IMG_Load((BenchAssets() + "/sprites/pic" + std::to_string(i) + ".png").c_str());
    // A picture that fails to load keeps its place as null, so that index i % 4 still finds the
    // right one.
    pictures.push_back(s ? SDL_CreateTextureFromSurface(target.renderer, s) : nullptr);
    if (pictures.back()) SDL_SetTextureBlendMode(pictures.back(), SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(s);
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(target.renderer, 0, 0, 0, 255);
    SDL_RenderClear(target.renderer);
    SDL_RenderCopy(target.renderer, background, nullptr, nullptr);
    for (int i = 0; i < 200; ++i) {
      // The scene's y grows upwards from the bottom and SDL's downwards from the top, hence 960 -
      // y; the 32 turns a centre into a corner. i = 1, centred at (37, 53), gets its corner at (5,
      // 875). Turned and partly filled sprites are copied here upright and whole.
      const SDL_Rect at{(i * 37) % 540 - 32, 960 - (i * 53) % 960 - 32, 64, 64};
      SDL_RenderCopy(target.renderer, pictures[static_cast<size_t>(i % 4)], nullptr, &at);
    }
    // SDL may queue draw calls; the flush makes them reach the surface within the pass being
    // timed.
    SDL_RenderFlush(target.renderer);
    benchmark::DoNotOptimize(target.surface->pixels);
  }
  // Textures belong to the renderer, so they are released before target goes out of scope.
  for (SDL_Texture* t : pictures)
    if (t) SDL_DestroyTexture(t);
  SDL_DestroyTexture(background);
}
BENCHMARK(BM_PlainSdlFrame)->Unit(benchmark::kMillisecond);

}  // namespace

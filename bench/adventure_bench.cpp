// The adventure run under load. One frame at the last level with the course full (the simulation
// alone, and drawn with the software renderer), and ten-minute flights of game time headless, with
// the course pools' sizes at five and at ten minutes. The pilot flies the Puff and its HP is made
// too large to run out, so the run never ends.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "adventure/autopilot.h"
#include "adventure/object_pools.h"
#include "adventure/scene_explore.h"
#include "app/game.h"
#include "app/window.h"
#include "core/game_manager.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"

namespace {

using namespace fw;
using TYPE = ObjectPoolMrg::TYPE;

constexpr int kFramesPerSecond = 50;
// Far more than a run can lose in hits (at most the last level's 410 per 1.2 s) and small enough
// that a float counts each point lost exactly.
constexpr float kEndlessHP = 1e7f;

constexpr std::array<TYPE, 7> kTypes{TYPE::COIN, TYPE::LEAF, TYPE::HEART, TYPE::BRICK,
                                     TYPE::BIRD, TYPE::PLANE, TYPE::PUFF};

const char* CounterName(TYPE type) {
  switch (type) {
    case TYPE::COIN: return "coin";
    case TYPE::LEAF: return "leaf";
    case TYPE::HEART: return "heart";
    case TYPE::BRICK: return "brick";
    case TYPE::BIRD: return "crow";
    case TYPE::PLANE: return "plane";
    case TYPE::PUFF: return "bonus_puff";
    default: return "none";
  }
}

// Course objects of each type in the visible part of the run layer (their middle between the left
// edge and the right edge, with half a brick's width either side).
std::array<int, ObjectPoolMrg::kTypes> OnScreen(const Scene_Explore& run) {
  std::array<int, ObjectPoolMrg::kTypes> count{};
  if (!run.obj_anchor) return count;
  for (const auto& child : run.obj_anchor->children()) {
    if (!child->activeSelf()) continue;
    const TYPE type = ObjectPoolMrg::TypeOfTag(child->tag);
    const float x = child->localPosition.x;
    if (type != TYPE::NONE && x > -50 && x < 590) ++count[static_cast<size_t>(type)];
  }
  return count;
}

// Course objects of each type anywhere in the run layer (active: placed by the run and not yet back).
std::array<int, ObjectPoolMrg::kTypes> InLayer(const Scene_Explore& run) {
  std::array<int, ObjectPoolMrg::kTypes> count{};
  if (!run.obj_anchor) return count;
  for (const auto& child : run.obj_anchor->children())
    if (child->activeSelf()) ++count[static_cast<size_t>(ObjectPoolMrg::TypeOfTag(child->tag))];
  count[static_cast<size_t>(TYPE::NONE)] = 0;
  return count;
}

// A run of the given Puff, past its countdown, flown by the pilot with HP that never runs out.
struct Run {
  explicit Run(const std::string& charId) : dir(bench::TempDir("adventure")) {
    app::GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir;
    o.headless = true;
    game = std::make_unique<app::Game>(o);
    engine::render::InstallUIServices(app::FindAssetsDir());
    // The pilot flies by queued touches: the world reads them only with the input installed, as
    // the window and the driver do.
    engine::Input::Get().Install(game->world());
    engine::Random::SeedAll(7);
    GameManager::Get().exploer_charID = charId;
    game->world().LoadSceneNow("Scene_Explore");
    game->StepFrame();
    run = Scene_Explore::Get();
    if (!run || !run->myPuff) return;
    run->gameObject().AddComponent<Explore_Autopilot>();
    run->myPuff->MaxHP = run->myPuff->CurrentHP = kEndlessHP;
    for (int i = 0; i < 20 * kFramesPerSecond && run->CountingDown(); ++i) game->StepFrame();
  }
  ~Run() {
    game.reset();
    std::filesystem::remove_all(dir);
  }
  bool ready() const { return run && run->myPuff && !run->CountingDown(); }
  double hpLost() const { return kEndlessHP - run->myPuff->CurrentHP; }
  bool ended() const { return !run->enabled() || run->myPuff->current_state != ACTION_TYPE::FLYING; }

  // Moves the run on to its last level at once: the distance and every spot on the course that is
  // measured in distance go forward together (so no column, slot or mountain falls due in a
  // heap), and the level-up check steps through the levels one at a time, as it does when columns
  // leave the screen.
  void JumpToLastLevel() {
    const auto& levels = GameManager::Get().adventureLevel;
    const double target = run->baseBrickGap + levels.back().LEVELUP_DISTANCE + 1;
    const double jump = target - run->distance;
    if (jump <= 0) return;
    run->distance += jump;
    run->BrickGap += jump;
    run->BonusGap += jump;
    run->currentBigMountain += jump;
    run->currentMidMountatin += jump;
    run->distancePaperPlane += jump;
    for (size_t i = 0; i < levels.size(); ++i) run->PrepareStepBricks(0);
  }

  std::string dir;
  std::unique_ptr<app::Game> game;
  Scene_Explore* run = nullptr;
};

void SetOnScreenCounters(benchmark::State& state, const std::array<double, ObjectPoolMrg::kTypes>& sum, double samples) {
  for (TYPE t : kTypes) state.counters[CounterName(t)] = samples > 0 ? sum[static_cast<size_t>(t)] / samples : 0;
}

void BM_ExploreFrame(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  Run r("puff_30");
  if (!r.ready()) {
    state.SkipWithError("the run did not take off");
    return;
  }
  r.JumpToLastLevel();
  // Fly until the course is full: bricks, coins, a crow and a paper plane on screen together.
  int warmup = 0;
  for (; warmup < 120 * kFramesPerSecond; ++warmup) {
    r.game->StepFrame();
    const auto n = OnScreen(*r.run);
    if (warmup > 5 * kFramesPerSecond && n[static_cast<size_t>(TYPE::BRICK)] >= 2 &&
        n[static_cast<size_t>(TYPE::COIN)] >= 1 && n[static_cast<size_t>(TYPE::BIRD)] >= 1 &&
        n[static_cast<size_t>(TYPE::PLANE)] >= 1)
      break;
  }
  if (r.ended() || r.run->levelInfo.LEVEL != GameManager::Get().adventureLevel.back().LEVEL) {
    state.SkipWithError("the run is not flying at the last level");
    return;
  }

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  engine::render::UIRenderer::Stats stats;
  std::array<double, ObjectPoolMrg::kTypes> sum{};
  double samples = 0;
  {
    engine::render::UIRenderer ui(renderer);
    const engine::render::ViewCamera cam(540, 960);
    if (draw) ui.Draw(r.game->world(), cam);  // textures made once, as in a running game
    int64_t frame = 0;
    for (auto _ : state) {
      r.game->StepFrame();
      if (draw) stats = ui.Draw(r.game->world(), cam);
      benchmark::DoNotOptimize(surface->pixels);
      // Every 25th frame the objects on screen are counted, off the clock.
      if (++frame % 25 == 0) {
        state.PauseTiming();
        const auto n = OnScreen(*r.run);
        for (size_t i = 0; i < n.size(); ++i) sum[i] += n[i];
        ++samples;
        state.ResumeTiming();
      }
    }
  }
  SetOnScreenCounters(state, sum, samples);
  state.counters["level"] = r.run->levelInfo.LEVEL;
  state.counters["warmup_frames"] = warmup;
  state.counters["ended"] = r.ended() ? 1 : 0;
  if (draw) {
    state.counters["widgets"] = stats.widgets;
    state.counters["batches"] = stats.batches;
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_ExploreFrame)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// How many objects of each type the pools have made, how many of them are free, and how many are
// neither free nor on the course (lost: they left without going back to their pool).
struct PoolSizes {
  std::array<int, ObjectPoolMrg::kTypes> made{};
  std::array<int, ObjectPoolMrg::kTypes> free{};
  int lost = 0;
};

PoolSizes Pools(Scene_Explore& run) {
  PoolSizes s;
  ObjectPoolMrg& pools = *run.poolMrg;
  const auto placed = InLayer(run);
  for (TYPE t : kTypes) {
    const auto i = static_cast<size_t>(t);
    s.made[i] = pools.created(t);
    for (const auto& ref : *pools.FreeList(t))
      if (ref) ++s.free[i];
    s.lost += s.made[i] - s.free[i] - placed[i];
  }
  return s;
}

// Ten minutes of flight from the take-off (lastLevel 0: from the first level on, as a run goes;
// 1: at the last level throughout, where the course is densest).
void BM_ExploreTenMinutes(benchmark::State& state) {
  constexpr int kFrames = 10 * 60 * kFramesPerSecond;
  const bool lastLevel = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto r = std::make_unique<Run>("puff_30");
    if (!r->ready() || !r->run->poolMrg) {
      state.SkipWithError("the run did not take off");
      return;
    }
    if (lastLevel) r->JumpToLastLevel();
    PoolSizes half;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    for (; frames < kFrames && !r->ended(); ++frames) {
      if (frames == kFrames / 2) half = Pools(*r->run);
      r->game->StepFrame();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const PoolSizes end = Pools(*r->run);
    state.counters["frames"] = frames;
    state.counters["sim_fps"] = seconds > 0 ? frames / seconds : 0;
    state.counters["level"] = r->run->levelInfo.LEVEL;
    state.counters["distance"] = r->run->result_distance();
    state.counters["ended"] = r->ended() ? 1 : 0;
    state.counters["hp_lost"] = r->hpLost();
    state.counters["lost_5m"] = half.lost;
    state.counters["lost_10m"] = end.lost;
    for (TYPE t : kTypes) {
      const auto i = static_cast<size_t>(t);
      const std::string name = CounterName(t);
      state.counters[name + "_made_5m"] = half.made[i];
      state.counters[name + "_made_10m"] = end.made[i];
      state.counters[name + "_free_5m"] = half.free[i];
      state.counters[name + "_free_10m"] = end.free[i];
    }
    r.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExploreTenMinutes)->ArgName("lastLevel")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

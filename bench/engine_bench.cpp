// One engine frame with many behaviours and running tweens, and the load of the design tables.
#include <benchmark/benchmark.h>

#include "core/csv_reader.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace {

using namespace fw::engine;

// Times whole world frames over many objects that move themselves, some of them tweened as well,
// then the conversion of three design tables from text already in memory, and last the building of
// the game manager. Walker gives each object work in both the fixed and the per-frame update; it
// takes its time step from World::Get(), so a World has to be alive while it runs. The two table
// benchmarks set the data folder themselves, so either can run alone.
class Walker : public Behaviour {
 public:
  float phase = 0;
  void FixedUpdate() override { phase += 0.02f; }
  void Update() override {
    gameObject().localPosition.x += 0.5f * World::Get().deltaTime();
    if (gameObject().localPosition.x > 540) gameObject().localPosition.x = 0;
  }
};

void BM_EngineFrame(benchmark::State& state) {
  const int behaviours = static_cast<int>(state.range(0));
  const int tweens = static_cast<int>(state.range(1));
  World world;
  std::vector<GameObject*> objects;
  for (int i = 0; i < behaviours; ++i) {
    GameObject& o = world.CreateObject("walker");
    o.localPosition = {static_cast<float>(i % 540), static_cast<float>(i % 960), 0};
    o.AddComponent<Walker>();
    objects.push_back(&o);
  }
  for (int i = 0; i < tweens; ++i) {
    // Tweens are dealt out to the objects in turn, starting over when there are more tweens than
    // objects, so a run with tweens needs at least one behaviour.
    GameObject& o = *objects[static_cast<size_t>(i) % objects.size()];
    // 500 tweens make 167 moves, 167 scalings and 166 paths; the loop count of -1 keeps them
    // running, so the load does not fade during the measurement.
    switch (i % 3) {
      case 0: world.tweens().LocalMove(o, {300, 400, 0}, 2.f).SetLoops(-1, LoopType::Yoyo); break;
      case 1: world.tweens().Scale(o, {1.5f, 1.5f, 1}, 1.f).SetLoops(-1, LoopType::Yoyo); break;
      default:
        world.tweens()
            .Path(o, {{100, 100, 0}, {200, 300, 0}, {50, 500, 0}}, 3.f, PathType::CatmullRom, true)
            .SetLoops(-1, LoopType::Restart);
    }
  }
  // One frame off the clock keeps first-frame work out of the timing.
  world.Frame(1.0 / 60);
  for (auto _ : state) world.Frame(1.0 / 60);
  state.counters["tweens"] = static_cast<double>(world.tweens().activeCount());
}
BENCHMARK(BM_EngineFrame)->Args({1000, 500})->Args({100, 50})->Unit(benchmark::kMicrosecond);

void BM_TableParse(benchmark::State& state) {
  Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
  // The texts are read before the loop, so only parsing and converting are timed.
  auto puff = *Resources::Get().LoadText("puff_info");
  auto shop = *Resources::Get().LoadText("shop_info");
  auto adv = *Resources::Get().LoadText("adventure_level");
  for (auto _ : state) {
    auto a = fw::ConvertPuffInfo(fw::CSVReader::Parse(puff));
    auto b = fw::ConvertShopInfo(fw::CSVReader::Parse(shop));
    auto c = fw::ConvertAdventureLevel(fw::CSVReader::Parse(adv));
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_TableParse)->Unit(benchmark::kMicrosecond);

// The whole start of the game manager: reading the three files from disk, parsing, converting.
void BM_GameManagerConstruction(benchmark::State& state) {
  Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
  World world;
  for (auto _ : state) {
    // Without the reset, Get would hand back the manager of the previous pass.
    fw::GameManager::Reset();
    benchmark::DoNotOptimize(&fw::GameManager::Get());
  }
  fw::GameManager::Reset();
}
BENCHMARK(BM_GameManagerConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace

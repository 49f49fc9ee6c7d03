// The tween engine's per-frame cost: 500 running tweens (moves, scales, straight and spline paths,
// setter fades) advanced by one frame, and the churn of short tweens created and finished.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/tween.h"

namespace {

using namespace fw::engine;

// The returned vector holds one element, the anchor. The n children are reached through its
// children(), so the vector must outlive any use of them.
std::vector<std::shared_ptr<GameObject>> MakeObjects(int n) {
  std::vector<std::shared_ptr<GameObject>> out;
  auto anchor = std::make_shared<GameObject>("obj_anchor");
  anchor->localPosition = {20, 40, 0};
  out.push_back(anchor);
  for (int i = 0; i < n; ++i) {
    GameObject& o = anchor->AddChild("puff");
    // Spreads the start positions over 540 by 960: child 200 starts at x 200 and y 1400 % 960 =
    // 440.
    o.localPosition = {static_cast<float>(i % 540), static_cast<float>((i * 7) % 960), 0};
  }
  return out;
}

void BM_TweenFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto objects = MakeObjects(count);
  const auto& kids = objects[0]->children();
  TweenEngine tweens;
  float sink = 0;
  for (int i = 0; i < count; ++i) {
    GameObject& o = *kids[static_cast<size_t>(i)];
    // An even mix: 500 tweens give 100 of each kind. Every kind loops with -1, so the load stays
    // the same however many frames are timed.
    switch (i % 5) {
      case 0: tweens.LocalMove(o, {300, 400, 0}, 2.f).SetLoops(-1, LoopType::Yoyo); break;
      case 1: tweens.Move(o, {100, 700, 0}, 1.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo); break;
      case 2: tweens.Scale(o, {1.5f, 1.5f, 1}, 1.f).SetLoops(-1, LoopType::Yoyo); break;
      case 3:
        tweens.Path(o, {{100, 100, 0}, {200, 300, 0}, {50, 500, 0}}, 2.f, PathType::Linear, false)
            .SetEase(Ease::InQuint)
            .SetLoops(-1, LoopType::Restart);
        break;
      default:
        tweens
            .Path(o, {{540, 300, 0}, {410, 450, 0}, {280, 300, 0}, {150, 150, 0}, {20, 300, 0}}, 6.f,
                  PathType::CatmullRom, true)
            .SetEase(Ease::Linear)
            .SetLoops(-1, LoopType::Restart);
    }
  }
  tweens.Update(1.f / 60);  // every tween started: paths built, start values read
  for (auto _ : state) {
    tweens.Update(1.f / 60);
    // Child 0 has the LocalMove of case 0, so its x depends on the updates being timed.
    sink += kids[0]->localPosition.x;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["tweens"] = static_cast<double>(tweens.activeCount());
  // One item is one tween advanced by one frame.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenFrame)->Arg(500)->Arg(2000);

// A burst of 500 short fades and moves created at once, run to completion (30 frames).
void BM_TweenBurst(benchmark::State& state) {
  auto objects = MakeObjects(500);
  const auto& kids = objects[0]->children();
  TweenEngine tweens;
  // These outlive the burst loop because the callbacks hold references to them and run later,
  // inside Update.
  float alpha = 0;
  int completed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kids.size(); ++i) {
      // Half fades, half moves. The moves are relative, so the reused objects travel a further 80
      // in each burst instead of already standing at their target.
      if (i % 2 == 0) tweens.Float(*kids[i], 1, 0, 0.5f, [&](float v) { alpha = v; });
      else tweens.LocalMove(*kids[i], {0, 80, 0}, 0.5f).SetRelative().OnComplete([&] { ++completed; });
    }
    // 30 steps of 1/60 s cover the 0.5 s durations. Change both together, or unfinished tweens
    // pile up into the next burst.
    for (int f = 0; f < 30; ++f) tweens.Update(1.f / 60);
  }
  benchmark::DoNotOptimize(alpha);
  benchmark::DoNotOptimize(completed);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_TweenBurst);

}  // namespace

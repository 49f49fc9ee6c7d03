// The ranking window: one drawn frame of its list with 10,000 loaded rows while the list is
// scrolled on continuously (four rows a frame, back and forth between its ends). The counter
// `views` is the number of row views alive at the end: the list's ring, however far it went.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "app/game.h"
#include "app/window.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/ui_scroll_view.h"
#include "net/http_connection.h"
#include "ui/cell_one_rank.h"
#include "ui/popup_rank.h"

namespace {

using namespace fw;

void BM_RankListScrolledWith10000Rows(benchmark::State& state) {
  const std::string dir = bench::TempDir("rank");
  engine::Log::SetEcho(false);
  {
    app::GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir;
    o.headless = true;
    app::Game game(o);
    engine::render::InstallUIServices(app::FindAssetsDir());
    // Requests go nowhere: the rows are put in by hand.
    HttpConnection::UseServer("https://127.0.0.1:1/games/fernwick/", "");
    GameManager::Get();
    game.world().LoadSceneNow("Scene_Basket");
    auto* rank = dynamic_cast<Popup_Rank*>(GameManager::Get().ShowPopup("Popup_Rank"));
    if (!rank) {
      state.SkipWithError("no ranking window");
      return;
    }
    for (int i = 0; i < 3; ++i) game.StepFrame();
    constexpr int kRows = 10000;
    for (int i = 0; i < kRows; ++i) {
      puff::TRanking row;
      row.set_playerid(i + 1);
      row.set_rank(i + 1);
      if (i % 3) row.set_nickname("Farmer" + std::to_string(i + 1));
      row.set_totalmadepuff(kRows - i);
      rank->madeRanking.push_back(row);
    }
    rank->madeTotal = kRows;
    rank->Refresh();
    for (int i = 0; i < 60; ++i) game.StepFrame();
    engine::UIScrollView* view = rank->listView->m_ScrollView.get();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
      engine::render::UIRenderer ui(renderer);
      const engine::render::ViewCamera cam(540, 960);
      float step = 400;
      for (auto _ : state) {
        const int front = rank->listView->GetList().front().m_Index;
        if (front >= kRows - rank->listView->m_MaxItemCount) step = -400;
        if (front == 0) step = 400;
        view->Scroll({0, step});
        game.StepFrame();
        ui.Draw(game.world(), cam);
        benchmark::DoNotOptimize(surface->pixels);
      }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    int views = 0;
    for (const auto* cell : rank->gameObject().GetComponentsInChildren<Cell_One_Rank>(true))
      if (cell->gameObject().name != "Cell_One_Rank") ++views;  // the template keeps its own name
    state.counters["views"] = views;
    state.counters["ring"] = rank->listView->m_MaxItemCount;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RankListScrolledWith10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

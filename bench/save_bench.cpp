// The cost of a save: SaveGameInfo (basket, player and adventure files) until all three are
// durably on disk, what the game thread pays for it (the records copied and handed over), the
// encoding alone, and the start from the five files. The basket saves this way every 5 seconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/log.h"
#include "engine/paths.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"
#include "player/player_state_local.h"

namespace {

// A data folder of its own for one benchmark, removed afterwards.
class BenchDataDir {
 public:
  BenchDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fw-save-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    previous_ = fw::engine::Paths::DataDir();
    fw::engine::Paths::SetDataDir(path_);
  }
  ~BenchDataDir() {
    fw::LocalDataManager::Flush();
    fw::engine::Paths::SetDataDir(previous_);
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_, previous_;
};

// A player well into the game: a full basket of 40 Puffs, half the book, long numbers.
fw::PlayerState Player() {
  fw::PlayerState p;
  p.id = 123456789;
  p.csCode = "AB12-CD34";
  p.gold = 987654321012;
  p.leaf = 4321;
  p.platformID = "g09876543210";
  p.nickName = "\xED\x91\xB8\xED\x94\x84";
  p.highestpufflevel = 20;
  for (int i = 0; i < 40; ++i) {
    auto puff = std::make_shared<fw::OneBasketPuff>();
    puff->char_value = 1 + i % 20;
    puff->state = i % 3 ? fw::STATE::WORKING : fw::STATE::RECOVER;
    puff->deltaRecoverTime = i % 3 ? 0.f : 12.5f;
    p.BasketPuff.push_back(puff);
  }
  p.totalmadepuff = 100000;
  p.highestdistance = 4567.25;
  for (size_t i = 0; i < p.myBookInfo.size(); i += 2) p.myBookInfo[i] = true;
  return p;
}

void BM_SaveGameInfoUntilOnDisk(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) return state.SkipWithError("no temporary folder");
  fw::PlayerState p = Player();
  for (auto _ : state) {
    p.gold += 1;
    p.SaveGameInfo();
    if (!fw::LocalDataManager::Flush().ok()) return state.SkipWithError("a write failed");
  }
  fw::engine::Log::TakeCaptured();
  state.counters["files/s"] =
      benchmark::Counter(3.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveGameInfoUntilOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the game thread pays: the three records built and handed to the writer, which encodes
// them on its own thread. The writer's work is waited for outside the timing.
void BM_SaveGameInfoOnTheGameThread(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) return state.SkipWithError("no temporary folder");
  fw::PlayerState p = Player();
  for (auto _ : state) {
    state.PauseTiming();
    fw::LocalDataManager::Flush();
    p.gold += 1;
    state.ResumeTiming();
    p.SaveGameInfo();
  }
  fw::engine::Log::TakeCaptured();
}
BENCHMARK(BM_SaveGameInfoOnTheGameThread)->Unit(benchmark::kMicrosecond);

// The encoding alone: the three records of SaveGameInfo as streams.
void BM_SaveGameInfoEncodeOnly(benchmark::State& state) {
  fw::PlayerState p = Player();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string basket = fw::Encode(fw::MakeLocalBasketData(p));
    std::string player = fw::Encode(fw::MakeLocalPlayerData(p));
    std::string adventure = fw::Encode(fw::MakeLocalAdventureData(p));
    bytes += basket.size() + player.size() + adventure.size();
    benchmark::DoNotOptimize(basket);
    benchmark::DoNotOptimize(player);
    benchmark::DoNotOptimize(adventure);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SaveGameInfoEncodeOnly)->Unit(benchmark::kMicrosecond);

// The start from the local files: all five read and decoded (the basket without its design
// rows, which the game looks up once it has them).
void BM_ReadAllFiveFiles(benchmark::State& state) {
  BenchDataDir dir;
  if (!dir.ok()) return state.SkipWithError("no temporary folder");
  fw::PlayerState p = Player();
  p.SaveGameInfo();
  p.SaveShopInfo();
  p.SaveAdInfo();
  fw::LocalDataManager::Flush();
  for (auto _ : state) {
    auto ads = fw::LocalDataManager::LoadData<fw::LocalAdsData>(fw::LocalDataManager::adsDataPath());
    auto adventure = fw::LocalDataManager::LoadData<fw::LocalAdventureData>(fw::LocalDataManager::adventureDataPath());
    auto basket = fw::LocalDataManager::LoadData<fw::LocalBasketData>(fw::LocalDataManager::basketDataPath());
    auto player = fw::LocalDataManager::LoadData<fw::LocalPlayerData>(fw::LocalDataManager::playerDataPath());
    auto shop = fw::LocalDataManager::LoadData<fw::LocalShopData>(fw::LocalDataManager::shopDataPath());
    if (!ads || !adventure || !basket || !player || !shop) return state.SkipWithError("a file did not read");
    benchmark::DoNotOptimize(basket);
  }
  fw::engine::Log::TakeCaptured();
}
BENCHMARK(BM_ReadAllFiveFiles)->Unit(benchmark::kMicrosecond);

}  // namespace

// Encoding and decoding of the six save records (the game writes some of them every 5 seconds in
// the basket and reads all of them at every start).
#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

#include "player/local_records.h"

namespace {

// Measures how fast each save record is turned into bytes and back. Sample fills one full player
// record, Record cuts the wanted record type out of it, and the two benchmark templates feed that
// to Encode or Decode. Each template is registered once per record type, and both report bytes
// processed, so small and large records can be compared by throughput.
fw::FernwickPlayerData Sample() {
  fw::FernwickPlayerData d;
  d.id = 123456789;
  d.cs_code = "AB12-CD34";
  d.gold = 987654321012;
  d.leaf = 4321;
  d.platformId = "g09876543210";
  d.nickname = "푸프";
  d.makepuff = d.automerge = d.treelevel = d.basketcap = 12;
  d.deltaAutoMergeTime = 37.5f;
  std::string basket;
  // Levels run from 1 to 20 twice, and every third entry is a recovering one: i = 0 gives
  // "1,RECOVER,12.5:" and i = 1 gives "2,WORKING,0:".
  for (int i = 0; i < 40; ++i) basket += std::to_string(1 + i % 20) + (i % 3 ? ",WORKING,0:" : ",RECOVER,12.5:");
  d.basketpuff_str = basket;
  d.highestpufflevel = 20;
  d.highestdistance = 4567.25;
  d.totalmadepuff = 100000;
  for (size_t i = 0; i < d.mybookinfo.size(); i += 2) d.mybookinfo[i] = true;
  d.freeAdCount = 3;
  return d;
}

// Only the branch matching T is compiled. A further record type needs a branch of its own, or the
// function would end without returning a value.
template <class T>
T Record() {
  const fw::FernwickPlayerData d = Sample();
  if constexpr (std::is_same_v<T, fw::LocalPlayerData>) return fw::LocalPlayerDataFrom(d);
  if constexpr (std::is_same_v<T, fw::LocalShopData>) return fw::LocalShopDataFrom(d);
  if constexpr (std::is_same_v<T, fw::LocalBasketData>) return fw::LocalBasketDataFrom(d);
  if constexpr (std::is_same_v<T, fw::LocalAdventureData>) return fw::LocalAdventureDataFrom(d);
  if constexpr (std::is_same_v<T, fw::LocalAdsData>) return fw::LocalAdsDataFrom(d);
  if constexpr (std::is_same_v<T, fw::FernwickPlayerData>) return d;
}

template <class T>
void BM_Encode(benchmark::State& state) {
  const T record = Record<T>();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = fw::Encode(record);
    // The output size is added up pass by pass, as the total is what SetBytesProcessed expects.
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

template <class T>
void BM_Decode(benchmark::State& state) {
  // Encoded once, off the clock, so the loop times decoding alone.
  const std::string stream = fw::Encode(Record<T>());
  for (auto _ : state) {
    auto record = fw::Decode<T>(stream);
    if (!record.ok()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(record.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK_TEMPLATE(BM_Encode, fw::LocalPlayerData);
BENCHMARK_TEMPLATE(BM_Encode, fw::LocalShopData);
BENCHMARK_TEMPLATE(BM_Encode, fw::LocalBasketData);
BENCHMARK_TEMPLATE(BM_Encode, fw::LocalAdventureData);
BENCHMARK_TEMPLATE(BM_Encode, fw::LocalAdsData);
BENCHMARK_TEMPLATE(BM_Encode, fw::FernwickPlayerData);
BENCHMARK_TEMPLATE(BM_Decode, fw::LocalPlayerData);
BENCHMARK_TEMPLATE(BM_Decode, fw::LocalShopData);
BENCHMARK_TEMPLATE(BM_Decode, fw::LocalBasketData);
BENCHMARK_TEMPLATE(BM_Decode, fw::LocalAdventureData);
BENCHMARK_TEMPLATE(BM_Decode, fw::LocalAdsData);
BENCHMARK_TEMPLATE(BM_Decode, fw::FernwickPlayerData);

}  // namespace

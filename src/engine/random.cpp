#include "engine/random.h"

#include <algorithm>
#include <limits>

namespace fw::engine {
namespace {

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The looks source's seed: a fixed transformation, so seeding both with one number gives two
// unrelated streams.
uint64_t LooksSeed(uint64_t seed) { return ~seed ^ 0x4C4F4F4B53ULL; }

constexpr uint32_t kFloatSteps = (1u << 24) - 1;

}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t state = seed;
  for (uint64_t& word : s_) word = SplitMix64(state);
}

uint64_t Random::NextU64() {
  // xoshiro256**
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
  // Draws at or above the largest multiple of span are redrawn, so every result is equally likely.
  const uint64_t limit = std::numeric_limits<uint64_t>::max() -
                         (std::numeric_limits<uint64_t>::max() % span + 1) % span;
  uint64_t x = NextU64();
  while (x > limit) x = NextU64();
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(x % span));
}

float Random::Range(float a, float b) {
  // 24 random bits spread over 2^24 evenly spaced points from a to b, both ends included.
  const uint32_t k = static_cast<uint32_t>(NextU64() >> 40);
  if (k == 0) return a;
  if (k == kFloatSteps) return b;
  const double u = static_cast<double>(k) / kFloatSteps;
  const double v = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * u;
  // Rounding to float may step just past an end; the result stays within the range.
  return std::clamp(static_cast<float>(v), std::min(a, b), std::max(a, b));
}

float Random::value() { return Range(0.f, 1.f); }

Random& Random::Game() {
  static Random game(0);
  return game;
}

Random& Random::Looks() {
  static Random looks(LooksSeed(0));
  return looks;
}

void Random::SeedAll(uint64_t seed) {
  Game().Seed(seed);
  Looks().Seed(LooksSeed(seed));
}

}  // namespace fw::engine

#pragma once
// The seedable random source. One source for game state and one for looks (shakes, flight jitter),
// so a cosmetic change never changes what a box gives. The generator and the mappings to ranges are
// our own, so a seed gives the same draws on every compiler and platform.
#include <cstdint>

namespace fw::engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);

  // Integer in [a, b); returns a when b <= a.
  int Range(int a, int b);
  // Float in [a, b] (inclusive of both ends).
  float Range(float a, float b);
  // Float in [0, 1].
  float value();
  uint64_t NextU64();

  // The game's two sources.
  static Random& Game();
  static Random& Looks();
  // Seeds both sources (the looks source with a seed derived from this one).
  static void SeedAll(uint64_t seed);

 private:
  uint64_t s_[4];
};

}  // namespace fw::engine

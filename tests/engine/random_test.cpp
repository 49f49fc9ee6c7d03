/*
 * Checks the random generator: the same seed gives the same sequence, integer ranges leave out
 * their upper end, and float ranges include both ends. Raw draws are compared with fixed values,
 * ranged draws by their limits and their spread. The seeds are fixed, so the statistical checks
 * give the same result in each run and their tolerances need not allow for bad luck. The last test
 * covers the two shared sources, which are seeded together but advance separately.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace fw::engine {
namespace {

// Takes the generator by reference, so the caller's sequence moves on by n draws.
std::vector<uint64_t> Draws(Random& r, int n) {
  std::vector<uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.NextU64());
  return out;
}

TEST(RandomTest, SeedsGiveFixedSequences) {
  // Golden values from an independent implementation of splitmix64 seeding and xoshiro256**;
  // they hold on every compiler and platform.
  struct Case {
    uint64_t seed;
    std::vector<uint64_t> first;
  };
  const Case kCases[] = {
      {0,
       {0x99ec5f36cb75f2b4ULL, 0xbf6e1f784956452aULL, 0x1a5f849d4933e6e0ULL,
        0x6aa594f1262d2d2cULL}},
      {42,
       {0x15780b2e0c2ec716ULL, 0x6104d9866d113a7eULL, 0xae17533239e499a1ULL,
        0xecb8ad4703b360a1ULL}},
  };
  for (const auto& [seed, first] : kCases) {
    Random r(seed);
    EXPECT_EQ(Draws(r, 4), first) << "seed " << seed;
  }
}

TEST(RandomTest, SameSeedSameSequenceAndReseedingRestarts) {
  Random a(123), b(123), c(124);
  const auto drawsA = Draws(a, 1000);
  EXPECT_EQ(drawsA, Draws(b, 1000));
  EXPECT_NE(drawsA, Draws(c, 1000));
  a.Seed(123);
  EXPECT_EQ(Draws(a, 1000), drawsA);

  // The ranged draws follow the seed too.
  Random x(9), y(9);
  for (int i = 0; i < 1000; ++i) {
    // Integer and float draws alternate on both generators. If either kind used up a differing
    // number of raw draws, the next comparison would fail.
    ASSERT_EQ(x.Range(-50, 50), y.Range(-50, 50));
    ASSERT_EQ(x.Range(0.f, 10.f), y.Range(0.f, 10.f));
  }
}

TEST(RandomTest, IntegerRangeStaysInHalfOpenRange) {
  struct Case {
    int a, b;
  };
  // An empty or reversed range such as [5, 5) or [5, 4) gives its first number. The widest range
  // holds 2^32 - 1 values, so its width does not fit in an int, and the cases next to the limits
  // would show an overflow at either end.
  const Case kCases[] = {
      {0, 1},
      {5, 5},
      {5, 4},
      {0, 2},
      {0, 3},
      {1, 101},
      {-10, 10},
      {4, 6},
      {-3, -1},
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
      {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max()},
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 2},
      {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()},
  };
  Random r(1);
  for (const auto& [a, b] : kCases) {
    SCOPED_TRACE(::testing::Message() << "[" << a << ", " << b << ")");
    for (int i = 0; i < 20'000; ++i) {
      const int v = r.Range(a, b);
      if (b <= a) {
        ASSERT_EQ(v, a);
      } else {
        ASSERT_GE(v, a);
        ASSERT_LT(v, b);
      }
    }
  }
}

TEST(RandomTest, IntegerRangeReachesEveryValueEvenly) {
  struct Case {
    int a, b;
  };
  const Case kCases[] = {{0, 2}, {0, 3}, {1, 5}, {-3, 4}, {1, 101}};
  Random r(2024);
  for (const auto& [a, b] : kCases) {
    const int n = b - a;
    // The number of draws grows with the range, so 2000 hits are expected per value whatever its
    // width: 200,000 draws for [1, 101).
    const int draws = 2000 * n;
    std::map<int, int> counts;
    for (int i = 0; i < draws; ++i) ++counts[r.Range(a, b)];
    // As many distinct values as the range is wide. The test before this one covers that none lies
    // outside.
    EXPECT_EQ(static_cast<int>(counts.size()), n) << "[" << a << ", " << b << ")";
    for (const auto& [value, count] : counts) {
      // 2000 expected per value; six standard deviations either side.
      EXPECT_NEAR(count, 2000, 270) << "value " << value << " of [" << a << ", " << b << ")";
    }
  }
}

TEST(RandomTest, FullIntegerRangeCoversBothHalves) {
  Random r(5);
  int negative = 0;
  for (int i = 0; i < 10'000; ++i) {
    if (r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) < 0) ++negative;
  }
  // About half of the range is negative. The standard deviation of the count is 50, so 300 is six
  // of them.
  EXPECT_NEAR(negative, 5000, 300);
}

TEST(RandomTest, FloatRangeIsClosedAndReachesBothEnds) {
  // Find, by drawing, a generator state whose next value() is exactly 0 and one whose next is
  // exactly 1 (each about 1 in 16.7 million draws; with this seed both come within a million).
  Random r(129);
  std::optional<Random> atLow, atHigh;
  // The limit is about 67 million draws, four times the expected wait for one end, so a generator
  // that never reaches an end fails instead of running on.
  for (int64_t i = 0; i < (int64_t{1} << 26) && !(atLow && atHigh); ++i) {
    // Copying the generator keeps its state before the draw, so the same draw can be repeated
    // later from the copy.
    const Random before = r;
    const float v = r.value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    if (v == 0.f && !atLow) atLow = before;
    if (v == 1.f && !atHigh) atHigh = before;
  }
  ASSERT_TRUE(atLow && atHigh) << "value() never reached both ends";

  struct Case {
    float a, b;
  };
  // Includes reversed and empty ranges, and one whose width overflows a float to infinity, so that
  // computing a + (b - a) * t directly would fail.
  const Case kCases[] = {
      {0.f, 1.f},
      {1.8f, 2.3f},
      {-300.f, 300.f},
      {140.f, 810.f},
      {5.f, 1.f},
      {2.f, 2.f},
      {0.1f, 0.7f},
      {-1e-30f, 1e30f},
      {1e-45f, 1.17549435e-38f},  // denormals
      {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
  };
  uint64_t seed = 1000;
  for (const auto& [a, b] : kCases) {
    SCOPED_TRACE(::testing::Message() << "[" << a << ", " << b << "]");
    // The draws that give the ends of [0, 1] give the ends of every range, exactly.
    Random low = *atLow, high = *atHigh;
    // The lowest draw gives a and the highest gives b even when a is the larger: for {5, 1} they
    // give 5 and 1.
    EXPECT_EQ(low.Range(a, b), a);
    EXPECT_EQ(high.Range(a, b), b);

    const float lo = std::min(a, b), hi = std::max(a, b);
    Random any(seed++);
    for (int i = 0; i < 200'000; ++i) {
      const float v = any.Range(a, b);
      // Written as one condition that must hold, so a NaN fails as well.
      ASSERT_TRUE(v >= lo && v <= hi) << v << " outside the range";
    }
  }
}

TEST(RandomTest, FloatRangeSpreadsOverTheRange) {
  Random r(3);
  int buckets[10] = {};
  double sum = 0;
  constexpr int kDraws = 100'000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    sum += v;
    // A draw of exactly 1 would give index 10, one past the end, so it is counted in the last
    // bucket.
    ++buckets[std::min(9, static_cast<int>(v * 10))];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  // 10,000 are expected in each bucket, with a standard deviation of about 95, so 600 is a little
  // over six of them.
  for (int count : buckets) EXPECT_NEAR(count, kDraws / 10, 600);
}

TEST(RandomTest, GameAndLooksAreSeparateSources) {
  Random::SeedAll(99);
  Random expected(99);
  const auto game = Draws(Random::Game(), 50);
  // The shared game source must run exactly like a plain generator with the same seed.
  EXPECT_EQ(game, Draws(expected, 50));

  // Drawing from the looks source leaves the game source's sequence alone.
  Random::SeedAll(99);
  const auto looks = Draws(Random::Looks(), 50);
  EXPECT_NE(looks, game);
  // The game source has not been drawn from since seeding, so fifty draws from the other one must
  // not have moved it.
  EXPECT_EQ(Draws(Random::Game(), 50), game);

  // The looks source is seeded from the same number, so it repeats too.
  Random::SeedAll(99);
  EXPECT_EQ(Draws(Random::Looks(), 50), looks);
  Random::SeedAll(100);
  EXPECT_NE(Draws(Random::Looks(), 50), looks);

  EXPECT_EQ(&Random::Game(), &Random::Game());
  EXPECT_NE(&Random::Game(), &Random::Looks());
}

}  // namespace
}  // namespace fw::engine

#include "engine/tween_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fw::engine {
namespace {

void ExpectNear(Vec3 got, Vec3 want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The paper plane's course of the adventure: a zigzag of 9 points, 130 apart along x.
std::vector<Vec3> Zigzag(float y, float b) {
  std::vector<Vec3> out{{650, y, 0}};
  for (int i = 0; i <= 8; ++i) {
    float py = y;
    if (i % 4 == 1) py = y + 50 * b;
    if (i % 4 == 3) py = y - 50 * b;
    out.push_back({540.f - 130.f * static_cast<float>(i), py, 0});
  }
  return out;
}

TEST(TweenPathTest, StraightSegmentsAreWalkedByLength) {
  const TweenPath path({{0, 0, 0}, {300, 0, 0}, {300, 100, 0}}, PathType::Linear);
  EXPECT_FLOAT_EQ(path.length(), 400);
  EXPECT_FLOAT_EQ(path.ProgressAtNode(1), 0.75f);
  struct Case {
    float progress;
    Vec3 want;
  };
  const Case kCases[] = {{0.25f, {100, 0, 0}}, {0.5f, {200, 0, 0}}, {0.75f, {300, 0, 0}}, {0.875f, {300, 50, 0}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.progress);
    ExpectNear(path.At(c.progress), c.want, 1e-3f);
  }
  EXPECT_EQ(path.At(0), (Vec3{0, 0, 0}));
  EXPECT_EQ(path.At(1), (Vec3{300, 100, 0}));
}

TEST(TweenPathTest, ProgressPastTheEndsContinuesTheEndSegments) {
  const TweenPath path({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, PathType::Linear);
  ExpectNear(path.At(-0.1f), {-20, 0, 0}, 1e-3f);
  ExpectNear(path.At(1.1f), {100, 120, 0}, 1e-3f);
}

TEST(TweenPathTest, CatmullRomPassesThroughEveryPoint) {
  const auto nodes = Zigzag(400, 3);
  const TweenPath path(nodes, PathType::CatmullRom);
  EXPECT_EQ(path.At(0), nodes.front());
  EXPECT_EQ(path.At(1), nodes.back());
  float previous = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    const float p = path.ProgressAtNode(i);
    EXPECT_GT(p, previous);
    previous = p;
    ExpectNear(path.At(p), nodes[i], 0.05f);
  }
  // Between the points the spline is curved: the middle of a segment that turns lies off its chord.
  const float mid = (path.ProgressAtNode(1) + path.ProgressAtNode(2)) / 2;
  const Vec3 chordMid = (nodes[1] + nodes[2]) * 0.5f;
  EXPECT_GT((path.At(mid) - chordMid).Length(), 5.f);
  // And longer than the straight course through the same points.
  EXPECT_GT(path.length(), TweenPath(nodes, PathType::Linear).length());
}

TEST(TweenPathTest, CatmullRomMovesAtAnEvenSpeed) {
  const TweenPath path(Zigzag(400, 3), PathType::CatmullRom);
  float shortest = 1e9f, longest = 0;
  Vec3 prev = path.At(0);
  const int steps = 300;
  for (int i = 1; i <= steps; ++i) {
    const Vec3 p = path.At(static_cast<float>(i) / steps);
    const float d = (p - prev).Length();
    shortest = std::min(shortest, d);
    longest = std::max(longest, d);
    prev = p;
  }
  // Lengths are measured on 10 chords per segment, so the speed varies a little in sharp turns;
  // walking by segment instead would vary it by more than half.
  EXPECT_NEAR(longest, path.length() / steps, 0.1f * path.length() / steps);
  EXPECT_LT(longest / shortest, 1.2f);
}

TEST(TweenPathTest, TwoPointSplineIsTheStraightLine) {
  const TweenPath path({{0, 0, 0}, {100, 50, 0}}, PathType::CatmullRom);
  ExpectNear(path.At(0.5f), {50, 25, 0}, 1e-3f);
  ExpectNear(path.At(0.2f), {20, 10, 0}, 1e-3f);
}

TEST(TweenPathTest, DegeneratePathsStayPut) {
  const TweenPath single({{5, 6, 7}}, PathType::CatmullRom);
  EXPECT_EQ(single.length(), 0.f);
  EXPECT_EQ(single.At(0.5f), (Vec3{5, 6, 7}));
  const TweenPath same({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, PathType::CatmullRom);
  EXPECT_EQ(same.At(0.3f), (Vec3{1, 1, 0}));
  EXPECT_EQ(same.At(1.5f), (Vec3{1, 1, 0}));
  // A repeated point inside a path is passed without a stop or a jump.
  const TweenPath repeated({{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {200, 0, 0}}, PathType::Linear);
  ExpectNear(repeated.At(0.5f), {100, 0, 0}, 1e-3f);
  ExpectNear(repeated.At(0.75f), {150, 0, 0}, 1e-3f);
  const TweenPath empty;
  EXPECT_EQ(empty.At(0.5f), (Vec3{}));
}

}  // namespace
}  // namespace fw::engine

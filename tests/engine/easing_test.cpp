/*
 * Pins the easing curves from several sides: distinct names, exact ends, values worked out by
 * hand, symmetry and bounds. AllEases walks the enum and hands the whole set to the general tests,
 * while tables and pairs cover what is particular to single curves. Names matter here beyond
 * display, because IsInOut and the filter for overshooting curves choose by the start or end of
 * EaseName.
 */
#include "engine/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace fw::engine {
namespace {

// This relies on the enum values being consecutive, with Linear first and InOutBounce last. A
// curve added after InOutBounce would be skipped by the tests that use this list.
std::vector<Ease> AllEases() {
  std::vector<Ease> out;
  for (int i = static_cast<int>(Ease::Linear); i <= static_cast<int>(Ease::InOutBounce); ++i)
    out.push_back(static_cast<Ease>(i));
  return out;
}

bool IsInOut(Ease e) { return EaseName(e).starts_with("InOut"); }

TEST(EasingTest, EveryCurveHasOneName) {
  const auto all = AllEases();
  // Linear plus ten families with an In, an Out and an InOut form make 31.
  ASSERT_EQ(all.size(), 31u);
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(EaseName(all[i]), EaseName(all[j]));
}

TEST(EasingTest, EndsAreExactAndInputIsClamped) {
  for (Ease e : AllEases()) {
    SCOPED_TRACE(std::string(EaseName(e)));
    EXPECT_EQ(Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
    EXPECT_EQ(Evaluate(e, 3.f), 1.f);
    // NaN fails every ordered comparison, so a clamp has to deal with it on purpose to arrive at
    // 0.
    EXPECT_EQ(Evaluate(e, std::numeric_limits<float>::quiet_NaN()), 0.f);
  }
}

TEST(EasingTest, KnownValues) {
  // Values of the standard curves worked out by hand (e.g. InElastic(0.5) = -2^-5 sin(-23 pi / 6)).
  struct Case {
    Ease ease;
    float t;
    double want;
  };
  // An InOut curve runs its In form at double speed and half height in the first half, so
  // InOutQuad(0.25) is InQuad(0.5) / 2 = 0.125. InOutBack and InOutElastic use constants of their
  // own there. The OutBounce rows at 0.2, 0.5, 0.9 and 0.95 land in its four different arcs.
  const Case kCases[] = {
      {Ease::Linear, 0.3f, 0.3},
      {Ease::InSine, 0.5f, 1 - std::sqrt(0.5)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5)},
      {Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5)) / 2},
      {Ease::InQuad, 0.5f, 0.25},
      {Ease::OutQuad, 0.5f, 0.75},
      {Ease::InOutQuad, 0.25f, 0.125},
      {Ease::InCubic, 0.5f, 0.125},
      {Ease::OutCubic, 0.5f, 0.875},
      {Ease::InOutCubic, 0.25f, 0.0625},
      {Ease::InQuart, 0.5f, 0.0625},
      {Ease::OutQuart, 0.5f, 0.9375},
      {Ease::InOutQuart, 0.25f, 0.03125},
      {Ease::InQuint, 0.5f, 0.03125},
      {Ease::OutQuint, 0.5f, 0.96875},
      {Ease::InOutQuint, 0.25f, 0.015625},
      {Ease::InExpo, 0.5f, 0.03125},
      {Ease::OutExpo, 0.5f, 0.96875},
      {Ease::InOutExpo, 0.25f, 0.015625},
      {Ease::InCirc, 0.5f, 1 - std::sqrt(0.75)},
      {Ease::OutCirc, 0.5f, std::sqrt(0.75)},
      {Ease::InOutCirc, 0.25f, (1 - std::sqrt(0.75)) / 2},
      {Ease::InBack, 0.5f, 0.25 * (2.70158 * 0.5 - 1.70158)},
      {Ease::OutBack, 0.5f, 1 - 0.25 * (2.70158 * 0.5 - 1.70158)},
      {Ease::InOutBack, 0.25f, 0.25 * (3.5949095 * 0.5 - 2.5949095) / 2},
      {Ease::InElastic, 0.5f, -0.015625},
      {Ease::OutElastic, 0.5f, 1.015625},
      {Ease::InOutElastic, 0.25f, -std::pow(2.0, -5) * std::sin(-6.125 * 2 * std::numbers::pi / 4.5) / 2},
      {Ease::InBounce, 0.5f, 0.234375},
      {Ease::OutBounce, 0.5f, 0.765625},
      {Ease::OutBounce, 0.2f, 7.5625 * 0.04},
      {Ease::OutBounce, 0.9f, 7.5625 * std::pow(0.9 - 2.25 / 2.75, 2) + 0.9375},
      {Ease::OutBounce, 0.95f, 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2) + 0.984375},
      {Ease::InOutBounce, 0.25f, 0.1171875},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.want, 1e-6);
  }
}

TEST(EasingTest, InOutCurvesAreHalfwayAtTheMiddleAndPointSymmetric) {
  for (Ease e : AllEases()) {
    if (!IsInOut(e)) continue;
    SCOPED_TRACE(std::string(EaseName(e)));
    EXPECT_NEAR(Evaluate(e, 0.5f), 0.5, 1e-6);
    for (float t = 0.05f; t < 0.5f; t += 0.05f) EXPECT_NEAR(Evaluate(e, t), 1 - Evaluate(e, 1 - t), 1e-5) << t;
  }
}

// An Out curve is the In curve turned by half a circle about the middle: OutQuad(0.25) = 1 -
// InQuad(0.75) = 1 - 0.5625 = 0.4375.
TEST(EasingTest, OutCurvesMirrorTheirInCurves) {
  const std::pair<Ease, Ease> kPairs[] = {
      {Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
      {Ease::InQuart, Ease::OutQuart}, {Ease::InQuint, Ease::OutQuint},   {Ease::InExpo, Ease::OutExpo},
      {Ease::InCirc, Ease::OutCirc},   {Ease::InBack, Ease::OutBack},     {Ease::InElastic, Ease::OutElastic},
      {Ease::InBounce, Ease::OutBounce},
  };
  for (auto [in, out] : kPairs) {
    SCOPED_TRACE(std::string(EaseName(in)));
    for (float t = 0.05f; t < 1; t += 0.05f) EXPECT_NEAR(Evaluate(out, t), 1 - Evaluate(in, 1 - t), 1e-5) << t;
  }
}

TEST(EasingTest, CurvesWithoutOvershootRiseSteadilyWithinBounds) {
  for (Ease e : AllEases()) {
    const std::string name(EaseName(e));
    // These three families swing past their ends or fall back on the way, so a steady rise cannot
    // be asked of them.
    if (name.ends_with("Back") || name.ends_with("Elastic") || name.ends_with("Bounce")) continue;
    SCOPED_TRACE(name);
    float prev = 0;
    for (int i = 1; i <= 1000; ++i) {
      const float v = Evaluate(e, static_cast<float>(i) / 1000);
      ASSERT_GE(v, prev) << "at " << i;
      ASSERT_LE(v, 1.f);
      prev = v;
    }
  }
}

// InBack(0.2) is 0.04 * (2.70158 * 0.2 - 1.70158), about -0.046. OutBounce first lands at 1 /
// 2.75, about 0.364, so it is near 0.98 at 0.36 and back at 0.765625 at 0.5.
TEST(EasingTest, OvershootingCurvesLeaveTheRangeWhereExpected) {
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.f);
  EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.f);
  // Bounce stays within [0, 1] but falls back between its bounces.
  EXPECT_LT(Evaluate(Ease::OutBounce, 0.5f), Evaluate(Ease::OutBounce, 0.36f));
  for (int i = 0; i <= 100; ++i) {
    const float v = Evaluate(Ease::OutBounce, static_cast<float>(i) / 100);
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 1.f);
  }
}

}  // namespace
}  // namespace fw::engine

/*
 * Runs position, scale and alpha tweens in a World at 60 frames a second and checks the animated
 * value, the finish reports and the enabled state. The first frame only starts a tween's clock, so
 * 31 frames are half of a one-second tween and 61 complete it. Begin takes the object's current
 * value as the start and returns the tweener, to which a test then attaches its handlers. A tween
 * that runs out sets its end value, reports once and disables itself; playing it again needs an
 * explicit call.
 */
#include "engine/ui/ui_tweens.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

class TweenerTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0 / 60);
  }
  World world;
};

TEST_F(TweenerTest, PositionReachesItsEndAndReportsOnce) {
  GameObject& obj = world.CreateObject("o");
  int finished = 0;
  UITweener* reported = nullptr;
  auto& t = TweenPosition::Begin(obj, 1.f, {0, 80, 0});
  t.onFinished.push_back([&] {
    ++finished;
    // Read inside the handler, while it names the tweener that is reporting.
    reported = UITweener::current;
  });
  Frames(31);  // the first frame only starts the clock
  EXPECT_NEAR(obj.localPosition.y, 40, 0.01);
  Frames(30);
  EXPECT_EQ(obj.localPosition.y, 80);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(reported, &t);
  EXPECT_FALSE(t.enabled());
  Frames(30);
  EXPECT_EQ(finished, 1);
}

TEST_F(TweenerTest, DelayHoldsTheStartValue) {
  GameObject& obj = world.CreateObject("o");
  auto& t = obj.AddComponent<TweenScale>();
  t.from = {0, 0, 0};
  t.to = {2, 2, 2};
  t.delay = 0.5f;
  t.duration = 0.5f;
  Frames(1);
  EXPECT_EQ(obj.localScale.x, 0);  // the start value applies at once
  // 30 frames in total, of which 29 count: 29 / 60 s is about 0.483 s, short of the delay of 0.5
  // s.
  Frames(29);  // half a second after the first frame the delay has not quite run out
  EXPECT_EQ(obj.localScale.x, 0);
  // All 15 of these frames advance the tween, including the one in which the delay runs out. That
  // is 15 of the 30 frames in 0.5 s, so the scale is half of 2.
  Frames(15);
  EXPECT_NEAR(obj.localScale.x, 1, 0.01);
  Frames(20);
  EXPECT_EQ(obj.localScale.x, 2);
}

// After 75 counted frames Loop has jumped back to the start and gone a quarter of the way again,
// while PingPong has turned round and come back a quarter, to 0.75.
TEST_F(TweenerTest, LoopAndPingPongNeverFinish) {
  struct Row {
    UITweener::Style style;
    float afterOneAndAQuarter;  // the value 1.25 durations in
  } rows[] = {{UITweener::Style::Loop, 0.25f}, {UITweener::Style::PingPong, 0.75f}};
  for (const Row& r : rows) {
    GameObject& obj = world.CreateObject("o");
    auto& t = obj.AddComponent<TweenPosition>();
    t.from = {0, 0, 0};
    t.to = {1, 0, 0};
    t.style = r.style;
    int finished = 0;
    t.onFinished.push_back([&] { ++finished; });
    Frames(1 + 75);
    EXPECT_NEAR(obj.localPosition.x, r.afterOneAndAQuarter, 0.02) << static_cast<int>(r.style);
    Frames(600);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(t.enabled());
    obj.Destroy();
  }
}

// On an object with a widget the tween changes that widget's own alpha. Without one it fades a
// container, and children take that in through finalAlpha.
TEST_F(TweenerTest, AlphaFadesAWidgetAndAContainer) {
  GameObject& withSprite = world.CreateObject("sprite");
  auto& sprite = withSprite.AddComponent<UISprite>();
  GameObject& bare = world.CreateObject("marker");
  GameObject& child = bare.AddChild("label");
  auto& inner = child.AddComponent<UISprite>();
  TweenAlpha::Begin(withSprite, 1.f, 0.f);
  TweenAlpha::Begin(bare, 1.f, 0.f);
  Frames(31);
  EXPECT_NEAR(sprite.color.a, 0.5f, 0.01);
  // The bare object got a container widget; its child fades with it.
  EXPECT_NEAR(inner.finalAlpha(), 0.5f, 0.01);
  // The child's own colour is untouched; the fade comes from its parent alone.
  EXPECT_EQ(inner.color.a, 1);
  Frames(30);
  EXPECT_EQ(sprite.color.a, 0);
  EXPECT_EQ(inner.finalAlpha(), 0);
}

TEST_F(TweenerTest, AlphaOfAPanelMultipliesItsWidgets) {
  GameObject& root = world.CreateObject("popup");
  auto& panel = root.AddComponent<UIPanel>();
  auto& s = root.AddChild("s").AddComponent<UISprite>();
  s.color.a = 0.5f;
  // With a duration of zero the panel has its alpha without a frame being run, and the widget's
  // final alpha is 0.5 * 0.5.
  TweenAlpha::Begin(root, 0.f, 0.5f);
  EXPECT_EQ(panel.alpha, 0.5f);
  EXPECT_EQ(s.finalAlpha(), 0.25f);
}

TEST_F(TweenerTest, ZeroDurationAppliesTheEndAtOnce) {
  GameObject& obj = world.CreateObject("o");
  int finished = 0;
  auto& t = TweenPosition::Begin(obj, 0.f, {5, 6, 0});
  // Attached after Begin has already set the end value, so the count shows that no report follows
  // in later frames.
  t.onFinished.push_back([&] { ++finished; });
  EXPECT_EQ(obj.localPosition, (Vec3{5, 6, 0}));
  EXPECT_FALSE(t.enabled());
  Frames(5);
  EXPECT_EQ(finished, 0);  // nothing was playing
}

TEST_F(TweenerTest, ResetAndReplayRunsAgainAndReverseGoesBack) {
  GameObject& obj = world.CreateObject("o");
  int finished = 0;
  auto& t = TweenPosition::Begin(obj, 0.5f, {10, 0, 0});
  t.onFinished.push_back([&] { ++finished; });
  // The 0.5 s tween needs 31 frames; the rest is slack.
  Frames(40);
  ASSERT_EQ(finished, 1);
  // Writes the start value back at once, before any frame runs; PlayForward then sets the tween
  // going again.
  t.ResetToBeginning();
  EXPECT_EQ(obj.localPosition.x, 0);
  t.PlayForward();
  Frames(40);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(obj.localPosition.x, 10);
  t.PlayReverse();
  Frames(40);
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(obj.localPosition.x, 0);
}

TEST_F(TweenerTest, BeginRestartsFromTheCurrentValue) {
  GameObject& obj = world.CreateObject("o");
  TweenPosition::Begin(obj, 1.f, {100, 0, 0});
  Frames(31);
  const float mid = obj.localPosition.x;
  // The running tween is reused, so two components never compete for the same position. Its start
  // is the place reached so far, about 50, which avoids a jump.
  auto& t = TweenPosition::Begin(obj, 1.f, {0, 0, 0});
  EXPECT_EQ(obj.GetComponents<TweenPosition>().size(), 1u);
  EXPECT_EQ(t.from.x, mid);
  Frames(61);
  EXPECT_EQ(obj.localPosition.x, 0);
}

TEST_F(TweenerTest, EasingShapesTheFactor) {
  GameObject& obj = world.CreateObject("o");
  auto& t = TweenPosition::Begin(obj, 1.f, {1, 0, 0});
  t.method = Ease::InQuad;
  Frames(31);
  // Halfway through, InQuad gives 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(obj.localPosition.x, 0.25f, 0.01);
}

}  // namespace
}  // namespace fw::engine

/*
 * Steps a tween engine through chosen frame times and checks what the animated objects, setters
 * and callbacks have received at each point. In the tests on the fixture, time advances only when
 * the test calls Update, and an object lives as long as the fixture's shared pointer to it. The
 * tests on World let its frame drive the engine and remove objects. A test starts a tween, chains
 * its options before the first update, advances time and compares. Values under way are mostly
 * compared with a tolerance, while landing values are usually exact, because a finished tween must
 * write its target and not a rounded neighbour.
 */
#include "engine/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/random.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

using ::testing::HasSubstr;

void ExpectNear(Vec3 got, Vec3 want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// The engine on its own, with objects outside any world (removal = dropping the last owner).
class TweenTest : public ::testing::Test {
 protected:
  // Discards lines captured before the test, so that a test searching the log later finds only
  // what its own calls wrote.
  void SetUp() override { Log::TakeCaptured(); }

  // The vector holds shared pointers, so the returned reference stays valid when later calls make
  // the vector grow. It ends with Drop or with the fixture. Names need not be unique: several
  // tests make an "o" per case.
  GameObject& Make(const std::string& name) {
    objects_.push_back(std::make_shared<GameObject>(name));
    return *objects_.back();
  }
  // Finds the object by address, since names can repeat. The fixture holds the only shared
  // pointer, so erasing it destroys the object, and the caller's reference must not be used
  // afterwards.
  void Drop(GameObject& obj) {
    std::erase_if(objects_, [&](const std::shared_ptr<GameObject>& o) { return o.get() == &obj; });
  }
  void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) tweens.Update(dt);
  }

  // Declared before the objects, so at the end of a test the objects are destroyed first and the
  // engine after them.
  TweenEngine tweens;
  std::vector<std::shared_ptr<GameObject>> objects_;
};

// The rates matter because 1/60, 1/30 and 1/7 have no exact float form, so their sums miss 1 s by
// a rounding error. At 7 frames per second, six frames give 6/7 s and x is about 87.4, still short
// of 100.3; the seventh must finish the tween.
TEST_F(TweenTest, MoveEndsExactlyAtItsDurationAndCompletesOnce) {
  // Frame times summed in float must not end a tween a frame late (or early).
  for (int fps : {60, 50, 30, 7}) {
    SCOPED_TRACE(fps);
    GameObject& obj = Make("o");
    obj.localPosition = {10, 20, 0};
    int completed = 0;
    tweens.LocalMove(obj, {100.3f, -50.7f, 3}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(fps - 1, 1.f / static_cast<float>(fps));
    EXPECT_EQ(completed, 0);
    EXPECT_LT(obj.localPosition.x, 100.3f);
    EXPECT_GT(obj.localPosition.x, 10.f);
    Frames(1, 1.f / static_cast<float>(fps));
    EXPECT_EQ(completed, 1);
    // Exact comparison on purpose: 100.3 and -50.7 are not exact in float either, so computing
    // start plus difference could land beside the target. The last step has to store the target
    // itself.
    EXPECT_EQ(obj.localPosition, (Vec3{100.3f, -50.7f, 3}));
    // Further frames must neither move the object nor call the completion again, and the finished
    // tween must have left the engine.
    Frames(5, 1.f / static_cast<float>(fps));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(obj.localPosition, (Vec3{100.3f, -50.7f, 3}));
    EXPECT_FALSE(tweens.IsTweening(obj));
    EXPECT_EQ(tweens.activeCount(), 0u);
  }
}

// A move of 100 units stopped at half time reads the ease directly as a percentage. InQuint gives
// 0.5^5 = 0.03125, so 3.125; OutSine gives sin(45°), so about 70.71; OutQuad gives 1 - 0.5^2 =
// 0.75, so 75.
TEST_F(TweenTest, EaseShapesTheMove) {
  struct Case {
    Ease ease;
    float atHalf;
  };
  const Case kCases[] = {{Ease::Linear, 50}, {Ease::InQuint, 100 * 0.03125f}, {Ease::OutSine, 100 * std::sqrt(0.5f)},
                         {Ease::InOutQuad, 50}, {TweenEngine::kDefaultEase, 75}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    GameObject& obj = Make("o");
    Tween& t = tweens.LocalMove(obj, {100, 0, 0}, 1);
    // The default case leaves SetEase out, so it checks what an unconfigured tween does and not
    // merely that the setter accepts the same value.
    if (c.ease != TweenEngine::kDefaultEase) t.SetEase(c.ease);
    Frames(1, 0.5f);
    EXPECT_NEAR(obj.localPosition.x, c.atHalf, 1e-4);
  }
  EXPECT_EQ(TweenEngine::kDefaultEase, Ease::OutQuad);
}

// Three tweens of different properties run on one object without disturbing each other. The world
// target is reached through the parent's offset and scale: (140 - 100) / 2 = 20 and (260 - 200) /
// 2 = 30 are the local coordinates at the end.
TEST_F(TweenTest, WorldMoveAndScaleAndRotate) {
  GameObject& parent = Make("parent");
  parent.localPosition = {100, 200, 0};
  parent.localScale = {2, 2, 1};
  GameObject& child = parent.AddChild("child");
  tweens.Move(child, {140, 260, 0}, 1).SetEase(Ease::Linear);
  tweens.Scale(child, {0.5f, 0.5f, 1}, 1).SetEase(Ease::Linear);
  tweens.LocalRotate(child, {0, 0, 360}, 1).SetEase(Ease::Linear);
  Frames(1, 0.5f);
  // The child starts at the parent's origin, world (100, 200), so half-way to (140, 260) is (120,
  // 230). World positions get a tolerance because they pass through the parent's transform; local
  // scale and angles are compared exactly at the end.
  ExpectNear(child.position(), {120, 230, 0}, 1e-3f);
  ExpectNear(child.localScale, {0.75f, 0.75f, 1}, 1e-6f);
  ExpectNear(child.localEulerAngles, {0, 0, 180}, 1e-4f);  // angles are plain numbers: a full turn
  Frames(1, 0.5f);
  ExpectNear(child.position(), {140, 260, 0}, 1e-3f);
  ExpectNear(child.localPosition, {20, 30, 0}, 1e-4f);
  EXPECT_EQ(child.localScale, (Vec3{0.5f, 0.5f, 1}));
  EXPECT_EQ(child.localEulerAngles, (Vec3{0, 0, 360}));
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayEnds) {
  GameObject& obj = Make("o");
  int completed = 0;
  tweens.LocalMove(obj, {100, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { ++completed; });
  Frames(15);  // 0.25 s
  // Moved while the delay still runs. A start value read when the tween was created would be 0 and
  // give 50 at half time; reading it when the delay ends gives 40 + 60 * 0.5 = 70.
  obj.localPosition = {40, 0, 0};
  Frames(14);  // 0.4833 s: still waiting, the object is left alone
  EXPECT_EQ(obj.localPosition, (Vec3{40, 0, 0}));
  EXPECT_TRUE(tweens.IsTweening(obj));
  Frames(31);  // 1.0 s: half-way from 40
  EXPECT_NEAR(obj.localPosition.x, 70, 1e-3);
  // Now 89 frames, or 1.4833 s, have passed. Delay and duration add up to 1.5 s, which is frame
  // 90, so the completion is still due.
  Frames(29);
  EXPECT_EQ(completed, 0);
  Frames(1);  // 1.5 s
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(obj.localPosition.x, 100);
}

TEST_F(TweenTest, DelayedCallFiresInTheFrameItsTimeIsReached) {
  GameObject& obj = Make("o");
  struct Case {
    float seconds;
    int frameOfCall;  // at 60 frames per second
  };
  const Case kCases[] = {{0, 1}, {0.001f, 1}, {0.5f, 30}, {1.f, 60}, {1.01f, 61}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    // The callback captures these by reference, and frame is also the loop variable below, so it
    // reads the number of the frame being run. All cases end well within the 70 frames, before
    // these locals go out of scope.
    int calls = 0, frame = 0, calledAt = -1;
    tweens.Delay(obj, c.seconds, [&] {
      ++calls;
      calledAt = frame;
    });
    for (frame = 1; frame <= 70; ++frame) tweens.Update(1.f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledAt, c.frameOfCall);
  }
}

// With no duration there is no time to divide by, so the result follows from the loop count alone.
// Two yoyo loops end back at 0, three end at 100, and three incremental loops add up to 300.
TEST_F(TweenTest, ZeroLengthTweensApplyTheirFinalValueAtOnce) {
  struct Case {
    int loops;
    LoopType type;
    float delay;
    float wantX;
  };
  const Case kCases[] = {
      {1, LoopType::Restart, 0, 100},   {2, LoopType::Yoyo, 0, 0},       {3, LoopType::Yoyo, 0, 100},
      {3, LoopType::Incremental, 0, 300}, {1, LoopType::Restart, 0.1f, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.loops);
    GameObject& obj = Make("o");
    int completed = 0, updates = 0;
    tweens.LocalMove(obj, {100, 0, 0}, 0)
        .SetLoops(c.loops, c.type)
        .SetDelay(c.delay)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { ++completed; });
    // A zero duration does not cancel the delay: after one frame the object is untouched, and the
    // 0.1 s are reached with the sixth frame.
    if (c.delay > 0) {
      Frames(1);
      EXPECT_EQ(obj.localPosition.x, 0);
      Frames(5);
    } else {
      Frames(1);
    }
    EXPECT_EQ(obj.localPosition.x, c.wantX);
    EXPECT_EQ(completed, 1);
    // All loops collapse into one step, so even three loops report a single update and a single
    // completion.
    EXPECT_EQ(updates, 1);
    Frames(3);
    EXPECT_EQ(completed, 1);
  }
}

// The first update often jumps over a whole loop, so the engine has to derive the loop from the
// total time. Yoyo at 1.25 s is 0.25 into the way back, so 75; with InQuad it is 100 * 0.75^2 =
// 56.25. Incremental InQuad at 1.5 s is 100 + 100 * 0.5^2 = 125.
TEST_F(TweenTest, LoopsPlayAsTheirTypeSays) {
  // 1 s per loop from x = 0 to x = 100; values at a time, and the end of all loops.
  struct Case {
    LoopType type;
    int loops;
    Ease ease;
    float at;
    float wantAt;
    float wantEnd;
  };
  const Case kCases[] = {
      {LoopType::Restart, 2, Ease::Linear, 1.25f, 25, 100},
      {LoopType::Restart, 3, Ease::Linear, 2.5f, 50, 100},
      {LoopType::Yoyo, 2, Ease::Linear, 1.25f, 75, 0},
      {LoopType::Yoyo, 3, Ease::Linear, 2.25f, 25, 100},
      // Backward the ease is played in reverse: the way back retraces the way out.
      {LoopType::Yoyo, 2, Ease::InQuad, 1.25f, 100 * 0.75f * 0.75f, 0},
      {LoopType::Incremental, 3, Ease::Linear, 1.25f, 125, 300},
      {LoopType::Incremental, 2, Ease::InQuad, 1.5f, 125, 200},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " x" << c.loops << " at " << c.at);
    GameObject& obj = Make("o");
    int completed = 0;
    tweens.LocalMove(obj, {100, 0, 0}, 1).SetEase(c.ease).SetLoops(c.loops, c.type).OnComplete([&] {
      ++completed;
    });
    tweens.Update(c.at);
    EXPECT_NEAR(obj.localPosition.x, c.wantAt, 1e-3);
    EXPECT_EQ(completed, 0);
    // Stops 0.01 s before the end of all loops. For two loops read at 1.25 s the steps are 1.25,
    // 0.74 and 0.01, so the completion must come only with the last one.
    tweens.Update(static_cast<float>(c.loops) - c.at - 0.01f);
    EXPECT_EQ(completed, 0);
    tweens.Update(0.01f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(obj.localPosition.x, c.wantEnd);
  }
}

// The fourth frame crosses the loop end at 1 s with 0.2 s left over. Starting the next loop at its
// beginning would drop that rest and give 0 instead of 20.
TEST_F(TweenTest, ExcessTimeCarriesIntoTheNextLoop) {
  GameObject& obj = Make("o");
  tweens.LocalMove(obj, {100, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
  Frames(4, 0.3f);  // 1.2 s: 0.2 into the second loop
  EXPECT_NEAR(obj.localPosition.x, 20, 1e-3);
}

// A loop count of -1 means no end. The tolerance of 0.05 units in a move of 100 units per 0.3 s
// allows a timing error of only 0.00015 s after ten minutes, so error must not build up from loop
// to loop.
TEST_F(TweenTest, EndlessLoopsNeverCompleteAndDoNotDrift) {
  GameObject& obj = Make("o");
  int completed = 0;
  tweens.LocalMove(obj, {100, 0, 0}, 0.3f)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Yoyo)
      .OnComplete([&] { ++completed; });
  // Ten minutes of frames: 2000 loops, then a quarter of the next (forward) one.
  const int frames = 600 * 60 + 5;
  Frames(frames);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(tweens.IsTweening(obj));
  EXPECT_EQ(tweens.activeCount(), 1u);
  // The loop position follows the total time: 600.0833 s is 2000 loops and 0.0833 s (27.8 %).
  EXPECT_NEAR(obj.localPosition.x, 100 * (5.f / 60) / 0.3f, 0.05);
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  int completedA = 0, completedB = 0;
  // The id is kept instead of the tween reference because it can still be asked about or killed
  // after the tween has ended, as the checks below do.
  const TweenId ta =
      tweens.LocalMove(a, {100, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completedA; }).id();
  const TweenId tb = tweens.LocalMove(b, {100, 0, 0}, 1)
                         .SetEase(Ease::Linear)
                         .OnComplete([&] {
                           ++completedB;
                           EXPECT_EQ(b.localPosition.x, 100);  // the final value comes first
                         })
                         .id();
  Frames(30);
  // A plain kill leaves the object at its half-way value of 50 and calls nothing. With true as
  // second argument the tween jumps to its end and completes inside the Kill call, with no further
  // update.
  tweens.Kill(ta);
  tweens.Kill(tb, true);
  EXPECT_EQ(completedA, 0);
  EXPECT_NEAR(a.localPosition.x, 50, 1e-3);
  EXPECT_EQ(completedB, 1);
  EXPECT_EQ(b.localPosition.x, 100);
  EXPECT_FALSE(tweens.IsAlive(ta));
  EXPECT_FALSE(tweens.IsAlive(tb));
  Frames(60);
  EXPECT_NEAR(a.localPosition.x, 50, 1e-3);
  EXPECT_EQ(completedA + completedB, 1);
  tweens.Kill(tb, true);  // finished ids and unknown ids are ignored
  tweens.Kill(987654, true);
  EXPECT_EQ(completedB, 1);
}

// Completing by force needs an end value where none has been reached: a tween still in its 5 s
// delay goes straight to its target, and an endless one, which has no last loop, ends the loop it
// is in.
TEST_F(TweenTest, KillWithCompleteBeforeTheStartOrInAnEndlessLoop) {
  GameObject& waiting = Make("waiting");
  GameObject& looping = Make("looping");
  int completed = 0;
  const TweenId tw = tweens.Scale(waiting, {3, 3, 3}, 1).SetDelay(5).OnComplete([&] { ++completed; }).id();
  const TweenId tl = tweens.LocalMove(looping, {100, 0, 0}, 1)
                         .SetLoops(-1, LoopType::Yoyo)
                         .OnComplete([&] { ++completed; })
                         .id();
  Frames(90);  // 1.5 s: the loop is on its way back
  tweens.Kill(tw, true);
  tweens.Kill(tl, true);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(waiting.localScale, (Vec3{3, 3, 3}));
  EXPECT_EQ(looping.localPosition.x, 0);  // the end of the backward loop under way
  EXPECT_EQ(tweens.activeCount(), 0u);
}

// Completing all tweens of one object runs both of its completions at once, while the other
// object's tween keeps its own time and finishes at frame 60, after 10 + 50 frames.
TEST_F(TweenTest, KillAllTouchesOnlyThatObject) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  int completed = 0;
  tweens.LocalMove(a, {100, 0, 0}, 1).OnComplete([&] { ++completed; });
  tweens.Scale(a, {2, 2, 2}, 1).OnComplete([&] { ++completed; });
  tweens.LocalMove(b, {100, 0, 0}, 1).OnComplete([&] { ++completed; });
  Frames(10);
  tweens.KillAll(a, true);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(a.localPosition.x, 100);
  EXPECT_EQ(a.localScale, (Vec3{2, 2, 2}));
  EXPECT_FALSE(tweens.IsTweening(a));
  EXPECT_TRUE(tweens.IsTweening(b));
  Frames(50);
  EXPECT_EQ(completed, 3);
}

TEST_F(TweenTest, TweensOfARemovedObjectDieSilently) {
  GameObject& gone = Make("gone");
  GameObject& stays = Make("stays");
  int calls = 0, setterCalls = 0;
  // Both the update and the completion callback raise the same counter, so the snapshot taken
  // before the drop shows whether either of them runs after it.
  tweens.LocalMove(gone, {100, 0, 0}, 1).OnComplete([&] { ++calls; }).OnUpdate([&] { ++calls; });
  tweens.Float(gone, 0, 1, 1, [&](float) { ++setterCalls; }).OnComplete([&] { ++calls; });
  tweens.Delay(gone, 0.5f, [&] { ++calls; });
  tweens.LocalMove(stays, {100, 0, 0}, 1);
  Frames(10);
  const int callsBefore = calls, settersBefore = setterCalls;
  // The object is destroyed with three tweens pending, the delayed call among them, since only 10
  // of its 30 frames have passed. From here the reference gone must not be touched. The other
  // object's tween still reaches its end in the same updates.
  Drop(gone);
  Frames(60);
  EXPECT_EQ(calls, callsBefore);
  EXPECT_EQ(setterCalls, settersBefore);
  EXPECT_EQ(stays.localPosition.x, 100);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  GameObject& c = Make("c");
  // Captured by reference and filled in after the first tween is started, so the completion of a,
  // 30 frames later, sees the real id.
  TweenId tb = 0;
  bool bCompleted = false;
  tweens.LocalMove(a, {10, 0, 0}, 0.5f).OnComplete([&] {
    tweens.Kill(tb);
    tweens.LocalMove(c, {100, 0, 0}, 1).SetEase(Ease::Linear);
  });
  tb = tweens.LocalMove(b, {100, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { bCompleted = true; }).id();
  Frames(29);
  const float bBefore = b.localPosition.x;
  Frames(1);  // a completes; b, later in the same pass, is skipped; c waits for the next pass
  EXPECT_EQ(b.localPosition.x, bBefore);
  EXPECT_EQ(c.localPosition.x, 0);
  EXPECT_EQ(tweens.activeCount(), 1u);
  // The tween started inside the callback gets its first time only in this pass, so it stands at
  // 100 / 60, about 1.67, after one frame.
  Frames(1);
  EXPECT_NEAR(c.localPosition.x, 100.f / 60, 1e-3);
  Frames(120);
  EXPECT_FALSE(bCompleted);
  EXPECT_EQ(b.localPosition.x, bBefore);
  EXPECT_EQ(c.localPosition.x, 100);
}

// A completion may start tweens and even empty the engine while the pass that called it is
// running. The first second fades in, the second fades out and rises together, and each completion
// records the alpha seen at that moment.
TEST_F(TweenTest, ChainedTweensFromCompletionsAndClearInsideAPass) {
  GameObject& drop = Make("drop");
  std::vector<float> alphas;
  float alpha = -1;
  // Fade in, then fade out while rising, then clear everything from the last completion.
  tweens.Float(drop, 0, 1, 1, [&](float v) { alpha = v; }).SetEase(Ease::Linear).OnComplete([&] {
    alphas.push_back(alpha);
    tweens.Float(drop, 1, 0, 1, [&](float v) { alpha = v; }).SetEase(Ease::Linear);
    // The target is an offset from the position at the start. This move is started after the
    // fade-out of equal length, and its completion expects that fade to have written its final 0
    // already.
    tweens.LocalMove(drop, {0, 50, 0}, 1).SetRelative().OnComplete([&] {
      alphas.push_back(alpha);
      // Started just before Clear, so the -2 would show up in the list if tweens added during a
      // pass escaped the clearing.
      tweens.Delay(drop, 0, [&] { alphas.push_back(-2); });
      tweens.Clear();
    });
  });
  Frames(60);
  EXPECT_EQ(alphas, (std::vector<float>{1}));
  Frames(60);
  EXPECT_EQ(alphas, (std::vector<float>{1, 0}));
  EXPECT_EQ(drop.localPosition.y, 50);
  Frames(5);
  EXPECT_EQ(alphas.size(), 2u);  // the delayed call was cleared with the rest
  EXPECT_EQ(tweens.activeCount(), 0u);
}

// From swaps the ends: the given value becomes the start and the current one the goal. A quarter
// of the way from 110 to 10 is 85, and the end is the original 10.
TEST_F(TweenTest, FromPlaysBackToTheCurrentValue) {
  GameObject& obj = Make("o");
  obj.localPosition = {10, 0, 0};
  tweens.LocalMove(obj, {110, 0, 0}, 1).SetEase(Ease::Linear).From();
  Frames(1, 0.25f);
  EXPECT_NEAR(obj.localPosition.x, 85, 1e-3);
  Frames(3, 0.25f);
  EXPECT_EQ(obj.localPosition.x, 10);
}

TEST_F(TweenTest, ExplicitStartValueRestartsEveryLoop) {
  // The crow's alarm sign: scale from 0.8 to 1 in 0.3 s, three times in a row, then one completion.
  GameObject& sign = Make("obj_alarm");
  int completed = 0;
  tweens.Scale(sign, {1, 1, 1}, 0.3f)
      .From({0.8f, 0.8f, 0.8f})
      .SetEase(Ease::Linear)
      .SetLoops(3)
      .OnComplete([&] { ++completed; });
  tweens.Update(0.15f);
  EXPECT_NEAR(sign.localScale.x, 0.9f, 1e-5);
  tweens.Update(0.3f);  // 0.45 s: half-way through the second play
  EXPECT_NEAR(sign.localScale.x, 0.9f, 1e-5);
  // Brings the total to 0.89 s, just short of the three plays of 0.3 s; the next 0.01 s must
  // complete them, once for all three.
  tweens.Update(0.44f);
  EXPECT_EQ(completed, 0);
  tweens.Update(0.01f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(sign.localScale, (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, SetterTweensForAlphaAndColour) {
  GameObject& owner = Make("owner");
  float alpha = -1;
  tweens.Float(owner, 1, 0, 2, [&](float v) { alpha = v; }).SetEase(Ease::Linear);
  // The hit flash: between the damage colour and white, 0.3 s each way, until stopped.
  const Color damage{1, 0, 0, 1};
  Color tint;
  const TweenId flash =
      tweens.ColorTo(owner, damage, Color{1, 1, 1, 1}, 0.3f, [&](Color c) { tint = c; })
          .SetEase(Ease::Linear)
          .SetLoops(-1, LoopType::Yoyo)
          .id();
  tweens.Update(0.15f);
  EXPECT_NEAR(alpha, 0.925f, 1e-5);
  EXPECT_NEAR(tint.g, 0.5f, 1e-5);
  EXPECT_EQ(tint.r, 1);
  tweens.Update(0.3f);  // 0.45 s: on the way back to red
  EXPECT_NEAR(tint.g, 0.5f, 1e-5);
  tweens.Update(0.15f);  // 0.6 s: red again
  EXPECT_NEAR(tint.b, 0, 1e-5);
  tweens.Kill(flash);
  // Had the flash continued, blue would now be about 0.33, a third of the way to white. The alpha
  // tween of the same owner is unaffected and ends at 2 s.
  tweens.Update(0.1f);
  EXPECT_NEAR(tint.b, 0, 1e-5);  // stopped where it was
  tweens.Update(1.3f);
  EXPECT_EQ(alpha, 0);
}

// Time is shared out by segment length, not evenly per point. In the first case 300 + 100 units
// take 2 s, or 200 units per second, so the corner is reached at 1.5 s and not at half time.
TEST_F(TweenTest, LinearPathWalksItsSegmentsByLength) {
  struct Case {
    bool local;
    std::vector<Vec3> points;
    std::vector<std::pair<float, Vec3>> expected;  // time -> position
  };
  const Case kCases[] = {
      {true,
       {{300, 0, 0}, {300, 100, 0}},
       {{0.5f, {100, 0, 0}}, {1.5f, {300, 0, 0}}, {1.75f, {300, 50, 0}}, {2.f, {300, 100, 0}}}},
      // A first point equal to the start is the start itself.
      {true, {{0, 0, 0}, {100, 0, 0}}, {{1.f, {50, 0, 0}}, {2.f, {100, 0, 0}}}},
      // One point: a move.
      {false, {{40, 80, 0}}, {{1.f, {20, 40, 0}}, {2.f, {40, 80, 0}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.points.size());
    GameObject& obj = Make("o");
    tweens.Path(obj, c.points, 2, PathType::Linear, c.local).SetEase(Ease::Linear);
    float now = 0;
    for (auto [time, want] : c.expected) {
      // The table holds absolute times, while Update takes the time since the last call.
      tweens.Update(time - now);
      now = time;
      ExpectNear(obj.localPosition, want, 1e-3f);
    }
    EXPECT_EQ(obj.localPosition, c.points.back());
  }
}

// With the last argument false the points are world positions, so the parent's offset of 100 has
// to be taken out of the local position. Both segments are 100 long, which puts the corner at 1 s.
TEST_F(TweenTest, WorldPathUnderAParentAndPathFrom) {
  GameObject& anchor = Make("obj_anchor");
  anchor.localPosition = {100, 0, 0};
  GameObject& puff = anchor.AddChild("puff");
  tweens.Path(puff, {{200, 0, 0}, {200, 100, 0}}, 2, PathType::Linear, false).SetEase(Ease::Linear);
  tweens.Update(1);
  ExpectNear(puff.position(), {200, 0, 0}, 1e-3f);
  ExpectNear(puff.localPosition, {100, 0, 0}, 1e-3f);
  tweens.Update(1);
  ExpectNear(puff.position(), {200, 100, 0}, 1e-3f);

  GameObject& back = Make("back");
  // The path runs from the object's place over the corner to the last point, 200 units in all.
  // Played backward, a quarter of the time covers 50 units from the far end, giving (100, 50), and
  // it ends exactly where the object stood.
  tweens.Path(back, {{100, 0, 0}, {100, 100, 0}}, 1, PathType::Linear, true).SetEase(Ease::Linear).From();
  tweens.Update(0.25f);
  ExpectNear(back.localPosition, {100, 50, 0}, 1e-3f);
  tweens.Update(0.75f);
  EXPECT_EQ(back.localPosition, (Vec3{0, 0, 0}));
}

TEST_F(TweenTest, CatmullRomPathPassesThroughItsPointsWithTheEaseOverTheWhole) {
  // The full basket's bounce path: through T, a raised midpoint, L and two points past it.
  const Vec3 t{270, 300, 0};
  const Vec3 l = t + Vec3{150, -120, 0};
  const std::vector<Vec3> points{t, t + (l - t) * 0.5f + Vec3{0, 40, 0}, l, l + Vec3{5, 10, 0}, l + Vec3{20, 0, 0}};
  const TweenPath reference(points, PathType::CatmullRom);
  for (Ease ease : {Ease::Linear, Ease::OutSine}) {
    SCOPED_TRACE(std::string(EaseName(ease)));
    // Starts at 1 because node 0 is the object's own position. Every node gets a new object and a
    // new path, so the search result can be passed as a single step from time 0.
    for (size_t i = 1; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      GameObject& obj = Make("o");
      obj.localPosition = t;
      tweens.Path(obj, points, 1, PathType::CatmullRom, true).SetEase(ease);
      // The time at which the eased progress reaches node i.
      const float want = reference.ProgressAtNode(i);
      // Bisection for the time at which the ease yields the wanted progress; both eases rise
      // steadily, which it relies on. The eased value at lo stays below the target. After enough
      // halvings the two are neighbouring floats and further rounds change nothing. With a
      // duration of 1 s, hi is the time to advance.
      float lo = 0, hi = 1;
      for (int k = 0; k < 60; ++k) {
        const float mid = (lo + hi) / 2;
        (Evaluate(ease, mid) < want ? lo : hi) = mid;
      }
      tweens.Update(hi);
      ExpectNear(obj.localPosition, points[i], 0.05f);
    }
  }
}

// The second loop starts where the first ended: at 1.5 s that is 100 + 50, and the end lies at
// twice the single distance.
TEST_F(TweenTest, IncrementalPathLoopsContinueFromTheEnd) {
  GameObject& obj = Make("o");
  tweens.Path(obj, {{100, 0, 0}}, 1, PathType::Linear, true).SetEase(Ease::Linear).SetLoops(2, LoopType::Incremental);
  tweens.Update(1.5f);
  ExpectNear(obj.localPosition, {150, 0, 0}, 1e-3f);
  tweens.Update(0.5f);
  EXPECT_EQ(obj.localPosition, (Vec3{200, 0, 0}));
}

// Runs one whole shake and returns the angles after each frame. Seeding comes before the shake is
// started, so its random draws repeat for the same seed. The 60 frames cover the full 1.2 s, so no
// shake is left over when the caller runs it again on the same object.
std::vector<Vec3> ShakeRun(TweenEngine& tweens, GameObject& obj, uint64_t seed, Vec3 strength) {
  Random::SeedAll(seed);
  obj.localEulerAngles = {0, 180, 0};
  tweens.ShakeRotation(obj, 1.2f, strength, 10, 90);
  std::vector<Vec3> out;
  for (int i = 0; i < 60; ++i) {  // 1.2 s at the adventure's 50 frames per second
    tweens.Update(1.f / 50);
    out.push_back(obj.localEulerAngles);
  }
  return out;
}

TEST_F(TweenTest, RotationShakeSwingsAroundTheStartAndEndsThere) {
  GameObject& obj = Make("puff");
  const auto run = ShakeRun(tweens, obj, 7, {0, 0, 30});
  EXPECT_EQ(run.back(), (Vec3{0, 180, 0}));
  EXPECT_FALSE(tweens.IsTweening(obj));
  float firstHalf = 0, lastFifth = 0;
  bool negative = false, positive = false;
  // Strength is given for z alone, so x and y must keep their start values in every frame, and z
  // may never leave the range of ±30. The limit of 1 degree keeps tiny swings from counting as a
  // change of side. The last fifth is frames 48 to 59.
  for (size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(run[i].x, 0);
    EXPECT_EQ(run[i].y, 180);
    EXPECT_LE(std::abs(run[i].z), 30.f);
    negative |= run[i].z < -1;
    positive |= run[i].z > 1;
    if (i < run.size() / 2) firstHalf = std::max(firstHalf, std::abs(run[i].z));
    if (i >= run.size() * 4 / 5) lastFifth = std::max(lastFifth, std::abs(run[i].z));
  }
  EXPECT_TRUE(negative && positive);  // it swings both ways
  EXPECT_GT(firstHalf, 10.f);
  EXPECT_LT(lastFifth, firstHalf / 2);  // and fades out
}

// Compares whole runs with exact float equality, so the same seed must reproduce every frame,
// while a neighbouring seed must differ somewhere.
TEST_F(TweenTest, RotationShakeIsDeterministicForASeed) {
  GameObject& obj = Make("puff");
  const auto first = ShakeRun(tweens, obj, 42, {30, 30, 30});
  const auto again = ShakeRun(tweens, obj, 42, {30, 30, 30});
  const auto other = ShakeRun(tweens, obj, 43, {30, 30, 30});
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST_F(TweenTest, BadInputIsLoggedAndHarmless) {
  GameObject& obj = Make("o");
  int completed = 0;
  tweens.LocalMove(obj, {5, 0, 0}, -1).SetDelay(std::numeric_limits<float>::quiet_NaN()).OnComplete([&] {
    ++completed;
  });
  // Taken before any update, so both messages must come from the calls that set up the tween.
  const auto lines = Log::TakeCaptured();
  EXPECT_TRUE(AnyLineHas(lines, "duration")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(AnyLineHas(lines, "delay"));
  // A time step that is not a number must not reach the object's position, yet the pass still runs
  // and finishes the tween, whose length and delay count as zero.
  tweens.Update(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(completed, 1);  // zero length: done on the first pass
  EXPECT_EQ(obj.localPosition.x, 5);

  tweens.Path(obj, {}, 1, PathType::CatmullRom, true);  // no points: stays where it is
  tweens.Update(0.5f);
  EXPECT_EQ(obj.localPosition.x, 5);
}

// The first tween's callback both calls Update again and throws. The second tween comes later in
// the same pass and needs both 0.25 s steps to finish at 0.5 s, so the exception may not cost it
// the first one.
TEST_F(TweenTest, FailingCallbacksAndNestedUpdatesDoNotStopThePass) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  tweens.Delay(a, 0, [&] {
    tweens.Update(1);  // refused: one pass at a time
    throw std::runtime_error("boom");
  });
  bool bDone = false;
  tweens.LocalMove(b, {1, 0, 0}, 0.5f).OnComplete([&] { bDone = true; });
  tweens.Update(0.25f);
  const auto lines = Log::TakeCaptured();
  EXPECT_TRUE(AnyLineHas(lines, "boom")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(AnyLineHas(lines, "Update"));
  EXPECT_FALSE(bDone);  // the refused nested pass did not advance b
  tweens.Update(0.25f);
  EXPECT_TRUE(bDone);
}

// Inside the engine: tweens run in step 6 of the frame and die with their object's removal.
TEST(TweenWorldTest, DestroyedObjectStopsItsTweensAtTheEndOfTheFrame) {
  World world;
  GameObject& obj = world.CreateObject("popup");
  int setterCalls = 0, completed = 0;
  world.tweens().Float(obj, 0, 1, 1, [&](float) { ++setterCalls; }).OnComplete([&] { ++completed; });
  for (int i = 0; i < 10; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(setterCalls, 10);
  // Destroy only marks the object. The tween needs 60 frames, so at this point, after 10, a
  // surviving one would go on calling its setter and later complete.
  obj.Destroy();
  world.Frame(1.0 / 60);  // still there for this frame's tweens; removed at its end
  EXPECT_EQ(setterCalls, 11);
  for (int i = 0; i < 60; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(setterCalls, 11);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(world.tweens().activeCount(), 0u);
}

// No ease is set, so the slide slows down toward its end: after 29 of 30 frames the rest is 900 *
// (1/30)^2, about 1 unit. The check for y above 0 therefore catches a slide that ends even one
// frame early.
TEST(TweenWorldTest, PopupSlideEndsOnItsLastFrame) {
  World world;
  GameObject& popup = world.CreateObject("Popup_Shop");
  popup.localPosition = {0, 900, 0};
  bool done = false;
  world.tweens().LocalMove(popup, {0, 0, 0}, 0.5f).OnComplete([&] { done = true; });
  for (int i = 0; i < 29; ++i) world.Frame(1.0 / 60);
  EXPECT_FALSE(done);
  EXPECT_GT(popup.localPosition.y, 0);
  world.Frame(1.0 / 60);
  EXPECT_TRUE(done);
  EXPECT_EQ(popup.localPosition, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace fw::engine

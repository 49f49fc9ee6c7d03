/*
 * Tests the listener dispatch of EventPublisher and the delayed calls of CoroutineManager. The
 * publisher tests record what each listener hears in one shared list, so its order shows the order
 * of delivery. The coroutine tests step a World by fixed frames of 1/60 s, which makes delays
 * countable in frames, and switch scenes to show that pending calls belong to the scene they were
 * made in.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/coroutine_manager.h"
#include "core/game_event.h"
#include "base/log.h"
#include "engine/world.h"

namespace fw {
namespace {

// Records each event as "name:type number" in a list it does not own, so the list must outlive the
// listener. The hook runs after the recording, so a listener that throws from it still shows up in
// the list.
struct Listener : EventListener {
  std::string name;
  std::vector<std::string>* heard;
  std::function<void()> onEvent;
  Listener(std::string n, std::vector<std::string>* h) : name(std::move(n)), heard(h) {}
  void HandleEvent(const GameEvent& e) override {
    heard->push_back(name + ":" + std::to_string(static_cast<int>(e.type)));
    if (onEvent) onEvent();
  }
  std::string ListenerName() const override { return name; }
};

TEST(EventPublisherTest, RegistrationIsUniqueAndRemovalReportsOnce) {
  std::vector<std::string> heard;
  EventPublisher pub;
  Listener a("a", &heard);
  pub.AddListener(&a);
  pub.AddListener(&a);
  EXPECT_EQ(pub.mListeners().size(), 1u);
  EXPECT_TRUE(pub.RemoveListener(&a));
  EXPECT_FALSE(pub.RemoveListener(&a));
}

TEST(EventPublisherTest, DispatchWorksOnACopyOfTheListeners) {
  std::vector<std::string> heard;
  EventPublisher pub;
  Listener a("a", &heard), b("b", &heard), c("c", &heard), late("late", &heard);
  pub.AddListener(&a);
  pub.AddListener(&b);
  pub.AddListener(&c);
  // a removes itself and b, and registers a newcomer: this dispatch still reaches a, b and c only.
  a.onEvent = [&] {
    pub.RemoveListener(&a);
    pub.RemoveListener(&b);
    pub.AddListener(&late);
  };
  pub.DispatchEvent(GameEvent(GameEventType::SOCKET_GOT_PACKET, {}, {}));
  EXPECT_EQ(heard, (std::vector<std::string>{"a:0", "b:0", "c:0"}));

  heard.clear();
  pub.DispatchEvent(GameEvent(GameEventType::ERROR_MESSAGE, std::string("x"), {}));
  // Now the changes made during the first dispatch count: a and b are gone, and the newcomer comes
  // after c because it registered last.
  EXPECT_EQ(heard, (std::vector<std::string>{"c:1", "late:1"}));
}

TEST(EventPublisherTest, AFailingListenerIsLoggedAndSkipped) {
  std::vector<std::string> heard;
  EventPublisher pub;
  Listener bad("bad", &heard), good("good", &heard);
  bad.onEvent = [] { throw std::runtime_error("listener broke"); };
  pub.AddListener(&bad);
  pub.AddListener(&good);
  // Drops earlier log lines, since the checks below address the dispatch's lines by index: the
  // listener count, their names, then the exception's text.
  engine::Log::TakeCaptured();
  pub.DispatchEvent(GameEvent(GameEventType::SOCKET_GOT_PACKET, {}, {}));
  EXPECT_EQ(heard, (std::vector<std::string>{"bad:0", "good:0"}));
  auto lines = engine::Log::TakeCaptured();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "DispatchEvent : 2");
  EXPECT_EQ(lines[1], "DispatchEvent : bad;good;");
  EXPECT_NE(lines[2].find("listener broke"), std::string::npos);
}

class CoroutineManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.RegisterScene("One", [](engine::World& w) { w.CreateObject("one"); });
    world.RegisterScene("Two", [](engine::World& w) { w.CreateObject("two"); });
    world.LoadSceneNow("One");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0 / 60);
  }
  engine::World world;
};

TEST_F(CoroutineManagerTest, ZeroDelayRunsAtOnceAndPositiveDelayAfterGameTime) {
  int calls = 0;
  CoroutineManager::PerformWithDelay([&] { ++calls; }, 0);
  EXPECT_EQ(calls, 1);
  // A negative delay counts as zero: the call runs before PerformWithDelay returns.
  CoroutineManager::PerformWithDelay([&] { ++calls; }, -3);
  EXPECT_EQ(calls, 2);

  CoroutineManager::PerformWithDelay([&] { ++calls; }, 0.32f);
  Frames(19);  // 0.3167 s
  EXPECT_EQ(calls, 2);
  Frames(1);  // 0.3333 s: the first frame after 0.32 s
  EXPECT_EQ(calls, 3);
  Frames(60);
  EXPECT_EQ(calls, 3);
}

TEST_F(CoroutineManagerTest, TimeoutsCanBeCleared) {
  int calls = 0;
  // A call that ran at once leaves nothing to clear, so -1 comes back instead of an id.
  EXPECT_EQ(CoroutineManager::SetTimeout([&] { ++calls; }, 0), -1);
  EXPECT_EQ(calls, 1);

  const int64_t first = CoroutineManager::SetTimeout([&] { calls += 10; }, 1);
  const int64_t second = CoroutineManager::SetTimeout([&] { calls += 100; }, 1);
  EXPECT_EQ(second, first + 1);
  CoroutineManager::ClearTimeout(first);
  CoroutineManager::ClearTimeout(first);     // clearing twice does nothing
  CoroutineManager::ClearTimeout(987654321);  // never handed out: nothing
  // 70 frames are about 1.17 s, past the 1 s delay of both timeouts. Only the second fires, so
  // calls goes from 1 to 101; the cleared one would have added 10.
  Frames(70);
  EXPECT_EQ(calls, 101);
  // A fired id stays valid until it is cleared.
  EXPECT_NE(std::find(CoroutineManager::validCoroutines.begin(), CoroutineManager::validCoroutines.end(), second),
            CoroutineManager::validCoroutines.end());
}

TEST_F(CoroutineManagerTest, PendingCallsDieWithTheSceneAndANewHostServesTheNext) {
  int calls = 0;
  CoroutineManager::PerformWithDelay([&] { ++calls; }, 1.0f);
  const int64_t id = CoroutineManager::SetTimeout([&] { ++calls; }, 1.0f);
  world.LoadScene("Two");
  // LoadScene only asks for the switch, and this frame carries it out. The old scene's
  // CoroutineManager object goes with it, and no new one exists until the next delayed call needs
  // it.
  Frames(1);
  EXPECT_EQ(world.Find("CoroutineManager"), nullptr);
  // 120 frames are 2 s, twice the delay of the pending calls, so a survivor would have run by now.
  Frames(120);
  EXPECT_EQ(calls, 0);

  const int64_t next = CoroutineManager::SetTimeout([&] { ++calls; }, 0.5f);
  EXPECT_GT(next, id);  // ids keep growing across scenes
  EXPECT_NE(world.Find("CoroutineManager"), nullptr);
  Frames(40);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace fw

// The widgets' listener lists: what a listener may do to the list while the event runs, and what a
// failing one does to the others.
#include "engine/ui/ui_listeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

using Listeners = std::vector<std::function<void()>>;
using Calls = std::vector<std::string>;

class ListenersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::TakeCaptured();
    owner = &world.CreateObject("Harvest").AddComponent<UIButton>();
  }
  void TearDown() override { Log::TakeCaptured(); }
  World world;
  UIButton* owner = nullptr;
  Calls calls;
};

TEST_F(ListenersTest, TheListAsTheEventStartsRunsOnceInOrderWhateverTheListenersDoToIt) {
  Listeners list;
  bool added = false;
  // A removes itself, B removes C (still to come), D adds E; C, already on the list, still runs
  // this time, E only from the next event on.
  list.push_back([&] {
    calls.push_back("A");
    list.erase(list.begin());
  });
  list.push_back([&] {
    calls.push_back("B");
    list.erase(list.begin() + 1);
  });
  list.push_back([&] { calls.push_back("C"); });
  list.push_back([&] {
    calls.push_back("D");
    if (!added) list.push_back([&] { calls.push_back("E"); });
    added = true;
  });

  NotifyListeners(list, *owner, "onClick");
  EXPECT_EQ(calls, (Calls{"A", "B", "C", "D"}));
  ASSERT_EQ(list.size(), 3u);  // B, D, E

  // Now B removes D, the second on the list: D still runs, E is next.
  calls.clear();
  NotifyListeners(list, *owner, "onClick");
  EXPECT_EQ(calls, (Calls{"B", "D", "E"}));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(Log::TakeCaptured().empty());
}

TEST_F(ListenersTest, AListenerThatClearsTheWholeListLetsTheRestRunThisTime) {
  Listeners list;
  list.push_back([&] {
    calls.push_back("first");
    list.clear();
  });
  list.push_back([&] { calls.push_back("second"); });
  NotifyListeners(list, *owner, "onFinished");
  EXPECT_EQ(calls, (Calls{"first", "second"}));
  EXPECT_TRUE(list.empty());
  calls.clear();
  NotifyListeners(list, *owner, "onFinished");
  EXPECT_TRUE(calls.empty());
}

TEST_F(ListenersTest, AFailingListenerIsLoggedAndTheOthersStillRun) {
  Listeners list;
  list.push_back([&] { throw std::runtime_error("no basket"); });
  list.push_back(nullptr);  // an empty function is skipped
  list.push_back([&] { calls.push_back("after"); });
  NotifyListeners(list, *owner, "onChange");
  EXPECT_EQ(calls, (Calls{"after"}));
  const auto lines = Log::TakeCaptured();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "onChange of " + owner->DebugName() + " failed: no basket");
  EXPECT_NE(lines[0].find("Harvest"), std::string::npos);
}

// Through the widgets themselves: a button whose listener swaps the list for another, and a panel
// whose clip-move listeners get the panel.
TEST_F(ListenersTest, WidgetsNotifyThroughTheSameRules) {
  world.FlushAwake();
  owner->onClick.push_back([&] {
    calls.push_back(UIButton::current == owner ? "click while current" : "click");
    owner->onClick.clear();
    owner->onClick.push_back([&] { calls.push_back("replacement"); });
  });
  owner->onClick.push_back([&] { calls.push_back("second"); });
  owner->Click();
  EXPECT_EQ(calls, (Calls{"click while current", "second"}));
  EXPECT_EQ(UIButton::current, nullptr);
  calls.clear();
  owner->Click();
  EXPECT_EQ(calls, (Calls{"replacement"}));

  auto& panel = world.CreateObject("Scroll").AddComponent<UIPanel>();
  std::vector<const UIPanel*> seen;
  panel.onClipMove.push_back([&](UIPanel& p) {
    seen.push_back(&p);
    panel.onClipMove.erase(panel.onClipMove.begin());
  });
  panel.onClipMove.push_back([&](UIPanel& p) { seen.push_back(&p); });
  panel.NotifyClipMoved();
  panel.NotifyClipMoved();
  EXPECT_EQ(seen, (std::vector<const UIPanel*>{&panel, &panel, &panel}));
}

}  // namespace
}  // namespace fw::engine

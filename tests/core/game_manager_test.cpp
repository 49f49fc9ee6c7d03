/*
 * Tests how GameManager stacks, locks and drops popups, tracks the current scene, times the
 * Christmas event and loads the design tables. The fixture registers small popup templates and one
 * scene object, so that ShowPopup has something to build and a parent to put it under. Popups
 * slide out before they are destroyed, so the tests step frames between closing one and checking
 * the list.
 */
#include "core/game_manager.h"

#include <gtest/gtest.h>

#include "core/popup_base.h"
#include "core/scene_base.h"
#include "engine/preferences.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;
using engine::UIPanel;

// Each wanted depth is the larger of two numbers: 4001 + 100 * count, and maxDepth brought down to
// its step of the 4001, 4101, ... grid plus 100. For count 2 and maxDepth 4250 these are 4201 and
// 4250 - 49 + 100 = 4301, so 4301 wins.
TEST(PopupDepthTest, StacksEachPopupAboveTheOpenOnes) {
  struct Case {
    int count, maxDepth, want;
  };
  const Case cases[] = {
      {1, 0, 4101},     // the first popup
      {2, 4101, 4201},  // a second one
      {2, 4201, 4301},  // the first closed while one at 4201 stays open
      {3, 4206, 4301},  // no clash: the count decides
      {2, 4250, 4301},  // a depth off the grid is rounded to its hundred first
      {1, 5000, 5001},  // 5000 - (999 % 100) + 100
  };
  for (const auto& c : cases) EXPECT_EQ(PopupDepth(c.count, c.maxDepth), c.want) << c.count << "," << c.maxDepth;
}

// Adds nothing to Scene_Base, whose own start-up is enough to make it the manager's current scene.
class SceneCtl : public Scene_Base {};

class GameManagerTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto& res = engine::Resources::Get();
    res.RegisterTemplate("Popups/Plain", [](GameObject& parent) -> GameObject& {
      GameObject& root = parent.AddChild("Plain");
      root.AddComponent<UIPanel>();
      root.AddComponent<Popup_Base>();
      return root;
    });
    res.RegisterTemplate("Popups/Nested", [](GameObject& parent) -> GameObject& {
      GameObject& root = parent.AddChild("Nested");
      root.AddComponent<UIPanel>();
      root.AddComponent<Popup_Base>();
      // The inner panel's depth is relative to the popup: shown at 4201, the popup lifts this
      // panel to 4201 + 5 = 4206.
      root.AddChild("list").AddComponent<UIPanel>().depth = 5;
      return root;
    });
    res.RegisterTemplate("Popups/Popup_Loading2D", [](GameObject& parent) -> GameObject& {
      GameObject& root = parent.AddChild("Popup_Loading2D");
      root.AddComponent<UIPanel>();
      root.AddComponent<Popup_Base>();
      return root;
    });
    GameObject& sceneObj = world->CreateObject("Scene");
    sceneObj.AddComponent<UIPanel>();
    sceneObj.AddComponent<SceneCtl>();
    // Runs the pending Awake calls, after which gm().scene is set; the tests expect it from their
    // first line.
    world->FlushAwake();
  }
  static int Depth(Popup_Base* p) { return p->gameObject().GetComponent<UIPanel>()->depth; }
};

TEST_F(GameManagerTest, PopupsStackByDepthAndLeaveTheListWhenDestroyed) {
  ASSERT_TRUE(gm().scene);
  Popup_Base* first = gm().ShowPopup("Plain");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Depth(first), 4101);
  // Compares the addresses of the two names, not their text, so it holds only if the parent is the
  // scene's very object.
  EXPECT_EQ(&first->gameObject().parent()->name, &gm().scene->gameObject().name);

  Popup_Base* second = gm().ShowPopup("Nested");
  EXPECT_EQ(Depth(second), 4201);
  EXPECT_EQ(second->gameObject().FindChild("list")->GetComponent<UIPanel>()->depth, 4206);
  EXPECT_EQ(second->gameObject().GetComponent<UIPanel>()->renderQueue, UIPanel::RenderQueue::StartAt);
  EXPECT_EQ(second->gameObject().GetComponent<UIPanel>()->startingRenderQueue, 4201);

  // Closing the first: it slides out for 0.5 s, then is destroyed and leaves the list.
  first->OnOK();
  Frames(20);
  EXPECT_EQ(gm().alerts.size(), 2u);
  Frames(20);
  EXPECT_EQ(gm().alerts.size(), 1u);
  Popup_Base* third = gm().ShowPopup("Plain");
  // Two popups are open again, and the count alone would give 4201, which the second still holds.
  // The highest open depth pushes the new one to 4301.
  EXPECT_EQ(Depth(third), 4301);
  EXPECT_TRUE(gm().HasPopup());

  EXPECT_EQ(gm().ShowPopup("NoSuchPopup"), nullptr);
  EXPECT_TRUE(LogContains("NoSuchPopup"));
}

TEST_F(GameManagerTest, APopupOpensAtAPageThroughItsRegisteredOpener) {
  // Without an opener the popup opens at its first page, with a log line naming the page.
  Popup_Base* plain = ShowPopupAtPage("Plain", "Second");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->gameObject().name, "Plain");
  EXPECT_TRUE(LogContains("Second"));

  std::vector<std::string> asked;
  // The opener must show the popup itself, and what it returns is what ShowPopupAtPage hands back.
  RegisterPopupPages("Nested", [&asked](const std::string& page) {
    asked.push_back(page);
    return GameManager::Get().ShowPopup("Nested");
  });
  Popup_Base* nested = ShowPopupAtPage("Nested", "Leaf");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->gameObject().name, "Nested");
  EXPECT_EQ(asked, std::vector<std::string>{"Leaf"});
  EXPECT_EQ(gm().alerts.size(), 2u);
  // Replaces the opener, whose lambda refers to the local list and must not be called once this
  // test has returned.
  RegisterPopupPages("Nested", nullptr);
}

TEST_F(GameManagerTest, PopupResultsReachTheCallbackOnce) {
  std::vector<int> results;
  Popup_Base* p = gm().ShowPopup("Plain");
  p->Insert_callback([&](int r) { results.push_back(r); });
  p->OnCancel();
  EXPECT_EQ(results, std::vector<int>{0});
  EXPECT_TRUE(p->hiding());
}

TEST_F(GameManagerTest, LockScreenKeepsOneLockAndUnlockWithoutOneDoesNothing) {
  gm().UnlockScreen();
  EXPECT_FALSE(gm().HasPopup());
  gm().LockScreen();
  Popup_Base* firstLock = gm().loadingPopup.get();
  gm().LockScreen();
  // Locking again shows a new lock and hides the old one. The old object is still sliding out
  // here, so the pointers can be compared and used; after the 40 frames below the first must not
  // be touched.
  EXPECT_NE(gm().loadingPopup.get(), firstLock);
  EXPECT_TRUE(firstLock->hiding());
  Frames(40);  // the first lock has slid out
  ASSERT_EQ(gm().alerts.size(), 1u);
  EXPECT_EQ(gm().alerts[0].get(), gm().loadingPopup.get());
  gm().UnlockScreen();
  // The reference is cleared at once, while the popup stays in the list until it has slid out.
  EXPECT_FALSE(gm().loadingPopup);
  Frames(40);
  EXPECT_FALSE(gm().HasPopup());
}

TEST_F(GameManagerTest, SceneLeftOnlyClearsTheCurrentScene) {
  Scene_Base* current = gm().scene.get();
  ASSERT_NE(current, nullptr);
  SceneCtl other;  // never registered as current
  gm().HandleSceneLeft(&other);
  EXPECT_EQ(gm().scene.get(), current);
  // Once the frame has carried out the destruction, the current scene's reference reads as empty.
  current->gameObject().Destroy();
  Frames(1);
  EXPECT_FALSE(gm().scene);
}

TEST_F(GameManagerTest, ChristmasEventRunsUntilTheEndOfItsLastDay) {
  struct Case {
    const char* value;
    const char* now;
    bool want;
  };
  // The date needs exactly three numeric parts, or the event is off. The last second of the day is
  // already outside: 23:59:58 is on, 23:59:59 is off.
  const Case cases[] = {
      {"", "2026-12-20T10:00:00", false},
      {"2026.12", "2026-12-20T10:00:00", false},
      {"2026.12.25.1", "2026-12-20T10:00:00", false},
      {"x.12.25", "2026-12-20T10:00:00", false},
      {"2026.12.25", "2026-12-25T23:59:58", true},
      {"2026.12.25", "2026-12-26T00:00:00", false},
      {"2026.12.25", "2026-12-25T23:59:59", false},
  };
  for (const auto& c : cases) {
    gm().christmasEvent = c.value;
    clock->SetLocalTicks(*engine::ParseIsoDateTime(c.now));
    EXPECT_EQ(gm().isEnableChristmasEvent(), c.want) << c.value << " at " << c.now;
  }
}

TEST_F(GameManagerTest, DesignTablesLoadInFileOrder) {
  ASSERT_EQ(gm().puffInfo.size(), 4u);
  EXPECT_EQ(gm().puffInfo[1].ID, "p2");
  EXPECT_EQ(gm().puffInfo[1].IN_COIN, 25);
  EXPECT_FLOAT_EQ(gm().puffInfo[1].IN_TIME, 10.f);
  EXPECT_EQ(gm().shopInfo.size(), 8u);
  EXPECT_FLOAT_EQ(*gm().ShopValue("BASKETCAP", 2), 12.9f);
  // The table has no level 3 for this key, so the lookup gives an empty result; callers must check
  // before dereferencing as the line above does.
  EXPECT_FALSE(gm().ShopValue("BASKETCAP", 3));
  ASSERT_EQ(gm().adventureLevel.size(), 1u);
  EXPECT_EQ(gm().adventureLevel[0].LEVELUP_DISTANCE, 100);
  EXPECT_EQ(gm().myEventData.openCount, 0);
  EXPECT_EQ(gm().myEventData.lastOpenEventBoxTime, "636188256000000000");
}

TEST_F(GameManagerTest, BadTableRowsAreLoggedAndSkipped) {
  // The tables are read when the manager is first used after a reset, so the reset and the new
  // text must come before the gm() call below. The log is emptied in between to catch just that
  // load.
  GameManager::Reset();
  engine::Resources::Get().SetText("puff_info",
                                   "INDEX,ID,NAME,DESC,IN_TIME,IN_COIN,OUT_TIME,OUT_COIN,HP,RECOVER_TIME\n"
                                   "1,p1,N,D,5,10,300,0,100,30\n"
                                   "two,p2,N,D,5,10,300,0,100,30\n"
                                   "3,p3,N,D,5,10\n"
                                   "4,p4,N,D,5,99999999999999999999,300,0,100,30\n"
                                   "5,p5,N,D,5,10,300,0,100,30\n");
  engine::Log::TakeCaptured();
  // Of five rows, three are dropped: an INDEX that is no number, a row with missing columns, and
  // an IN_COIN too large for 64 bits. The good ones close up, so INDEX 5 sits at position 1.
  ASSERT_EQ(gm().puffInfo.size(), 2u);
  EXPECT_EQ(gm().puffInfo[0].INDEX, 1);
  EXPECT_EQ(gm().puffInfo[1].INDEX, 5);
  auto lines = engine::Log::TakeCaptured();
  int errors = 0;
  for (auto& l : lines) errors += l.find("puff_info: row") != std::string::npos;
  EXPECT_EQ(errors, 3);
}

}  // namespace
}  // namespace fw

// Scroll views, springs and scroll bars.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_spring_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

// A vertical list at (270, 480): a 200 x 300 view over ten items 100 high, the first one's top at
// y = 50 in the list's space (content from -950 to 50).
class ScrollTest : public ::testing::Test {
 protected:
  // Each part is configured before FlushAwake wakes the objects, and one frame then settles the
  // panel before a test starts. The world is installed in Input so that the pointer events queued
  // by Drag and Release reach these colliders.
  void SetUp() override {
    Input::Get().Install(world);
    list = &world.CreateObject("list");
    list->localPosition = {270, 480, 0};
    panel = &list->AddComponent<UIPanel>();
    panel->clipping = true;
    panel->baseClipRegion = {0, 0, 200, 300};
    view = &list->AddComponent<UIScrollView>();
    view->movement = UIScrollView::Movement::Vertical;
    for (int i = 0; i < 10; ++i) {
      GameObject& item = list->AddChild("item" + std::to_string(i));
      item.localPosition = {0, -static_cast<float>(i) * 100, 0};
      auto& s = item.AddComponent<UISprite>();
      s.width = 200;
      s.height = 100;
      item.AddComponent<UIBoxCollider>();
      // This holds the centre first, then the size, so the view starts from -150 to 150 in the
      // list's space, 100 units above the content's top at 50.
      item.AddComponent<UIDragScrollView>();
    }
    panel->onClipMove.push_back([this](UIPanel&) { ++clipMoves; });
    world.FlushAwake();
    Frames(1);
  }
  // Input is a shared instance, so it is reset here, before the fixture's world is destroyed.
  void TearDown() override { Input::Get().Reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0 / 60);
  }
  // The view's top and bottom in the list's space.
  float ViewTop() const { return panel->finalClipRegion().y + 150; }
  float ViewBottom() const { return panel->finalClipRegion().y - 150; }
  // Leaves the pointer down, so a test that needs the drag to end must call Release. Each step
  // gets its own frame, which makes the step count set the speed: 120 units in 3 steps is 40 units
  // a frame. The last step has t = 1 and lands on the target.
  void Drag(Vec2 from, Vec2 to, int steps) {
    Input::Get().QueuePointerDown(from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Input::Get().QueuePointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      Frames(1);
    }
  }
  void Release(Vec2 at) {
    Input::Get().QueuePointerUp(at);
    Frames(1);
  }

  World world;
  GameObject* list = nullptr;
  UIPanel* panel = nullptr;
  UIScrollView* view = nullptr;
  int clipMoves = 0;
};

// The view's top has to go from 150 to 50 in the list's space. The clip therefore moves down by
// 100 while the list moves up by 100, from 480 to 580, and the two cancel out on screen.
TEST_F(ScrollTest, ResetShowsTheTopWithoutMovingTheClipOnScreen) {
  const UIRectF before = panel->WorldClipRect();
  view->ResetPosition();
  EXPECT_FLOAT_EQ(ViewTop(), 50);
  EXPECT_FLOAT_EQ(list->localPosition.y, 580);
  const UIRectF after = panel->WorldClipRect();
  EXPECT_FLOAT_EQ(after.y0, before.y0);
  EXPECT_FLOAT_EQ(after.y1, before.y1);
  EXPECT_GT(clipMoves, 0);
}

TEST_F(ScrollTest, DragAmountPlacesTheView) {
  view->SetDragAmount(0, 1, false);
  EXPECT_FLOAT_EQ(ViewBottom(), -950);
  // The content is 1000 high and the view 300, which leaves 700 of travel; half of it puts the top
  // 350 below the content's top.
  view->SetDragAmount(0, 0.5f, false);
  EXPECT_FLOAT_EQ(ViewTop(), 50 - 350);
  EXPECT_FLOAT_EQ(list->localPosition.x, 270);  // a vertical view never moves sideways
}

TEST_F(ScrollTest, DragMovesTheContentAndTheClipTheOtherWay) {
  view->ResetPosition();
  const float y0 = list->localPosition.y;
  const UIRectF clip = panel->WorldClipRect();
  // Starting from the top, an upward drag goes further into the content, so no edge holds it back
  // and the list follows the pointer one to one.
  Drag({270, 480}, {300, 540}, 6);  // up by 60 (sideways movement is ignored)
  EXPECT_TRUE(view->isDragging());
  EXPECT_FLOAT_EQ(list->localPosition.y, y0 + 60);
  EXPECT_FLOAT_EQ(list->localPosition.x, 270);
  EXPECT_FLOAT_EQ(panel->WorldClipRect().y1, clip.y1);
  Release({300, 540});
  EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollTest, APullPastTheTopSpringsBack) {
  view->ResetPosition();
  const float rest = list->localPosition.y;
  // The first step of 10 moves the list in full because the view still rests on the edge. The
  // other seven are damped, hence a pull of more than 10 but less than 80.
  Drag({270, 480}, {270, 400}, 8);  // down by 80: past the top after the first step
  const float pulled = rest - list->localPosition.y;
  EXPECT_GT(pulled, 10);
  EXPECT_LT(pulled, 80);  // held back once past the edge
  Release({270, 400});
  Frames(120);
  EXPECT_NEAR(list->localPosition.y, rest, 0.01);
  EXPECT_NEAR(ViewTop(), 50, 0.01);
  // The spring component stays on the list after it has finished and is only disabled.
  ASSERT_NE(list->GetComponent<SpringPanel>(), nullptr);
  EXPECT_FALSE(list->GetComponent<SpringPanel>()->enabled());
}

// Covers a release at speed: the glide must outlast the pointer, report its stop once and end with
// the view between -950 and 50.
TEST_F(ScrollTest, AFlickGlidesOnAndStopsInsideTheContent) {
  view->ResetPosition();
  int stopped = 0;
  view->onStoppedMoving.push_back([&] { ++stopped; });
  Drag({270, 400}, {270, 520}, 3);  // fast: 40 units a frame
  const float atRelease = list->localPosition.y;
  Release({270, 520});
  Frames(2);
  EXPECT_GT(list->localPosition.y, atRelease);  // still moving after the release
  Frames(300);
  EXPECT_EQ(stopped, 1);
  EXPECT_GE(ViewBottom(), -950 - 0.01);
  EXPECT_LE(ViewTop(), 50 + 0.01);
}

TEST_F(ScrollTest, ContentThatFitsCanBeMadeUndraggable) {
  // Three items of 100 remain, exactly the view's height of 300, so this also checks that an equal
  // size counts as fitting.
  for (int i = 3; i < 10; ++i) list->FindChild("item" + std::to_string(i))->SetActive(false);
  view->disableDragIfFits = true;
  view->ResetPosition();
  const float y = list->localPosition.y;
  Drag({270, 480}, {270, 560}, 4);
  EXPECT_FLOAT_EQ(list->localPosition.y, y);
  EXPECT_FALSE(view->shouldMove());
}

TEST_F(ScrollTest, ConstrainOffsetCoversTheViewWithLargeContent) {
  view->ResetPosition();
  EXPECT_FLOAT_EQ(view->ConstrainOffset().y, 0);
  // The clip moves up by as much as the list moves down, so the view's top is at 90 while the
  // content's stays at 50. The offset of +40 is the list movement that closes this gap.
  view->MoveRelative({0, -40});  // content pulled down: its top is 40 below the view's top
  EXPECT_FLOAT_EQ(view->ConstrainOffset().y, 40);
  // Returns true because a correction was needed, and applies it at once: the next line checks the
  // position without running a frame.
  EXPECT_TRUE(view->RestrictWithinBounds(true));
  EXPECT_FLOAT_EQ(ViewTop(), 50);
}

class ScrollBarTest : public ScrollTest {
 protected:
  // The base SetUp must come first because it creates the view that the bar is attached to. The
  // bar's objects then need their own FlushAwake, and the final reset starts each test at the top,
  // where the bar reads 0.
  void SetUp() override {
    ScrollTest::SetUp();
    GameObject& barObj = world.CreateObject("bar");
    barObj.localPosition = {400, 480, 0};
    auto& bg = barObj.AddComponent<UISprite>();
    bg.width = 20;
    bg.height = 300;
    GameObject& thumbObj = barObj.AddChild("thumb");
    auto& thumb = thumbObj.AddComponent<UISprite>();
    bar = &barObj.AddComponent<UIScrollBar>();
    bar->fillDirection = UIScrollBar::FillDirection::TopToBottom;
    bar->backgroundWidget = bg.ref<UIWidget>();
    bar->foregroundWidget = thumb.ref<UIWidget>();
    view->verticalScrollBar = bar->ref<UIScrollBar>();
    world.FlushAwake();
    Frames(1);
    view->ResetPosition();
  }
  UIScrollBar* bar = nullptr;
};

TEST_F(ScrollBarTest, TheBarShowsThePlaceAndTheVisiblePart) {
  EXPECT_NEAR(bar->value, 0, 1e-5);
  // 300 visible units out of 1000.
  EXPECT_NEAR(bar->barSize, 0.3f, 1e-5);
  view->SetDragAmount(0, 1, true);
  EXPECT_NEAR(bar->value, 1, 1e-5);
  view->SetDragAmount(0, 0.5f, true);
  EXPECT_NEAR(bar->value, 0.5f, 1e-4);
  // The thumb: 30% of the bar, in its middle.
  GameObject& thumb = bar->foregroundWidget->gameObject();
  // 0.3 of the background's height of 300.
  EXPECT_NEAR(bar->foregroundWidget->height, 90, 1e-3);
  EXPECT_NEAR(thumb.localPosition.y, 0, 1e-3);
}

TEST_F(ScrollBarTest, MovingTheBarScrollsTheView) {
  bar->SetValue(1);
  EXPECT_NEAR(ViewBottom(), -950, 1e-3);
  bar->SetValue(0);
  EXPECT_NEAR(ViewTop(), 50, 1e-3);
  // Dragging on the bar: 210 free units of travel for the whole range.
  Input::Get().QueuePointerDown({400, 480});
  Frames(1);
  // The thumb at value 0 spans 630 to 540, so the press at 480 landed below it. The value follows
  // the distance travelled since the press, 105 / 210 = 0.5; the pointer's place alone would put
  // it at the end of the bar.
  Input::Get().QueuePointerMove({400, 480 - 105});
  Frames(1);
  EXPECT_NEAR(bar->value, 0.5f, 1e-3);
  EXPECT_NEAR(ViewTop(), 50 - 350, 0.5);
  Input::Get().QueuePointerUp({400, 375});
  Frames(1);
}

// UpdateScrollbar is static and needs no scroll view. In each row before + view + after equals the
// content, as in 0 + 300 + 700 = 1000, so small content gives negative margins: -100 + 300 - 100 =
// 100. With large content the value is before / (before + after).
TEST(ScrollBarMath, ValueAndSizeFromTheContentAroundTheView) {
  World world;
  auto& bar = world.CreateObject("bar").AddComponent<UIScrollBar>();
  struct Row {
    float before, after, content, view;
    bool inverted;
    float value, size;
  } rows[] = {
      {0, 700, 1000, 300, false, 0, 0.3f},     // at the start
      {700, 0, 1000, 300, false, 1, 0.3f},     // at the end
      {350, 350, 1000, 300, true, 0.5f, 0.3f},
      {0, 700, 1000, 300, true, 1, 0.3f},      // inverted: the start reads 1
      {-100, -100, 100, 300, false, 0.5f, 1 - 0.02f},  // content smaller than the view
  };
  for (const Row& r : rows) {
    UIScrollView::UpdateScrollbar(bar, r.before, r.after, r.content, r.view, r.inverted);
    EXPECT_NEAR(bar.value, r.value, 1e-5) << r.before << " " << r.after;
    EXPECT_NEAR(bar.barSize, r.size, 1e-5) << r.before << " " << r.after;
  }
}

// The spring works on a panel without a scroll view and shifts the clip against the movement, so
// the visible area stays put on screen.
TEST(SpringPanel, ClosesInOnTheTargetAndReports) {
  World world;
  GameObject& obj = world.CreateObject("p");
  auto& panel = obj.AddComponent<UIPanel>();
  int done = 0;
  auto& sp = SpringPanel::Begin(obj, {0, 100, 0}, 8);
  sp.onFinished.push_back([&] { ++done; });
  world.Frame(1.0 / 60);
  EXPECT_GT(obj.localPosition.y, 0);
  EXPECT_LT(obj.localPosition.y, 100);
  EXPECT_FLOAT_EQ(panel.clipOffset.y, -obj.localPosition.y);
  for (int i = 0; i < 300; ++i) world.Frame(1.0 / 60);
  // An exact comparison: the spring ends on the target itself instead of stopping somewhere near
  // it.
  EXPECT_EQ(obj.localPosition.y, 100);
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace fw::engine

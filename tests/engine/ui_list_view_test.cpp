// The recycling list view: its ring of item views over a clipped scroll panel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_spring_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

struct Shape {
  Vec2 view;  // the clip region's size
  Vec2 item;  // the template's touch area
  UIScrollView::Movement movement = UIScrollView::Movement::Vertical;
};

// A list at (270, 480) whose clip region is centred on the list's origin; items are sprites with a
// touch area that pass drags to the scroll view. `count` is the owner's item count.
class ListViewTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so Input is reset while the world it
  // was installed on still exists.
  void TearDown() override { Input::Get().Reset(); }

  // Builds a fresh world and list on each call, so one test can run several shapes. The item count
  // and both callbacks are in place before Init and the first frame, after which the tests look at
  // the ring.
  void Build(Shape shape, int items) {
    count = items;
    filled.clear();
    Input::Get().Reset();
    // Emptied first, because the assignment below would otherwise construct the new World while
    // the old one was still alive.
    w.reset();
    w = std::make_unique<World>();
    World& world = *w;
    Input::Get().Install(world);
    list = &world.CreateObject("list");
    list->localPosition = {270, 480, 0};
    panel = &list->AddComponent<UIPanel>();
    panel->clipping = true;
    panel->baseClipRegion = {0, 0, shape.view.x, shape.view.y};
    view = &list->AddComponent<UIScrollView>();
    view->movement = shape.movement;
    const Vec2 item = shape.item;
    // Makes the template and is also handed to the list as its item builder. It captures item by
    // value because the list keeps it after Build returns.
    auto build = [item](GameObject& parent) -> GameObject& {
      GameObject& v = parent.AddChild("item");
      auto& s = v.AddComponent<UISprite>();
      s.width = item.x;
      s.height = item.y;
      v.AddComponent<UIBoxCollider>().size = item;
      v.AddComponent<UIDragScrollView>();
      return v;
    };
    tmpl = &build(*list);
    lv = &list->AddComponent<CUIListView>();
    lv->m_scItemList = list->ref();
    lv->m_pfItem = tmpl->ref();
    lv->m_pfItemBuild = build;
    // Both callbacks capture the fixture, so a test can change count later and have Refresh see
    // it. filled keeps the name a view had at the moment of the call.
    lv->OnGetItemCount = [this] { return count; };
    lv->OnUpdateItem = [this](int index, GameObject& v) { filled.emplace_back(index, v.name); };
    world.FlushAwake();
    lv->Init();
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w->Frame(1.0 / 60);
  }
  // A drag of `delta` in one go (the wheel's way), then time for the spring.
  void ScrollBy(Vec2 delta) {
    // 240 frames at 1/60 s are four seconds; by then a list dragged past either end is expected to
    // be back at its limit.
    view->Scroll(delta);
    Frames(240);
  }
  std::vector<int> Indexes() const {
    std::vector<int> out;
    for (const CListViewItem& item : lv->GetList()) out.push_back(item.m_Index);
    return out;
  }
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (const CListViewItem& item : lv->GetList())
      if (item.m_GameObject->activeSelf()) out.push_back(item.m_Index);
    return out;
  }
  // The ring holds consecutive indexes from front to back, every view is named by its index and
  // shown exactly when the index is below the count, and every item that overlaps the clip region
  // is in the ring, shown, at its grid place.
  void ExpectRingHolds(const std::string& when) {
    SCOPED_TRACE(when);
    const auto& ring = lv->GetList();
    ASSERT_EQ(static_cast<int>(ring.size()), lv->m_MaxItemCount);
    int expected = ring.front().m_Index;
    EXPECT_GE(expected, 0);
    for (const CListViewItem& item : ring) {
      EXPECT_EQ(item.m_Index, expected++);
      EXPECT_EQ(item.m_GameObject->name, std::to_string(item.m_Index));
      EXPECT_EQ(item.m_GameObject->activeSelf(), item.m_Index < count) << "index " << item.m_Index;
    }
    const auto clip = panel->finalClipRegion();
    const bool across = lv->m_bHorizontal;
    // A line is a row when the list scrolls vertically and a column when it scrolls horizontally,
    // so the items per line are the column count or the row count.
    const int perLine = across ? lv->m_rowCount : lv->m_columnCount;
    const float step = across ? lv->m_TotalItemSize.x : lv->m_TotalItemSize.y;
    // The region is held as centre and size. Half a unit is trimmed off each end so that an item
    // which merely touches the edge does not count as in view: at rest in the 600 high view lo is
    // -299.5, and item 6, whose top is at -300, is skipped.
    const float lo = (across ? clip.x - clip.z / 2 : clip.y - clip.w / 2) + 0.5f;
    const float hi = (across ? clip.x + clip.z / 2 : clip.y + clip.w / 2) - 0.5f;
    for (int i = 0; i < count; ++i) {
      const int line = i / perLine;
      const float centre = across ? lv->m_InitPosition.x + static_cast<float>(line) * step
                                  : lv->m_InitPosition.y - static_cast<float>(line) * step;
      if (centre + step / 2 <= lo || centre - step / 2 >= hi) continue;
      GameObject* v = lv->GetItem(i);
      ASSERT_NE(v, nullptr) << "item " << i << " is in view but not in the ring";
      EXPECT_TRUE(v->activeSelf()) << "item " << i;
      EXPECT_FLOAT_EQ(across ? v->localPosition.x : v->localPosition.y, centre) << "item " << i;
    }
  }

  // Owns the world; the raw pointers below point into it and are set anew by each Build.
  std::unique_ptr<World> w;
  GameObject* list = nullptr;
  GameObject* tmpl = nullptr;
  UIPanel* panel = nullptr;
  UIScrollView* view = nullptr;
  CUIListView* lv = nullptr;
  int count = 0;
  std::vector<std::pair<int, std::string>> filled;
};

TEST_F(ListViewTest, AVerticalRingHoldsTheRowsInViewAndTwoMore) {
  Build({{400, 600}, {400, 100}}, 100);
  // 600 / 100 gives six rows in view, and two spare ones make a ring of eight. Row 0 is centred
  // half an item below the region's top, at 300 - 50 = 250.
  EXPECT_EQ(lv->m_MaxItemCountInView, 6);
  EXPECT_EQ(lv->m_MaxItemCount, 8);
  EXPECT_EQ(lv->m_rowCount, 8);
  EXPECT_EQ(lv->m_columnCount, 1);
  EXPECT_FALSE(tmpl->activeSelf()) << "the template is hidden";
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Shown(), Indexes());
  EXPECT_FLOAT_EQ(lv->GetItem(0)->localPosition.y, 250);
  EXPECT_FLOAT_EQ(lv->GetItem(7)->localPosition.y, -450);
  EXPECT_FLOAT_EQ(lv->GetContentsSize(), 10000);
  EXPECT_TRUE(view->enabled()) << "a long list can be dragged";
  EXPECT_FLOAT_EQ(panel->finalClipRegion().y + 300, 300) << "the first row's top at the view's top";
  ASSERT_EQ(filled.size(), 8u);
  EXPECT_EQ(filled[3], (std::pair<int, std::string>{3, "3"})) << "filled after it was named";
}

TEST_F(ListViewTest, AnEmptyListHidesEveryViewAndCannotBeDragged) {
  Build({{400, 600}, {400, 100}}, 0);
  EXPECT_EQ(Indexes().size(), 8u);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(filled.empty());
  EXPECT_FALSE(view->enabled());
  EXPECT_FALSE(view->Scroll({0, 300}));
  lv->SetFocus(0);
  EXPECT_EQ(list->GetComponent<SpringPanel>(), nullptr) << "nothing to focus";
}

TEST_F(ListViewTest, AListShorterThanTheViewStaysPut) {
  Build({{400, 600}, {400, 100}}, 4);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(view->enabled());
  const Vec3 at = list->localPosition;
  // Five rows take 500 of the 600 units, so the grown list still has nothing to scroll. Clearing
  // filled makes the later count cover only Refresh and the frames after it.
  count = 5;
  filled.clear();
  lv->Refresh();
  Frames(30);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(filled.size(), 5u) << "every shown view is filled again";
  EXPECT_FLOAT_EQ(list->localPosition.y, at.y);
  EXPECT_EQ(list->GetComponent<SpringPanel>(), nullptr);
  EXPECT_FALSE(view->enabled());
}

TEST_F(ListViewTest, DraggingPastTheEndStopsTheRowsAndHidesAPartialRow) {
  // Two columns of 100 x 100 in a 200 x 300 view; 21 items: the last row holds one.
  Build({{200, 300}, {100, 100}}, 21);
  EXPECT_EQ(lv->m_columnCount, 2);
  EXPECT_EQ(lv->m_rowCount, 5);
  ScrollBy({0, 5000});
  // 21 items take 11 rows, and the ring's five rows end on the last of them: rows 6 to 10, that is
  // indexes 12 to 21. Index 21 equals the count, so its view stays in the ring but is hidden.
  EXPECT_EQ(Indexes(), (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
  EXPECT_FALSE(lv->GetItem(21)->activeSelf()) << "the partial row's empty place";
  const auto clip = panel->finalClipRegion();
  EXPECT_NEAR(clip.y - clip.w / 2, lv->GetItem(20)->localPosition.y - 50, 0.05) << "the last row at the bottom";
  ExpectRingHolds("at the end");
  ScrollBy({0, 5000});
  EXPECT_EQ(Indexes().front(), 12) << "no row moves past the end";
}

TEST_F(ListViewTest, TheRingStaysConsecutiveThroughLongScrolls) {
  struct Case {
    Shape shape;
    int count;
  };
  const Case cases[] = {
      {{{400, 600}, {400, 100}}, 100},
      {{{300, 500}, {100, 120}}, 47},
      {{{500, 200}, {100, 100}, UIScrollView::Movement::Horizontal}, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    Build(c.shape, c.count);
    const bool across = c.shape.movement == UIScrollView::Movement::Horizontal;
    ExpectRingHolds("after Init");
    // The mix goes both ways and overshoots both ends. In the first list the travel is 10000 - 600
    // = 9400: the first five drags add up to 9543 and pass the end, -4321 then leads back to 5079,
    // and -20000 runs far past the start.
    for (float d : {370.f, 2000.f, -950.f, 123.f, 8000.f, -4321.f, -20000.f, 650.f}) {
      // Later items come into view when the content moves left or up, hence the opposite signs.
      ScrollBy(across ? Vec2{-d, 0} : Vec2{0, d});
      ExpectRingHolds("after " + std::to_string(d));
    }
  }
}

TEST_F(ListViewTest, GetItemKnowsOnlyTheRing) {
  Build({{400, 600}, {400, 100}}, 100);
  ScrollBy({0, 1000});
  const std::vector<int> ring = Indexes();
  // A front above 0 makes the index before it a real item, so the null below means outside the
  // ring rather than outside the list.
  ASSERT_GT(ring.front(), 0);
  EXPECT_EQ(lv->GetItem(ring.front() - 1), nullptr);
  EXPECT_EQ(lv->GetItem(ring.back() + 1), nullptr);
  EXPECT_EQ(lv->GetItem(ring[2])->name, std::to_string(ring[2]));
}

TEST_F(ListViewTest, SetFocusBringsARowIntoViewAndIgnoresOnesPastTheCount) {
  Build({{400, 600}, {400, 100}}, 100);
  const Vec3 top = list->localPosition;
  lv->SetFocus(100);
  Frames(120);
  EXPECT_EQ(list->localPosition.y, top.y) << "an index past the count does nothing";
  EXPECT_EQ(list->GetComponent<SpringPanel>(), nullptr);
  lv->SetFocus(40);
  Frames(240);
  ExpectRingHolds("after the focus");
  const auto clip = panel->finalClipRegion();
  const float row40 = lv->GetItem(40)->localPosition.y;
  EXPECT_LT(clip.y - clip.w / 2, row40 - 50);
  EXPECT_GT(clip.y + clip.w / 2, row40 + 50);
  lv->SetFocus(99);
  Frames(240);
  // Row 99 ends at -9700, so the region's centre stops at -9400, the full travel.
  EXPECT_NEAR(panel->finalClipRegion().y - 300, lv->GetItem(99)->localPosition.y - 50, 0.05)
      << "as far as the content allows";
  lv->SetFocus(-1);
  Frames(240);
  EXPECT_NEAR(list->localPosition.y, top.y, 0.05) << "a negative index goes to the start";
}

TEST_F(ListViewTest, TheScrollBarFollowsTheList) {
  Build({{400, 600}, {400, 100}}, 100);
  GameObject& barObj = w->CreateObject("bar");
  auto& bar = barObj.AddComponent<UIScrollBar>();
  bar.fillDirection = UIScrollBar::FillDirection::TopToBottom;
  lv->m_Scrollbar = bar.ref<UIScrollBar>();
  ScrollBy({0, 10});
  // The value is the distance scrolled over the travel of 10000 - 600, and the size is the visible
  // share, 600 / 10000.
  EXPECT_NEAR(bar.value, 10.f / 9400, 1e-4);
  EXPECT_NEAR(bar.barSize, 0.06, 1e-4);
  ScrollBy({0, 20000});
  EXPECT_NEAR(bar.value, 1, 1e-4);
}

TEST_F(ListViewTest, TheWheelOverAnItemScrollsAsADragOfTheSameDistance) {
  Build({{400, 600}, {400, 100}}, 100);
  const float y0 = list->localPosition.y;
  Input::Get().QueueScroll({270, 480}, {0, 180});
  Frames(1);
  EXPECT_FLOAT_EQ(list->localPosition.y, y0 + 180) << "no momentum after a wheel turn";
  Frames(60);
  EXPECT_FLOAT_EQ(list->localPosition.y, y0 + 180);
  // The list stands 180 in, so this turn goes 220 past the top.
  Input::Get().QueueScroll({270, 480}, {0, -400});
  Frames(240);
  EXPECT_NEAR(list->localPosition.y, y0, 0.05) << "past the top the spring brings it back";
  // The list's region spans 70 to 470 by 180 to 780, so (100, 100) lies below it.
  Input::Get().QueueScroll({100, 100}, {0, 300});
  Frames(1);
  EXPECT_NEAR(list->localPosition.y, y0, 0.05) << "a wheel outside the list moves nothing";
}

}  // namespace
}  // namespace fw::engine

/*
 * A list of any length is shown through a limited ring of item views that are reused as the panel
 * scrolls. Init measures the template, works out the grid and fills the ring, and Reset gives the
 * views the first indexes and positions. From then on the panel's clip movement drives OnMove,
 * which carries rows or columns from one end of the ring to the other. The ring is kept in index
 * order, front to back, and the recycling methods depend on that. Refresh and SetFocus work on the
 * ring that Init has built.
 */
#include "engine/ui/ui_list_view.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_spring_panel.h"

namespace fw::engine {

namespace {

constexpr float kSpringStrength = 8;

// Rounds to the nearest integer, halves to even.
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// For 10 items in 3 columns this gives 4 rows; a divisor of zero gives 0.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// A missing callback or a negative answer counts as an empty list.
int CUIListView::Count() const { return OnGetItemCount ? std::max(0, OnGetItemCount()) : 0; }

void CUIListView::Init() {
  // 1. Empty the ring; the owner's pre-made views stay.
  for (Ref<GameObject>& view : created_)
    if (GameObject* v = view.get()) {
      v->SetActive(false);
      v->Destroy();
    }
  created_.clear();
  m_listItem.clear();

  // 2, 3.
  GameObject* list = m_scItemList.get();
  GameObject* tmpl = m_pfItem.get();
  if (!list || !tmpl) return;
  UIScrollView* view = list->GetComponent<UIScrollView>();
  UIPanel* panel = list->GetComponent<UIPanel>();
  if (!view || !panel) {
    Log::Warning("list view " + list->name + ": the scroll panel has no scroll view or no panel");
    return;
  }
  m_ScrollView = view->ref<UIScrollView>();
  m_Panel = panel->ref<UIPanel>();
  // Init may run again, and a second registration would make OnMove run twice for each move. The
  // listener holds a Ref and looks the list view up at each call instead of capturing this, so it
  // does nothing once the list view is gone.
  if (!moveListener_) {
    Ref<CUIListView> self = ref<CUIListView>();
    panel->onClipMove.push_back([self](UIPanel& p) {
      if (CUIListView* lv = self.get(); lv && lv->m_Panel.get() == &p) lv->OnMove(p);
    });
    moveListener_ = true;
  }

  // 4, 5.
  const float W = panel->baseClipRegion.z, H = panel->baseClipRegion.w;
  tmpl->SetActive(false);
  // Without a touch area on the template, m_ItemSize keeps the value it already had.
  const UIBoxCollider* area = tmpl->GetComponent<UIBoxCollider>();
  if (area) {
    const UIRectF r = area->localArea();
    m_ItemSize = {r.width(), r.height()};
  }
  m_TotalItemSize = {m_ItemSize.x + m_ItemPadding.x, m_ItemSize.y + m_ItemPadding.y, 0};
  const float tw = m_TotalItemSize.x, th = m_TotalItemSize.y;
  // Besides reporting the problem, this protects the divisions by tw and th below.
  if (tw <= 0 || th <= 0) {
    Log::Warning("list view " + list->name + ": the item template has no touch area to size the items by");
    return;
  }

  // 6, 7.
  int columns = RoundHalfEven(W / tw), rows = RoundHalfEven(H / th);
  // Taken before the spare rows or columns are added, so it counts only what fits in the view.
  m_MaxItemCountInView = rows * columns;
  m_InitPosition = {};
  switch (view->movement) {
    case UIScrollView::Movement::Horizontal:
      m_bHorizontal = true;
      columns += m_AddRowORColumn;
      m_InitPosition = {tw * 0.5f - W * 0.5f, th * static_cast<float>(rows - 1) * 0.5f, 0};
      m_InitBound = (W + m_ItemPadding.x) * -0.5f;
      break;
    case UIScrollView::Movement::Vertical:
      m_bHorizontal = false;
      rows += m_AddRowORColumn;
      // Centres the columns around zero: 3 columns of width 100 start at -100 and continue at 0
      // and 100. With H 400 and th 100 the first row's centre is at 150.
      m_InitPosition = {tw * static_cast<float>(columns - 1) * -0.5f, H * 0.5f - th * 0.5f, 0};
      // The top edge of the first item: with H 400 and a padding of 10 it is 195, which matches a
      // centre of 150 plus half of a 90 high item.
      m_InitBound = (H - m_ItemPadding.y) * 0.5f;
      break;
    // Other movements get no spare row or column, start at the origin and are handled as vertical
    // from here on.
    default: m_bHorizontal = false; break;
  }
  m_rowCount = std::max(rows, 0);
  m_columnCount = std::max(columns, 0);

  // 8.
  m_MaxItemCount = m_columnCount * m_rowCount;
  m_ExtentX2 = static_cast<float>(m_columnCount) * tw;
  m_ExtentY2 = static_cast<float>(m_rowCount) * th;
  m_ExtentX = m_ExtentX2 * 0.5f;
  // Half the ring's size is the distance from the clip centre at which a view is recycled. With 4
  // visible rows of 100 and one spare, it is 250: a row centred there has its lower edge at 200,
  // just at the top of a 400 high clip.
  m_ExtentY = m_ExtentY2 * 0.5f;

  // 9.
  for (int i = 0; i < m_MaxItemCount; ++i) {
    // The owner's views are used first; a missing or empty entry is filled by the builder.
    GameObject* v = static_cast<size_t>(i) < m_goCreatedItem.size() ? m_goCreatedItem[static_cast<size_t>(i)].get()
                                                                     : nullptr;
    if (!v) {
      if (!m_pfItemBuild) {
        Log::Warning("list view " + list->name + ": no way to build more item views; the ring has " +
                     std::to_string(i) + " of " + std::to_string(m_MaxItemCount));
        m_MaxItemCount = i;
        break;
      }
      v = &m_pfItemBuild(*list);
      created_.push_back(v->ref());
    }
    m_listItem.push_back({i, v->ref()});
  }

  // 10.
  Reset();
}

// Vertical lists fill a row before going down, horizontal ones a column before going right. Place
// 4 with 3 columns is column 1, row 1; place 5 with 2 rows is column 2, row 1. Rows further down
// have a smaller y.
Vec3 CUIListView::GridPosition(int k) const {
  int column = 0, row = 0;
  if (m_bHorizontal) {
    row = m_rowCount > 0 ? k % m_rowCount : 0;
    column = m_rowCount > 0 ? k / m_rowCount : 0;
  } else {
    column = m_columnCount > 0 ? k % m_columnCount : 0;
    row = m_columnCount > 0 ? k / m_columnCount : 0;
  }
  return {m_InitPosition.x + static_cast<float>(column) * m_TotalItemSize.x,
          m_InitPosition.y - static_cast<float>(row) * m_TotalItemSize.y, m_InitPosition.z};
}

// An index outside the list hides the view but is still stored, so the ring keeps its full rows
// and its order. The view is filled before it is activated.
void CUIListView::Assign(CListViewItem& item, int index, int count) {
  item.m_Index = index;
  GameObject* v = item.m_GameObject.get();
  if (!v) return;
  v->name = std::to_string(index);
  if (index >= 0 && index < count) {
    if (OnUpdateItem) OnUpdateItem(index, *v);
    v->SetActive(true);
  } else {
    v->SetActive(false);
  }
}

void CUIListView::Reset() {
  const int count = Count();
  int k = 0;
  for (CListViewItem& item : m_listItem) {
    Assign(item, k, count);
    if (GameObject* v = item.m_GameObject.get()) v->localPosition = GridPosition(k);
    ++k;
  }
  UIPanel* panel = m_Panel.get();
  UIScrollView* view = m_ScrollView.get();
  if (!panel || !view) return;
  const UIPanel::ClipRegion clip = panel->finalClipRegion();
  const float C = GetContentsSize();
  // Contents smaller than the clip do not need scrolling, so dragging is switched off. The padding
  // is passed as a fraction of the clip: 10 in a width of 400 gives 0.025.
  if (m_bHorizontal && clip.z > C) {
    view->ResetPosition();
    view->SetDragAmount(m_ItemPadding.x / clip.z, 0, false);
    SetDragging(false);
    return;
  }
  if (!m_bHorizontal && clip.w > C) {
    view->ResetPosition();
    view->SetDragAmount(0, m_ItemPadding.y / clip.w, false);
    SetDragging(false);
    return;
  }
  SetDragging(true);
  view->ResetPosition();
}

float CUIListView::GetContentsSize() const {
  const int count = Count();
  if (m_bHorizontal) return m_TotalItemSize.x * static_cast<float>(CeilDiv(count, m_rowCount));
  // The padding after the last row is not counted: 4 rows of 100 with a padding of 10 measure 390.
  return m_TotalItemSize.y * static_cast<float>(CeilDiv(count, m_columnCount)) - m_ItemPadding.y;
}

void CUIListView::OnMove(UIPanel& panel) {
  // The recycling methods read the front and back of the ring without checking, so an empty ring
  // must stop here.
  if (&panel != m_Panel.get() || m_listItem.empty()) return;
  const int count = Count();
  if (m_bHorizontal) RecycleHorizontal(count);
  else RecycleVertical(count);
  if (m_Scrollbar) UpdateScrollbar();
}

// Moves whole rows between the ends of the ring until neither end is too far from the clip centre.
// A moved view changes its index by the ring's length and its y by the ring's height: with 15
// views in 5 rows of 100, index 0 becomes 15 and y drops by 500. A row 251 above the centre lands
// 249 below it, inside the limit of 250, so the second loop does not bring it straight back.
void CUIListView::RecycleVertical(int count) {
  UIPanel* panel = m_Panel.get();
  UIScrollView* view = m_ScrollView.get();
  if (!panel || m_columnCount <= 0) return;
  auto y = [](const CListViewItem& item) {
    const GameObject* v = item.m_GameObject.get();
    return v ? v->localPosition.y : 0.f;
  };
  const float clipY = panel->finalClipRegion().y;
  // Rows that left the top go to the bottom.
  while (y(m_listItem.front()) - clipY > m_ExtentY) {
    bool stop = false;
    for (int c = 0; c < m_columnCount; ++c) {
      CListViewItem item = m_listItem.front();
      const int next = item.m_Index + m_MaxItemCount;
      // Only the first column decides whether the row moves. With 17 items, the row of 15, 16 and
      // 17 still moves as a whole, and Assign hides the view for 17.
      if (c == 0 && next >= count) {
        stop = true;
        break;
      }
      m_listItem.pop_front();
      if (GameObject* v = item.m_GameObject.get()) v->localPosition.y -= m_ExtentY2;
      Assign(item, next, count);
      m_listItem.push_back(item);
      // The moved view changes the extent of the contents, so the scroll view has to measure them
      // again.
      if (view) view->InvalidateBounds();
    }
    if (stop) break;
  }
  // Rows that left the bottom go back to the top.
  while (y(m_listItem.back()) - clipY < -m_ExtentY) {
    // Taking views from the back and putting them at the front, last column first, leaves the row
    // in ascending order.
    for (int c = 0; c < m_columnCount; ++c) {
      CListViewItem item = m_listItem.back();
      const int previous = item.m_Index - m_MaxItemCount;
      // Index 0 is the start of the list, so a view that would go below it ends the recycling.
      if (previous < 0 || previous >= count) return;
      m_listItem.pop_back();
      if (GameObject* v = item.m_GameObject.get()) v->localPosition.y += m_ExtentY2;
      Assign(item, previous, count);
      m_listItem.push_front(item);
      if (view) view->InvalidateBounds();
    }
  }
}

// The same scheme as RecycleVertical with the signs reversed, because x grows towards later
// columns while y falls towards later rows. One step moves m_rowCount views, a whole column.
void CUIListView::RecycleHorizontal(int count) {
  UIPanel* panel = m_Panel.get();
  UIScrollView* view = m_ScrollView.get();
  if (!panel || m_rowCount <= 0) return;
  auto x = [](const CListViewItem& item) {
    const GameObject* v = item.m_GameObject.get();
    return v ? v->localPosition.x : 0.f;
  };
  const float clipX = panel->finalClipRegion().x;
  // Columns that left the left edge go to the right.
  while (x(m_listItem.front()) - clipX < -m_ExtentX) {
    bool stop = false;
    for (int r = 0; r < m_rowCount; ++r) {
      CListViewItem item = m_listItem.front();
      const int next = item.m_Index + m_MaxItemCount;
      if (r == 0 && next >= count) {
        stop = true;
        break;
      }
      m_listItem.pop_front();
      if (GameObject* v = item.m_GameObject.get()) v->localPosition.x += m_ExtentX2;
      Assign(item, next, count);
      m_listItem.push_back(item);
      if (view) view->InvalidateBounds();
    }
    if (stop) break;
  }
  // Columns that left the right edge go back to the left.
  while (x(m_listItem.back()) - clipX > m_ExtentX) {
    for (int r = 0; r < m_rowCount; ++r) {
      CListViewItem item = m_listItem.back();
      const int previous = item.m_Index - m_MaxItemCount;
      if (previous < 0 || previous >= count) return;
      m_listItem.pop_back();
      if (GameObject* v = item.m_GameObject.get()) v->localPosition.x -= m_ExtentX2;
      Assign(item, previous, count);
      m_listItem.push_front(item);
      if (view) view->InvalidateBounds();
    }
  }
}

// Reads the data again for the views in the ring without changing their indexes or positions, so
// the scroll position is kept. If the count has changed, views are shown or hidden to match, and
// the dragging state is decided again.
void CUIListView::Refresh() {
  const int count = Count();
  for (CListViewItem& item : m_listItem) {
    GameObject* v = item.m_GameObject.get();
    if (!v) continue;
    if (item.m_Index < count) {
      if (OnUpdateItem) OnUpdateItem(item.m_Index, *v);
      v->SetActive(true);
    } else {
      v->SetActive(false);
    }
  }
  // With fewer items than fit in the view, the scroll position and the dragging state are left
  // alone.
  if (count < m_MaxItemCountInView) return;
  UIPanel* panel = m_Panel.get();
  if (!panel) return;
  const UIPanel::ClipRegion clip = panel->finalClipRegion();
  const float C = GetContentsSize();
  if (m_bHorizontal) {
    // Worked out again from the current clip, whose size may differ from the one Init used.
    m_InitBound = (clip.z + m_ItemPadding.x) * -0.5f;
    if (C < clip.z && clip.x + clip.z / 2 > C - clip.z / 2) {
      const float to = std::max(C + m_InitBound - clip.z / 2, clip.z / 2 + m_InitBound);
      SpringBy({to - clip.x, 0, 0});
    }
    SetDragging(C >= clip.z);
  } else {
    m_InitBound = (clip.w - m_ItemPadding.y) * 0.5f;
    if (C < clip.w && clip.y - clip.w / 2 < clip.w / 2 + m_InitBound - C) {
      // Both candidates are clip centres: the first puts the clip's lower edge at the end of the
      // contents, the second its upper edge at m_InitBound. For a clip of 400, a bound of 195 and
      // contents of 390 they are 5 and -5, so 5 is taken.
      const float to = std::max(clip.w / 2 + m_InitBound - C, m_InitBound - clip.w / 2);
      SpringBy({0, to - clip.y, 0});
    }
    SetDragging(C >= clip.w);
  }
}

void CUIListView::SetFocus(int index) {
  // An index past the end is ignored, which also covers an empty list for index 0.
  if (index >= Count()) return;
  UIPanel* panel = m_Panel.get();
  if (!panel) return;
  const UIPanel::ClipRegion clip = panel->finalClipRegion();
  const float C = GetContentsSize();
  if (m_bHorizontal) {
    const int column = m_rowCount > 0 ? index / m_rowCount : 0;
    const float to = std::min(std::max(m_InitBound + static_cast<float>(column) * m_TotalItemSize.x,
                                       clip.z / 2 + m_InitBound),
                              m_InitBound + C - clip.z / 2);
    SpringBy({to - clip.x, 0, 0});
  } else {
    const int row = m_columnCount > 0 ? index / m_columnCount : 0;
    // Aims the clip centre at the row's top edge, then limits it so that the clip stays within the
    // contents. With a bound of 195, a clip of 400 and contents of 990, the range is -595 to -5:
    // row 5 gives -305, row 0 is limited to -5 and row 9 to -595.
    const float to = std::min(std::max(m_InitBound - static_cast<float>(row) * m_TotalItemSize.y,
                                       clip.w / 2 + m_InitBound - C),
                              m_InitBound - clip.w / 2);
    SpringBy({0, to - clip.y, 0});
  }
}

void CUIListView::SpringBy(Vec3 delta) {
  UIPanel* panel = m_Panel.get();
  if (!panel) return;
  GameObject& obj = panel->gameObject();
  // The delta is how far the clip centre should travel over the contents, and the panel's object
  // has to move the opposite way: a delta of -300 in y raises the object by 300.
  SpringPanel::Begin(obj, obj.localPosition - delta, kSpringStrength);
}

void CUIListView::SetDragging(bool on) {
  // Dragging is switched by enabling the scroll view itself, and SetEnabled is called only when
  // the state really changes.
  if (UIScrollView* view = m_ScrollView.get(); view && view->enabled() != on) view->SetEnabled(on);
}

void CUIListView::UpdateScrollbar() {
  UIPanel* panel = m_Panel.get();
  UIScrollView* view = m_ScrollView.get();
  UIScrollBar* bar = m_Scrollbar.get();
  if (!panel || !view || !bar) return;
  const UIRectF b = view->bounds();
  if ((m_bHorizontal ? b.width() : b.height()) <= 0) return;
  const UIPanel::ClipRegion clip = panel->finalClipRegion();
  const float C = GetContentsSize();
  // Rounds the size, drops it to an even number and halves it, then takes off the soft edge: 401
  // with a softness of 4 becomes 400, then 200, then 196.
  auto half = [](float size, float softness) {
    int whole = static_cast<int>(std::lround(size));
    whole &= ~1;
    return static_cast<float>(whole / 2) - softness;
  };
  if (m_bHorizontal) {
    const float h = half(clip.z, panel->softClip ? panel->clipSoftness.x : 0);
    const float before = clip.x - h - m_InitBound, after = C + m_InitBound - (clip.x + h);
    UIScrollView::UpdateScrollbar(*bar, before, after, C, 2 * h, false);
  } else {
    const float h = half(clip.w, panel->softClip ? panel->clipSoftness.y : 0);
    // These are the lengths hidden below and above the clip. With the clip centre at -305, h 200,
    // a bound of 195 and contents of 990 they are 290 and 300, which together with the visible 400
    // make up 990.
    const float before = clip.y - h - (m_InitBound - C), after = m_InitBound - (clip.y + h);
    UIScrollView::UpdateScrollbar(*bar, before, after, C, 2 * h, true);
  }
}

// Finds only indexes the ring holds at the moment; an item scrolled out of it gives nullptr until
// its index is assigned again.
GameObject* CUIListView::GetItem(int index) const {
  for (const CListViewItem& item : m_listItem)
    if (item.m_Index == index) return item.m_GameObject.get();
  return nullptr;
}

// With the ring empty, a clip move that still arrives stops at the check in OnMove.
void CUIListView::OnDestroy() { m_listItem.clear(); }

}  // namespace fw::engine

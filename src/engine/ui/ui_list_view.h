#pragma once
// A list of any length in a clipped, draggable scroll panel, shown with a small fixed ring of item
// views: as many as fit into the view plus a margin of `m_AddRowORColumn` rows (a vertical list) or
// columns (a horizontal one). When the panel moves, views that leave one edge go to the other
// edge, take the index of the item coming into sight and are refilled by the owner.
//
// The owner sets the scroll panel (`m_scItemList`: the object with the clipping panel and the
// scroll view; item views become its children), the item template (`m_pfItem`, whose box touch
// area gives the item size) and how a copy of the template is built, then the two callbacks, and
// calls Init once. The list has no per-frame handler: it works from the panel's clip moves and
// the owner's calls. It sits as a component on the scroll panel so that tools can find it there.
//
// Grid order: a vertical list fills row by row (index i in column i mod columns, row i div
// columns), a horizontal list column by column (row i mod rows, column i div rows).
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"

namespace fw::engine {

class UIPanel;
class UIScrollBar;
class UIScrollView;

// One item view of the ring: the index it shows now; the view's name is always that index.
struct CListViewItem {
  int m_Index = 0;
  Ref<GameObject> m_GameObject;
};

class CUIListView : public Behaviour {
 public:
  Ref<GameObject> m_scItemList;
  Ref<GameObject> m_pfItem;
  // Builds one copy of the item template under `parent` (templates are builders in this engine).
  std::function<GameObject&(GameObject& parent)> m_pfItemBuild;
  // Views made in advance, used before new ones are built.
  std::vector<Ref<GameObject>> m_goCreatedItem;
  int m_AddRowORColumn = 2;
  Vec2 m_ItemPadding;
  // Shows the position; for display only (moving it does not move the list).
  Ref<UIScrollBar> m_Scrollbar;

  Ref<UIPanel> m_Panel;
  Ref<UIScrollView> m_ScrollView;
  std::list<CListViewItem> m_listItem;
  Vec2 m_ItemSize;
  Vec3 m_TotalItemSize;
  Vec3 m_InitPosition;
  float m_InitBound = 0;
  int m_rowCount = 0, m_columnCount = 0;
  int m_MaxItemCountInView = 0;
  int m_MaxItemCount = 0;
  float m_ExtentX2 = 0, m_ExtentY2 = 0, m_ExtentX = 0, m_ExtentY = 0;
  bool m_bHorizontal = false;

  // Number of items; asked again at every use.
  std::function<int()> OnGetItemCount;
  // Fills one view with the item of that index.
  std::function<void(int index, GameObject& view)> OnUpdateItem;

  FW_FIELDS(m_AddRowORColumn, m_ItemPadding, m_ItemSize, m_TotalItemSize, m_InitPosition, m_InitBound, m_rowCount,
            m_columnCount, m_MaxItemCountInView, m_MaxItemCount, m_ExtentX2, m_ExtentY2, m_ExtentX, m_ExtentY,
            m_bHorizontal)

  // Builds the ring (once, after the callbacks are set) and resets it.
  void Init();
  // Indexes 0, 1, 2 ... again, refilled, scrolled to the start: the whole list changed.
  void Reset();
  // Refills the views in place, keeping the scroll position: items were appended.
  void Refresh();
  // Scrolls (with a spring) so that the row or column of `index` comes into view as far as the
  // content allows; an index past the count does nothing, a negative one goes to the start.
  void SetFocus(int index);
  // The clipping panel's move notification: recycles views and updates the scroll bar.
  void OnMove(UIPanel& panel);
  // Length of the content along the scroll axis.
  float GetContentsSize() const;

  const std::list<CListViewItem>& GetList() const { return m_listItem; }
  // The view that shows `index` now, or nullptr.
  GameObject* GetItem(int index) const;

  void OnDestroy() override;

 private:
  int Count() const;
  Vec3 GridPosition(int k) const;
  // Gives the view its index and name, fills it and shows it when the index is below the count,
  // else hides it.
  void Assign(CListViewItem& item, int index, int count);
  void RecycleVertical(int count);
  void RecycleHorizontal(int count);
  void UpdateScrollbar();
  void SpringBy(Vec3 delta);
  void SetDragging(bool on);
  // The views this list built itself (the pre-made ones are the owner's).
  std::vector<Ref<GameObject>> created_;
  bool moveListener_ = false;
};

}  // namespace fw::engine

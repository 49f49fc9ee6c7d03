#pragma once
// A scroll view: the panel on its object clips the content (the widgets below the object), and
// drags move the content within the clip region. The view moves its own object and shifts the
// panel's clip offset the other way, so the region stays where it is on screen.
//
//   - Press(true) and Drag(delta) come from the content's touch areas through UIDragScrollView.
//     A drag moves the content along `movement`; past the edge of the content it moves only half
//     as far (MomentumAndSpring) or not at all (the other effects, with restrictWithinPanel).
//   - On release the content keeps the drag's momentum, slowing down, and springs back inside the
//     view when it has been pulled past an edge.
//   - `SetDragAmount(x, y)`: 0..1 along each axis, (0, 0) shows the content's top-left corner and
//     (1, 1) its bottom-right; `ResetPosition()` goes to the corner of `contentPivot`.
//   - Linked scroll bars show the position (value) and the visible part (bar size), and dragging a
//     bar scrolls the view.
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/input.h"
#include "engine/math_types.h"
#include "engine/ui/ui_transform.h"
#include "engine/ui/ui_widget.h"

namespace fw::engine {

class UIPanel;
class UIScrollBar;

class UIScrollView : public Behaviour, public InputReceiver {
 public:
  enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
  enum class DragEffect { None, Momentum, MomentumAndSpring };

  Movement movement = Movement::Horizontal;
  Vec2 customMovement{1, 0};
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  bool restrictWithinPanel = true;
  bool disableDragIfFits = false;
  float momentumAmount = 35;
  float springStrength = 13;
  UIWidget::Pivot contentPivot = UIWidget::Pivot::TopLeft;
  Ref<UIScrollBar> horizontalScrollBar;
  Ref<UIScrollBar> verticalScrollBar;
  std::vector<std::function<void()>> onDragStarted, onDragFinished, onStoppedMoving;

  Vec2 currentMomentum;  // units per second, while the content glides after a release
  bool isDragging() const { return dragging_; }
  bool isPressed() const { return pressed_; }

  UIPanel* panel() const;
  // The content's bounds in this object's space (the space of the clip region).
  UIRectF bounds() const;
  // Nothing is cached yet; kept for the callers that report changed content.
  void InvalidateBounds() {}
  bool canMoveHorizontally() const;
  bool canMoveVertically() const;
  // Whether the content is larger than the view along a direction it may move in.
  bool shouldMove() const;
  // How far the content has to move to lie within the view as the limits want it: content smaller
  // than the view stays inside it, larger content covers the view.
  Vec2 ConstrainOffset() const;
  // Moves the content back within the limits, at once or with a spring; true when it had to move.
  bool RestrictWithinBounds(bool instant);
  void DisableSpring();

  void MoveRelative(Vec2 delta);
  void SetDragAmount(float x, float y, bool updateScrollbars);
  void ResetPosition();
  void UpdateScrollbars(bool recalculateBounds = true);
  // The value and bar size of a bar for content that reaches `contentMin` units past the view's
  // start and `contentMax` past its end, of `contentSize` units, in a view of `viewSize` units.
  static void UpdateScrollbar(UIScrollBar& bar, float contentMin, float contentMax, float contentSize, float viewSize,
                              bool inverted);

  void Press(bool pressed);
  void Drag(Vec2 worldDelta);
  // One move of the content by `worldDelta`, as a press, a drag of that distance and a release
  // within one frame: no momentum, and past an edge the usual spring brings it back. Refused
  // (false) while the view is held by a pointer, disabled, or has nothing to scroll.
  bool Scroll(Vec2 worldDelta);
  // The mouse wheel over the view: Scroll.
  bool OnScroll(Vec2 delta) override { return Scroll(delta); }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void OnScrollBar();
  void LinkBars();
  Vec2 AxisFilter(Vec2 v) const;
  bool pressed_ = false;
  bool dragging_ = false;
  bool gliding_ = false;
  bool updatingBars_ = false;
  Ref<UIScrollBar> linkedH_, linkedV_;
  Vec2 frameMove_;  // dragged in this frame
};

// Put on the content (items, a background) with a touch area: passes presses and drags on to the
// scroll view above it.
class UIDragScrollView : public Behaviour, public InputReceiver {
 public:
  Ref<UIScrollView> scrollView;  // empty: the nearest one above
  void Awake() override;
  void OnPress(bool down) override;
  void OnDrag(Vec2 delta) override;
  // The mouse wheel over the content scrolls its view.
  bool OnScroll(Vec2 delta) override;
  void OnDisable() override;

 private:
  UIScrollView* Find();
  bool pressed_ = false;
};

}  // namespace fw::engine

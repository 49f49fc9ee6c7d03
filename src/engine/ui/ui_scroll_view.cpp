/*
 * Moves clipped content by pointer, wheel, scroll bar, momentum or spring. UIDragScrollView
 * forwards touches to Press and Drag; Drag filters the distance by axis and passes it to
 * MoveRelative, which shifts the object and its clip offset in opposite directions. While the view
 * is held, LateUpdate turns dragged distance into momentum, and after the release it glides on
 * that momentum. ConstrainOffset measures the widgets afresh and tells how far the content is out
 * of place. View and bars update each other, so updatingBars_ blocks the echo in both directions.
 * Drag does nothing until Press(true) has been accepted.
 */
#include "engine/ui/ui_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_listeners.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_bar.h"
#include "engine/ui/ui_spring_panel.h"
#include "engine/world.h"

namespace fw::engine {

namespace {

float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// How far [cmin, cmax] has to move to satisfy the view [vmin, vmax].
float AxisConstraint(float cmin, float cmax, float vmin, float vmax) {
  // Content that fits is pushed inside: [-10, 40] in the view [0, 100] gives 10. Larger content
  // must leave no gap: [20, 220] in the same view gives -20, which brings its start back to the
  // view's start.
  if (cmax - cmin <= vmax - vmin) {
    if (cmin < vmin) return vmin - cmin;
    if (cmax > vmax) return vmax - cmax;
  } else {
    if (cmin > vmin) return vmin - cmin;
    if (cmax < vmax) return vmax - cmax;
  }
  return 0;
}

}  // namespace

UIPanel* UIScrollView::panel() const { return gameObject().GetComponent<UIPanel>(); }

UIRectF UIScrollView::bounds() const {
  UIMatrix inv;
  // A transform without an inverse, such as one with a zero scale, gives a default rectangle.
  if (!UIMatrix::World(gameObject()).Invert(inv)) return {};
  bool any = false;
  UIRectF b;
  for (UIWidget* w : gameObject().GetComponentsInChildren<UIWidget>(false)) {
    if (!w->enabled() || !w->gameObject().activeInHierarchy()) continue;
    // Goes from the widget's own space to world space and then into this object's space, so
    // rectangles of differently nested widgets can be merged.
    const UIRectF r = w->localRect().Transformed(inv * UIMatrix::World(w->gameObject()));
    // The first rectangle replaces the default one instead of being merged with it; otherwise the
    // default's corners would count as content.
    if (!any) {
      b = r;
      any = true;
    } else {
      b.x0 = std::min(b.x0, r.x0);
      b.y0 = std::min(b.y0, r.y0);
      b.x1 = std::max(b.x1, r.x1);
      b.y1 = std::max(b.y1, r.y1);
    }
  }
  return b;
}

bool UIScrollView::canMoveHorizontally() const {
  return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.x != 0);
}

bool UIScrollView::canMoveVertically() const {
  return movement == Movement::Vertical || movement == Movement::Unrestricted ||
         (movement == Movement::Custom && customMovement.y != 0);
}

Vec2 UIScrollView::AxisFilter(Vec2 v) const {
  switch (movement) {
    case Movement::Horizontal: return {v.x, 0};
    case Movement::Vertical: return {0, v.y};
    case Movement::Unrestricted: return v;
    case Movement::Custom: return {v.x * customMovement.x, v.y * customMovement.y};
  }
  return v;
}

bool UIScrollView::shouldMove() const {
  if (!disableDragIfFits) return true;
  UIPanel* p = panel();
  // Without a clipping panel there is no view size to compare with, so moving is allowed.
  if (!p || !p->clipping) return true;
  const UIRectF b = bounds();
  const auto cr = p->finalClipRegion();
  const Vec2 soft = p->softClip ? p->clipSoftness : Vec2{};
  // The soft border narrows the view on both sides: a clip width of 200 with softness 10 leaves
  // 180, so content 190 wide can still move. The 0.001 absorbs rounding.
  return (canMoveHorizontally() && b.width() > cr.z - 2 * soft.x + 0.001f) ||
         (canMoveVertically() && b.height() > cr.w - 2 * soft.y + 0.001f);
}

Vec2 UIScrollView::ConstrainOffset() const {
  UIPanel* p = panel();
  if (!p || !p->clipping) return {};
  const UIRectF b = bounds();
  if (b.width() <= 0 && b.height() <= 0) return {};
  const auto cr = p->finalClipRegion();
  // The clip region holds its centre in x and y and its full size in z and w.
  Vec2 vmin{cr.x - cr.z * 0.5f, cr.y - cr.w * 0.5f}, vmax{cr.x + cr.z * 0.5f, cr.y + cr.w * 0.5f};
  if (p->softClip) {
    vmin = vmin + p->clipSoftness;
    vmax = vmax - p->clipSoftness;
  }
  Vec2 off{AxisConstraint(b.x0, b.x1, vmin.x, vmax.x), AxisConstraint(b.y0, b.y1, vmin.y, vmax.y)};
  // A locked axis reports no offset, so content that sticks out along it does not start a spring
  // or stop a glide.
  if (!canMoveHorizontally()) off.x = 0;
  if (!canMoveVertically()) off.y = 0;
  return off;
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
  const Vec2 off = ConstrainOffset();
  if (Len(off) < 0.001f) return false;
  const Vec3 s = gameObject().localScale;
  // The offset is in this object's space but localPosition is in the parent's, so it is scaled: an
  // offset of 10 at scale 2 moves the object by 20.
  const Vec2 move{off.x * s.x, off.y * s.y};
  if (instant) {
    // A spring still running would go on pulling the content to its old target after this move.
    DisableSpring();
    MoveRelative(move);
    UpdateScrollbars(false);
  } else {
    Vec3 to = gameObject().localPosition;
    to.x += move.x;
    to.y += move.y;
    SpringPanel::Begin(gameObject(), to, springStrength);
  }
  return true;
}

void UIScrollView::DisableSpring() {
  if (auto* sp = gameObject().GetComponent<SpringPanel>()) sp->SetEnabled(false);
}

void UIScrollView::MoveRelative(Vec2 delta) {
  GameObject& obj = gameObject();
  obj.localPosition.x += delta.x;
  obj.localPosition.y += delta.y;
  if (UIPanel* p = panel()) {
    const Vec3 s = obj.localScale;
    // The delta is in the parent's units and clipOffset in the object's own, hence the division:
    // moving by 20 at scale 2 takes 10 off clipOffset. A zero scale leaves the offset alone
    // instead of dividing by zero.
    p->clipOffset.x -= s.x != 0 ? delta.x / s.x : 0;
    p->clipOffset.y -= s.y != 0 ? delta.y / s.y : 0;
    p->NotifyClipMoved();
  }
}

void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
  UIPanel* p = panel();
  if (!p) return;
  DisableSpring();
  const UIRectF b = bounds();
  // Content that is flat along either axis leaves the position unchanged, though the spring has
  // already been stopped.
  if (b.x0 == b.x1 || b.y0 == b.y1) return;
  const auto cr = p->finalClipRegion();
  const float hx = cr.z * 0.5f, hy = cr.w * 0.5f;
  // These are the view centres that show each edge of the content. For content from 0 to 300 and a
  // view 100 wide, left is 50 and right 250, so x = 0.5 centres the view on 150. Softness widens
  // the range so that the edges can clear the faded border.
  float left = b.x0 + hx, right = b.x1 - hx, bottom = b.y0 + hy, top = b.y1 - hy;
  if (p->softClip) {
    left -= p->clipSoftness.x;
    right += p->clipSoftness.x;
    bottom -= p->clipSoftness.y;
    top += p->clipSoftness.y;
  }
  // The vertical range runs from top to bottom, since y = 0 means the top while coordinates grow
  // upwards.
  const float ox = Lerp(left, right, x), oy = Lerp(top, bottom, y);
  const Vec3 s = gameObject().localScale;
  MoveRelative({canMoveHorizontally() ? (cr.x - ox) * s.x : 0, canMoveVertically() ? (cr.y - oy) * s.y : 0});
  if (updateScrollbars) UpdateScrollbars(false);
}

void UIScrollView::ResetPosition() {
  if (!gameObject().activeInHierarchy()) return;
  const Vec2 pv = UIWidget::PivotOffset(contentPivot);
  // The pivot's y grows upwards and the drag amount's y downwards, hence 1 - pv.y. The bars are
  // left to the next call, which also runs when SetDragAmount gives up early.
  SetDragAmount(pv.x, 1 - pv.y, false);
  UpdateScrollbars();
}

void UIScrollView::UpdateScrollbar(UIScrollBar& bar, float contentMin, float contentMax, float contentSize,
                                   float viewSize, bool inverted) {
  float padding;
  if (viewSize < contentSize) {
    // For 400 units of content in a view of 100 with 75 hidden before it and 225 after, the shares
    // are 0.1875 and 0.5625; the value becomes 0.25 and the bar size 0.25. Clamping makes the bar
    // shrink when content is pulled past an edge: -40 and 340 give 0 and 0.85, so a size of 0.15.
    contentMin = Clamp01(contentMin / contentSize);
    contentMax = Clamp01(contentMax / contentSize);
    padding = contentMin + contentMax;
    bar.SetValue(inverted ? (padding > 0.001f ? 1 - contentMin / padding : 0)
                          : (padding > 0.001f ? contentMin / padding : 1));
  } else {
    // Content that fits has negative overhangs, so negating them gives the free space on each
    // side. With 100 units of content, 20 free before it and 80 after, the value is 0.2, or 0.8
    // when inverted.
    contentMin = Clamp01(-contentMin / contentSize);
    contentMax = Clamp01(-contentMax / contentSize);
    padding = contentMin + contentMax;
    bar.SetValue(inverted ? (padding > 0.001f ? 1 - contentMin / padding : 0)
                          : (padding > 0.001f ? contentMin / padding : 1));
    if (contentSize > 0) {
      contentMin = Clamp01(contentMin / contentSize);
      contentMax = Clamp01(contentMax / contentSize);
      padding = contentMin + contentMax;
    }
  }
  bar.SetBarSize(1 - padding);
}

void UIScrollView::UpdateScrollbars(bool) {
  UIPanel* p = panel();
  if (!p || updatingBars_) return;
  LinkBars();
  UIScrollBar* h = horizontalScrollBar.get();
  UIScrollBar* v = verticalScrollBar.get();
  if (!h && !v) return;
  const UIRectF b = bounds();
  const auto cr = p->finalClipRegion();
  updatingBars_ = true;
  auto half = [](float size, float softness) {
    // Rounds the view size to a whole even number so that its half is whole too: 101.4 becomes
    // 100, then 50, less the softness.
    int view = static_cast<int>(std::lround(size));
    if (view & 1) view -= 1;
    return std::round(static_cast<float>(view) * 0.5f) - softness;
  };
  if (h && b.width() > 0) {
    const float hv = half(cr.z, p->softClip ? p->clipSoftness.x : 0);
    UpdateScrollbar(*h, (cr.x - hv) - b.x0, b.x1 - (cr.x + hv), b.width(), hv * 2, false);
  }
  if (v && b.height() > 0) {
    const float hv = half(cr.w, p->softClip ? p->clipSoftness.y : 0);
    // Overhang is measured from the bottom here, while a vertical bar's value counts from the top,
    // so the bar is inverted.
    UpdateScrollbar(*v, (cr.y - hv) - b.y0, b.y1 - (cr.y + hv), b.height(), hv * 2, true);
  }
  updatingBars_ = false;
}

void UIScrollView::OnScrollBar() {
  if (updatingBars_) return;
  // A missing bar counts as 0, the left or top end of its axis.
  const float x = horizontalScrollBar ? horizontalScrollBar->value : 0;
  const float y = verticalScrollBar ? verticalScrollBar->value : 0;
  updatingBars_ = true;
  SetDragAmount(x, y, false);
  updatingBars_ = false;
}

void UIScrollView::LinkBars() {
  // Each bar set on the view is followed once; a listener left on a bar that is no longer the
  // view's does nothing.
  Ref<UIScrollView> self = ref<UIScrollView>();
  for (auto [bar, linked] : {std::pair{horizontalScrollBar.get(), &linkedH_}, std::pair{verticalScrollBar.get(), &linkedV_}}) {
    // The remembered bar keeps repeated calls from adding another listener to it; LateUpdate calls
    // this each frame.
    if (!bar || linked->get() == bar) continue;
    *linked = bar->ref<UIScrollBar>();
    Ref<UIScrollBar> barRef = *linked;
    bar->onChange.push_back([self, barRef] {
      UIScrollView* sv = self.get();
      UIScrollBar* b = barRef.get();
      if (sv && b && (sv->horizontalScrollBar.get() == b || sv->verticalScrollBar.get() == b)) sv->OnScrollBar();
    });
  }
}

void UIScrollView::Start() { UpdateScrollbars(); }

void UIScrollView::Press(bool down) {
  if (down) {
    if (!isActiveAndEnabled() || !shouldMove()) return;
    pressed_ = true;
    dragging_ = false;
    gliding_ = false;
    // Pressing catches content that is still gliding, without calling onStoppedMoving for the
    // interrupted glide.
    currentMomentum = {};
    frameMove_ = {};
    DisableSpring();
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // A momentumAmount of 35 keeps the drag's speed as it is, and 70 doubles it.
  currentMomentum = dragEffect == DragEffect::None ? Vec2{} : currentMomentum * (momentumAmount / 35.f);
  if (dragging_) {
    dragging_ = false;
    NotifyListeners(onDragFinished, *this, "onDragFinished");
  }
  bool springing = false;
  if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && Len(ConstrainOffset()) > 0.001f) {
    // Momentum is dropped so that glide and spring do not both move the object. A release that
    // springs back does not call onStoppedMoving here.
    currentMomentum = {};
    springing = RestrictWithinBounds(false);
  }
  gliding_ = Len(currentMomentum) >= 1.f;
  if (!gliding_ && !springing) {
    currentMomentum = {};
    NotifyListeners(onStoppedMoving, *this, "onStoppedMoving");
  }
}

void UIScrollView::Drag(Vec2 worldDelta) {
  if (!pressed_ || !isActiveAndEnabled()) return;
  // localPosition is in the parent's space, so a world distance of 30 under a parent scaled by 1.5
  // becomes 20.
  const Vec2 ps = gameObject().parent() ? gameObject().parent()->lossyScale() : Vec2{1, 1};
  Vec2 offset = AxisFilter({ps.x != 0 ? worldDelta.x / ps.x : 0, ps.y != 0 ? worldDelta.y / ps.y : 0});
  // Movement purely along a locked axis does not count as a drag, so onDragStarted is not called
  // for it.
  if (offset.x == 0 && offset.y == 0) return;
  if (!dragging_) {
    dragging_ = true;
    NotifyListeners(onDragStarted, *this, "onDragStarted");
  }
  // Past the content's edge a drag moves the content half as far: it feels held back.
  if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && Len(ConstrainOffset()) > 1.f)
    offset = offset * 0.5f;
  MoveRelative(offset);
  frameMove_ = frameMove_ + offset;
  if (restrictWithinPanel && dragEffect != DragEffect::MomentumAndSpring) RestrictWithinBounds(true);
  UpdateScrollbars(false);
}

bool UIScrollView::Scroll(Vec2 worldDelta) {
  // While a pointer holds the view the wheel is refused, as the release below would end that
  // pointer's press.
  if (pressed_ || !isActiveAndEnabled()) return false;
  Press(true);
  if (!pressed_) return false;
  Drag(worldDelta);
  Press(false);
  return true;
}

void UIScrollView::LateUpdate() {
  LinkBars();
  World* w = gameObject().worldPtr();
  const float dt = w ? w->deltaTime() : 0;
  if (dt <= 0) return;
  // A steady drag of 5 units per 0.02 s frame is 250 units per second; the momentum reads 125
  // after the first frame and 187.5 after the second.
  if (pressed_) {
    // The momentum follows the drag's speed over the last frames.
    currentMomentum = currentMomentum * 0.5f + frameMove_ * (0.5f / dt);
    // Starting each frame from zero lets the momentum halve per frame while the pointer rests, so
    // a pause before the release weakens the glide.
    frameMove_ = {};
    return;
  }
  if (!gliding_) return;
  MoveRelative(AxisFilter(currentMomentum * dt));
  // Exponential decay slows the glide equally at any frame rate: after 0.1 s about 41% of the
  // speed is left.
  currentMomentum = currentMomentum * std::exp(-9.f * dt);
  if (restrictWithinPanel) {
    if (dragEffect == DragEffect::MomentumAndSpring) {
      if (Len(ConstrainOffset()) > 1.f) {
        // Zero momentum also makes the check at the end finish the glide, so onStoppedMoving is
        // called as the spring sets off.
        currentMomentum = {};
        RestrictWithinBounds(false);
      }
    } else {
      RestrictWithinBounds(true);
    }
  }
  UpdateScrollbars(false);
  if (Len(currentMomentum) < 1.f) {
    currentMomentum = {};
    gliding_ = false;
    NotifyListeners(onStoppedMoving, *this, "onStoppedMoving");
  }
}

void UIScrollView::OnDisable() {
  pressed_ = dragging_ = gliding_ = false;
  currentMomentum = {};
}

// --- drag forwarding ---

UIScrollView* UIDragScrollView::Find() {
  // A view that was set or found before is reused; otherwise the search starts at this very object
  // and climbs through its parents.
  if (UIScrollView* sv = scrollView.get()) return sv;
  for (GameObject* o = &gameObject(); o; o = o->parent())
    if (auto* sv = o->GetComponent<UIScrollView>()) {
      scrollView = sv->ref<UIScrollView>();
      return sv;
    }
  return nullptr;
}

void UIDragScrollView::Awake() { Find(); }

void UIDragScrollView::OnPress(bool down) {
  pressed_ = down;
  if (UIScrollView* sv = Find()) sv->Press(down);
}

void UIDragScrollView::OnDrag(Vec2 delta) {
  if (UIScrollView* sv = Find()) sv->Drag(delta);
}

bool UIDragScrollView::OnScroll(Vec2 delta) {
  UIScrollView* sv = Find();
  return sv && sv->Scroll(delta);
}

void UIDragScrollView::OnDisable() {
  // The release must still reach the view when the touched content is switched off, or the view
  // would stay pressed and refuse the wheel.
  if (pressed_)
    if (UIScrollView* sv = Find()) sv->Press(false);
  pressed_ = false;
}

}  // namespace fw::engine

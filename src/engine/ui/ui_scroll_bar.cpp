/*
 * Keeps a thumb widget in step with a value and a bar size, and turns drags into value changes.
 * SetValue clamps, places the thumb through ForceUpdate and then runs the listeners, while
 * SetBarSize only lays the thumb out again. OnDrag converts the movement into a share of the free
 * track and goes through SetValue, so drags notify the listeners too.
 */
#include "engine/ui/ui_scroll_bar.h"

#include <algorithm>
#include <exception>

#include "base/log.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_widget.h"

namespace fw::engine {

UIScrollBar* UIScrollBar::current = nullptr;

void UIScrollBar::Awake() {
  if (!backgroundWidget)
    if (auto* w = gameObject().GetComponent<UIWidget>()) backgroundWidget = w->ref<UIWidget>();
  // Drags go to this object: its touch area covers the background.
  UIBoxCollider& area = UIBoxCollider::Ensure(gameObject());
  // Only an area without a size is fitted to the background; one that already has a size is kept.
  if (UIWidget* bg = backgroundWidget.get(); bg && &bg->gameObject() != &gameObject() && area.size.x == 0 &&
                                           area.size.y == 0) {
    const UIRectF r = bg->localRect();
    area.size = {r.width(), r.height()};
    area.center = {r.center().x + bg->gameObject().localPosition.x, r.center().y + bg->gameObject().localPosition.y};
  }
  ForceUpdate();
}

void UIScrollBar::SetValue(float v) {
  v = std::clamp(v, 0.f, 1.f);
  // Besides saving work, this ends the recursion when a listener sets the same value again.
  if (v == value) return;
  value = v;
  ForceUpdate();
  UIScrollBar* before = current;
  current = this;
  auto listeners = onChange;
  for (auto& f : listeners) {
    if (!f) continue;
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error("onChange of " + DebugName() + " failed: " + e.what());
    }
  }
  current = before;
}

void UIScrollBar::SetBarSize(float size) {
  barSize = std::clamp(size, 0.f, 1.f);
  ForceUpdate();
}

void UIScrollBar::ForceUpdate() {
  UIWidget* bg = backgroundWidget.get();
  UIWidget* fg = foregroundWidget.get();
  if (!bg || !fg || removed()) return;
  // The background's rectangle in the thumb's parent space (offsets only).
  UIRectF r = bg->localRect();
  Vec3 off{0, 0, 0};
  // If the background is the thumb's own parent, its rectangle is already in the right space and
  // needs no offset.
  if (&bg->gameObject() != fg->gameObject().parent()) {
    off = bg->gameObject().localPosition;
    if (fg->gameObject().parent()) off = off - fg->gameObject().parent()->localPosition;
  }
  r.x0 += off.x;
  r.x1 += off.x;
  r.y0 += off.y;
  r.y1 += off.y;
  const float v = std::clamp(value, 0.f, 1.f), size = std::clamp(barSize, 0.f, 1.f);
  // The positions below are those of the thumb's centre, so the pivot must be centred too.
  fg->pivot = UIWidget::Pivot::Center;
  Vec3& pos = fg->gameObject().localPosition;
  if (vertical()) {
    fg->width = r.width();
    fg->height = r.height() * size;
    // With a height of 200 and size 0.25 the thumb is 50 long and 150 stays free; from = 0.5 puts
    // its centre at y0 + 25 + 75, the middle.
    const float free = r.height() - fg->height;
    const float from = fillDirection == FillDirection::BottomToTop ? v : 1 - v;
    pos.x = (r.x0 + r.x1) * 0.5f;
    pos.y = r.y0 + fg->height * 0.5f + free * from;
  } else {
    fg->height = r.height();
    fg->width = r.width() * size;
    const float free = r.width() - fg->width;
    const float from = fillDirection == FillDirection::LeftToRight ? v : 1 - v;
    pos.y = (r.y0 + r.y1) * 0.5f;
    pos.x = r.x0 + fg->width * 0.5f + free * from;
  }
}

void UIScrollBar::OnPress(bool) {}

void UIScrollBar::OnDrag(Vec2 delta) {
  UIWidget* bg = backgroundWidget.get();
  if (!bg) return;
  const Vec2 scale = bg->gameObject().lossyScale();
  const float length = vertical() ? bg->height * scale.y : bg->width * scale.x;
  const float free = length * (1 - std::clamp(barSize, 0.f, 1.f));
  // A thumb that fills the track has nowhere to go, and the division below needs a length above
  // zero.
  if (free <= 0.0001f) return;
  float along = vertical() ? delta.y : delta.x;
  if (fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom) along = -along;
  // Dragging 30 units over 150 free ones adds 0.2 to the value.
  SetValue(value + along / free);
}

}  // namespace fw::engine

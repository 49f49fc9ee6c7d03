/*
 * Works out where a panel's clip region lies and answers visibility and nearest-panel questions.
 * The region is built in local space, then transformed to world space; IsVisible climbs through
 * parentPanel and stops at the first clipping panel that does not contain the point. A clip
 * listener that throws does not keep the others from running.
 */
#include "engine/ui/ui_panel.h"

#include <exception>
#include <string>

#include "base/log.h"
#include "engine/ui/ui_widget.h"

namespace fw::engine {

UIPanel::ClipRegion UIPanel::finalClipRegion() const {
  ClipRegion r = baseClipRegion;
  r.x += clipOffset.x;
  r.y += clipOffset.y;
  return r;
}

UIRectF UIPanel::WorldClipRect() const {
  const ClipRegion r = finalClipRegion();
  UIRectF local{r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.x + r.z * 0.5f, r.y + r.w * 0.5f};
  return local.Transformed(UIMatrix::World(gameObject()));
}

bool UIPanel::IsVisible(Vec2 worldPoint) const {
  for (const UIPanel* p = this; p; p = p->parentPanel())
    if (p->clipping && !p->WorldClipRect().Contains(worldPoint)) return false;
  return true;
}

float UIPanel::finalAlpha() const { return UIFinalAlpha(gameObject()); }

void UIPanel::NotifyClipMoved() {
  // A listener may add or remove listeners; walk a copy.
  auto listeners = onClipMove;
  for (auto& f : listeners) {
    if (!f) continue;
    try {
      f(*this);
    } catch (const std::exception& e) {
      Log::Error(std::string("clip move listener of ") + DebugName() + " failed: " + e.what());
    }
  }
}

UIPanel* UIPanel::Find(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->parent())
    for (UIPanel* p : o->GetComponents<UIPanel>())
      if (p->enabled()) return p;
  return nullptr;
}

UIPanel* UIPanel::parentPanel() const {
  // The search starts at the parent object: starting here could return this same panel, and the
  // loop in IsVisible would never end.
  const GameObject* up = gameObject().parent();
  return up ? Find(*up) : nullptr;
}

}  // namespace fw::engine

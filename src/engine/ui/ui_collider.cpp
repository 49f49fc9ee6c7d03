/*
 * A world point is tested by carrying it into the object's own space, where the touch area is an
 * axis-aligned box.
 */
#include "engine/ui/ui_collider.h"

#include "engine/ui/ui_widget.h"

namespace fw::engine {

UIRectF UIBoxCollider::localArea() const {
  // Both sizes must be zero to follow the widget; center then shifts the widget's rectangle.
  if (size.x == 0 && size.y == 0) {
    if (auto* w = gameObject().GetComponent<UIWidget>()) {
      UIRectF r = w->localRect();
      r.x0 += center.x;
      r.x1 += center.x;
      r.y0 += center.y;
      r.y1 += center.y;
      return r;
    }
  }
  return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, center.x + size.x * 0.5f, center.y + size.y * 0.5f};
}

bool UIBoxCollider::ContainsWorld(Vec2 worldPoint) const {
  UIMatrix inv;
  // A transform without an inverse, such as one with a zero scale, cannot be hit.
  if (!UIMatrix::World(gameObject()).Invert(inv)) return false;
  const UIRectF r = localArea();
  return !r.empty() && r.Contains(inv.Apply(worldPoint));
}

Vec2 UIBoxCollider::worldCenter() const { return UIMatrix::World(gameObject()).Apply(localArea().center()); }

UIBoxCollider& UIBoxCollider::Ensure(GameObject& obj) {
  if (auto* c = obj.GetComponent<UIBoxCollider>()) return *c;
  return obj.AddComponent<UIBoxCollider>();
}

}  // namespace fw::engine

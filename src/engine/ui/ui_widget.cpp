/*
 * Places a widget's rectangle around its pivot and combines alphas up the object tree. ObjectAlpha
 * yields one object's factor, and finalAlpha and UIFinalAlpha multiply those factors from an
 * object up to its root on every call, so no cached value needs updating when an alpha changes.
 * UIGetAlpha and UISetAlpha touch just the object's own widget or panel.
 */
#include "engine/ui/ui_widget.h"

#include "engine/ui/ui_panel.h"

namespace fw::engine {

Vec2 UIWidget::PivotOffset(Pivot p) {
  switch (p) {
    case Pivot::TopLeft: return {0, 1};
    case Pivot::Top: return {0.5f, 1};
    case Pivot::TopRight: return {1, 1};
    case Pivot::Left: return {0, 0.5f};
    case Pivot::Center: return {0.5f, 0.5f};
    case Pivot::Right: return {1, 0.5f};
    case Pivot::BottomLeft: return {0, 0};
    case Pivot::Bottom: return {0.5f, 0};
    case Pivot::BottomRight: return {1, 0};
  }
  return {0.5f, 0.5f};
}

UIRectF UIWidget::localRect() const {
  const Vec2 po = PivotOffset(pivot);
  // A TopLeft pivot on a 100 x 40 widget gives x 0..100 and y -40..0, as y grows upwards here.
  const float x0 = -po.x * width, y0 = -po.y * height;
  return {x0, y0, x0 + width, y0 + height};
}

UIRectF UIWidget::worldRect() const { return localRect().Transformed(UIMatrix::World(gameObject())); }

namespace {
// One object's share of the alpha: of `own` (or of its first enabled widget) and of its panels.
float ObjectAlpha(const GameObject& o, const UIWidget* own) {
  float a = 1.f;
  // One widget counts per object: own when given, even if disabled, else the first enabled one.
  // Each enabled panel multiplies in as well.
  bool widgetSeen = own != nullptr;
  if (own) a *= own->color.a;
  for (const auto& c : o.components()) {
    if (auto* w = dynamic_cast<const UIWidget*>(c.get())) {
      if (!widgetSeen && w->enabled()) {
        a *= w->color.a;
        widgetSeen = true;
      }
    } else if (auto* p = dynamic_cast<const UIPanel*>(c.get()); p && p->enabled()) {
      a *= p->alpha;
    }
  }
  return a;
}
}  // namespace

float UIWidget::finalAlpha() const {
  const GameObject& o = gameObject();
  // Passing this widget keeps other widgets on the same object from fading it.
  return ObjectAlpha(o, this) * (o.parent() ? UIFinalAlpha(*o.parent()) : 1.f);
}

UIPanel* UIWidget::panel() const { return UIPanel::Find(gameObject()); }

float UIObjectAlpha(const GameObject& obj, const UIWidget* own) { return ObjectAlpha(obj, own); }

float UIFinalAlpha(const GameObject& obj) {
  float a = 1.f;
  for (const GameObject* o = &obj; o; o = o->parent()) a *= ObjectAlpha(*o, nullptr);
  return a;
}

float UIGetAlpha(const GameObject& obj) {
  if (auto* w = obj.GetComponent<UIWidget>()) return w->color.a;
  if (auto* p = obj.GetComponent<UIPanel>()) return p->alpha;
  return 1.f;
}

void UISetAlpha(GameObject& obj, float alpha) {
  if (auto* w = obj.GetComponent<UIWidget>()) {
    w->color.a = alpha;
  } else if (auto* p = obj.GetComponent<UIPanel>()) {
    p->alpha = alpha;
  } else {
    auto& container = obj.AddComponent<UIWidget>();
    // With no size the container covers no area, yet its alpha still counts for everything below.
    container.width = container.height = 0;
    container.color.a = alpha;
  }
}

}  // namespace fw::engine

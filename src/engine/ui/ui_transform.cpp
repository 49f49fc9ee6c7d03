#include "engine/ui/ui_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw::engine {

UIMatrix UIMatrix::Of(const GameObject& o) {
  const float rad = o.localEulerAngles.z * std::numbers::pi_v<float> / 180.f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  UIMatrix m;
  m.a = cs * o.localScale.x;
  m.b = sn * o.localScale.x;
  m.c = -sn * o.localScale.y;
  m.d = cs * o.localScale.y;
  m.tx = o.localPosition.x;
  m.ty = o.localPosition.y;
  return m;
}

UIMatrix UIMatrix::World(const GameObject& obj) {
  return obj.parent() ? World(*obj.parent()) * Of(obj) : Of(obj);
}

UIMatrix UIMatrix::operator*(const UIMatrix& r) const {
  UIMatrix m;
  m.a = a * r.a + c * r.b;
  m.b = b * r.a + d * r.b;
  m.c = a * r.c + c * r.d;
  m.d = b * r.c + d * r.d;
  m.tx = a * r.tx + c * r.ty + tx;
  m.ty = b * r.tx + d * r.ty + ty;
  return m;
}

bool UIMatrix::Invert(UIMatrix& out) const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

bool UIMatrix::AxisAligned() const { return std::fabs(b) < 1e-6f && std::fabs(c) < 1e-6f; }

UIRectF UIRectF::Intersect(const UIRectF& o) const {
  UIRectF r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  if (r.x1 < r.x0) r.x1 = r.x0;
  if (r.y1 < r.y0) r.y1 = r.y0;
  return r;
}

UIRectF UIRectF::Transformed(const UIMatrix& m) const {
  const Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
  UIRectF r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const Vec2& q : p) {
    r.x0 = std::min(r.x0, q.x);
    r.y0 = std::min(r.y0, q.y);
    r.x1 = std::max(r.x1, q.x);
    r.y1 = std::max(r.y1, q.y);
  }
  return r;
}

}  // namespace fw::engine

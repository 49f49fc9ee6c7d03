/*
 * Turns an object's local position, z rotation and scale into a 2D affine matrix and chains these
 * up through the parents; depth (tz) is only summed, never rotated or scaled.
 */
#include "engine/transform.h"

#include <cmath>
#include <numbers>

#include "engine/object.h"

namespace fw::engine {

Transform2D Transform2D::Of(const GameObject& o) {
  const float rad = o.localEulerAngles.z * std::numbers::pi_v<float> / 180.f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  Transform2D m;
  m.a = cs * o.localScale.x;
  m.b = sn * o.localScale.x;
  m.c = -sn * o.localScale.y;
  m.d = cs * o.localScale.y;
  m.tx = o.localPosition.x;
  m.ty = o.localPosition.y;
  m.tz = o.localPosition.z;
  return m;
}

Transform2D Transform2D::World(const GameObject& obj) {
  return obj.parent() ? World(*obj.parent()) * Of(obj) : Of(obj);
}

// Applies r first, then this, so the parent stands on the left.
Transform2D Transform2D::operator*(const Transform2D& r) const {
  Transform2D m;
  m.a = a * r.a + c * r.b;
  m.b = b * r.a + d * r.b;
  m.c = a * r.c + c * r.d;
  m.d = b * r.c + d * r.d;
  m.tx = a * r.tx + c * r.ty + tx;
  m.ty = b * r.tx + d * r.ty + ty;
  m.tz = tz + r.tz;
  return m;
}

// A failed call leaves out untouched. It must not be this matrix, whose fields are still read
// while out is written. With a = 2, d = 4, tx = 6, out.a is 0.5 and out.tx -3.
bool Transform2D::Invert(Transform2D& out) const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  out.tz = -tz;
  return true;
}

bool Transform2D::AxisAligned() const { return std::fabs(b) < 1e-6f && std::fabs(c) < 1e-6f; }

}  // namespace fw::engine

#pragma once
// The 2D world transform of an object for drawing and hit tests: rotation about z, scale and
// translation of the object and all its parents, as one affine map of the plane.
#include "engine/math_types.h"
#include "engine/object.h"

namespace fw::engine {

struct UIMatrix {
  // [a c tx; b d ty]
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static UIMatrix Of(const GameObject& obj);  // the object's own local transform
  static UIMatrix World(const GameObject& obj);  // local to world (scene) space

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  UIMatrix operator*(const UIMatrix& r) const;
  // False when the map is degenerate (a zero scale).
  bool Invert(UIMatrix& out) const;
  // True when the map keeps axis-aligned rectangles axis-aligned (no rotation or shear).
  bool AxisAligned() const;
};

// An axis-aligned rectangle.
struct UIRectF {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  UIRectF Intersect(const UIRectF& o) const;
  // The smallest rectangle holding the four corners of this one mapped through m.
  UIRectF Transformed(const UIMatrix& m) const;
  Vec2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

}  // namespace fw::engine

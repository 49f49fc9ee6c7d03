#pragma once
// The 2D world transform of an object for drawing and hit tests (rotation about z, scale and
// translation of the object and all its parents, see engine/transform.h), and rectangles mapped
// through it.
#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace fw::engine {

// The widgets' name for the object transform (drawing and hit tests use only its x and y).
using UIMatrix = Transform2D;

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

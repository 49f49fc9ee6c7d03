/*
 * Clips rectangles and maps them through a 2D transform into axis-aligned bounds.
 */
#include "engine/ui/ui_transform.h"

#include <algorithm>

namespace fw::engine {

UIRectF UIRectF::Intersect(const UIRectF& o) const {
  UIRectF r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Disjoint inputs collapse to zero size at the larger minimum: x 0..2 with 5..8 gives 5..5,
  // which empty() reports.
  if (r.x1 < r.x0) r.x1 = r.x0;
  if (r.y1 < r.y0) r.y1 = r.y0;
  return r;
}

UIRectF UIRectF::Transformed(const UIMatrix& m) const {
  const Vec2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
  // Starting from the first corner rather than zeros keeps the origin out of the bounds.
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

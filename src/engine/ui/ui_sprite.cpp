/*
 * Builds the triangles that show a picture in a widget's rectangle, and finds picture sizes
 * through a callback that can be replaced. BuildGeometry reduces each display type to convex
 * polygons, which addPolygon turns into vertices and triangle fans. Texture coordinates follow
 * from a point's place within an area, so a patch or tile names its own part of the picture.
 * Partial fills are cut out of the rectangle by half planes and keep the coordinates of the whole.
 */
#include "engine/ui/ui_sprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw::engine {

namespace {

// A static inside the function is built on first use, so a source can be set even while other
// globals are still being initialised.
std::function<std::optional<Vec2>(const std::string&)>& SizeSource() {
  static std::function<std::optional<Vec2>(const std::string&)> s;
  return s;
}

using Polygon = std::vector<Vec2>;

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Keeps the part of a convex polygon where f(p) >= 0, f linear.
template <class F>
Polygon ClipHalfPlane(const Polygon& poly, F f) {
  Polygon out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = poly[i], b = poly[(i + 1) % n];
    const float fa = f(a), fb = f(b);
    if (fa >= 0) out.push_back(a);
    // An edge that crosses the border adds the crossing point: values 3 and -1 put it at t = 0.75.
    // The signs differ here, so the divisor cannot be zero. Points exactly on the border count as
    // inside.
    if ((fa >= 0) != (fb >= 0)) {
      const float t = fa / (fa - fb);
      out.push_back(a + (b - a) * t);
    }
  }
  return out;
}

Vec2 Dir(float angle) { return {std::cos(angle), std::sin(angle)}; }

// The part of the rectangle swept from `start` by `sweep` radians (at most pi) around c;
// clockwise unless `ccw`.
Polygon Wedge(const Polygon& rect, Vec2 c, float start, float sweep, bool ccw) {
  const Vec2 u0 = Dir(start);
  const Vec2 u1 = Dir(ccw ? start + sweep : start - sweep);
  const float s = ccw ? 1.f : -1.f;
  // Each cut keeps one side of a line through c. Two half planes cannot enclose more than half a
  // turn, hence the limit on the sweep.
  Polygon p = ClipHalfPlane(rect, [&](Vec2 q) { return s * Cross(u0, q - c); });
  return ClipHalfPlane(p, [&](Vec2 q) { return -s * Cross(u1, q - c); });
}

}  // namespace

void UISetSpriteSizeSource(std::function<std::optional<Vec2>(const std::string&)> source) {
  SizeSource() = std::move(source);
}

std::optional<Vec2> UISpriteSize(const std::string& name) {
  if (!SizeSource() || name.empty()) return std::nullopt;
  return SizeSource()(name);
}

void UISprite::MakePixelPerfect() {
  // Without a known size the widget keeps its current width and height.
  if (auto size = UISpriteSize(spriteName)) {
    width = size->x;
    height = size->y;
  }
}

UISprite::Geometry UISprite::BuildGeometry(Vec2 pictureSize) const {
  Geometry g;
  const UIRectF r = localRect();
  // Leaving early also keeps uvOf from dividing by a zero width or height.
  if (r.empty()) return g;
  const bool flipX = flip == Flip::Horizontally || flip == Flip::Both;
  const bool flipY = flip == Flip::Vertically || flip == Flip::Both;
  auto uvOf = [&](Vec2 p, const UIRectF& area, float u0, float v0, float u1, float v1) {
    float tx = (p.x - area.x0) / area.width(), ty = (p.y - area.y0) / area.height();
    Vec2 uv{u0 + (u1 - u0) * tx, v1 + (v0 - v1) * ty};  // v0 is the top, v1 the bottom
    // The flip mirrors across the whole picture, not within one patch: u = 0.25 becomes 0.75, so a
    // sliced sprite's left patch shows the picture's right side.
    if (flipX) uv.x = 1 - uv.x;
    if (flipY) uv.y = 1 - uv.y;
    return uv;
  };
  auto addPolygon = [&](const Polygon& poly, const UIRectF& area, float u0, float v0, float u1, float v1) {
    if (poly.size() < 3) return;
    const int base = static_cast<int>(g.vertices.size());
    for (const Vec2& p : poly) g.vertices.push_back({p, uvOf(p, area, u0, v0, u1, v1)});
    // A fan from the first corner is enough because the polygons are convex; four corners give the
    // triangles 0 1 2 and 0 2 3.
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
      g.indices.push_back(base);
      g.indices.push_back(base + i);
      g.indices.push_back(base + i + 1);
    }
  };
  auto addQuad = [&](const UIRectF& q, float u0, float v0, float u1, float v1) {
    if (q.empty()) return;
    addPolygon({{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}}, q, u0, v0, u1, v1);
  };

  switch (type) {
    case Type::Simple: addQuad(r, 0, 0, 1, 1); break;
    case Type::Sliced: {
      // At least one pixel, so that a picture size of zero does not lead to a division by zero.
      const float pw = std::max(pictureSize.x, 1.f), ph = std::max(pictureSize.y, 1.f);
      float l = border.left, rt = border.right, b = border.bottom, t = border.top;
      // Borders larger than the rectangle shrink together.
      if (l + rt > r.width() && l + rt > 0) {
        // Borders of 30 and 10 in a width of 20 become 15 and 5. The texture coordinates still use
        // the full borders, so the corners are squeezed, not cut off.
        const float k = r.width() / (l + rt);
        l *= k;
        rt *= k;
      }
      if (b + t > r.height() && b + t > 0) {
        const float k = r.height() / (b + t);
        b *= k;
        t *= k;
      }
      const float xs[4] = {r.x0, r.x0 + l, r.x1 - rt, r.x1};
      const float ys[4] = {r.y0, r.y0 + b, r.y1 - t, r.y1};
      const float us[4] = {0, border.left / pw, 1 - border.right / pw, 1};
      const float vs[4] = {1, 1 - border.bottom / ph, border.top / ph, 0};  // bottom to top
      for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
          if (xi == 1 && yi == 1 && !fillCenter) continue;
          addQuad({xs[xi], ys[yi], xs[xi + 1], ys[yi + 1]}, us[xi], vs[yi + 1], us[xi + 1], vs[yi]);
        }
      break;
    }
    case Type::Tiled: {
      const float tw = std::max(pictureSize.x, 1.f), th = std::max(pictureSize.y, 1.f);
      // A width of 100 with tiles of 40 gives pieces of 40, 40 and 20, the last with u up to 0.5.
      // The small margin avoids a sliver when rounding leaves a tile just short of the edge.
      for (float y = r.y0; y < r.y1 - 1e-4f; y += th) {
        const float y1 = std::min(y + th, r.y1);
        for (float x = r.x0; x < r.x1 - 1e-4f; x += tw) {
          const float x1 = std::min(x + tw, r.x1);
          // A cut tile shows the bottom-left part of the picture.
          addQuad({x, y, x1, y1}, 0, 1 - (y1 - y) / th, (x1 - x) / tw, 1);
        }
      }
      break;
    }
    case Type::Filled: {
      const float f = std::clamp(fillAmount, 0.f, 1.f);
      if (f <= 0) break;
      const Polygon rect{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
      // Coordinates are taken from the whole rectangle, so a partial fill hides part of the
      // picture instead of squeezing it.
      auto addCut = [&](const Polygon& p) { addPolygon(p, r, 0, 0, 1, 1); };
      constexpr float kPi = std::numbers::pi_v<float>;
      switch (fillDirection) {
        case FillDirection::Horizontal: {
          // For x from 0 to 200 and a fill of 0.25 the cut is at 50, and the part left of it
          // stays; inverted, it is at 150 and the part right of it stays.
          const float cut = invert ? r.x1 - r.width() * f : r.x0 + r.width() * f;
          addCut(ClipHalfPlane(rect, [&](Vec2 q) { return invert ? q.x - cut : cut - q.x; }));
          break;
        }
        case FillDirection::Vertical: {
          const float cut = invert ? r.y1 - r.height() * f : r.y0 + r.height() * f;
          addCut(ClipHalfPlane(rect, [&](Vec2 q) { return invert ? q.y - cut : cut - q.y; }));
          break;
        }
        case FillDirection::Radial90:
          if (f >= 1) addCut(rect);
          else addCut(Wedge(rect, {r.x0, r.y0}, invert ? 0 : kPi / 2, f * kPi / 2, invert));
          break;
        case FillDirection::Radial180:
          if (f >= 1) addCut(rect);
          else addCut(Wedge(rect, {(r.x0 + r.x1) / 2, r.y0}, invert ? 0 : kPi, f * kPi, invert));
          break;
        case FillDirection::Radial360: {
          if (f >= 1) {
            addCut(rect);
            break;
          }
          const Vec2 c = r.center();
          const float sweep = f * 2 * kPi;
          const float half = std::min(sweep, kPi);
          // More than half a turn needs two wedges. A fill of 0.75 draws half a turn from twelve
          // o'clock, then the remaining quarter from six o'clock; both start angles of the second
          // wedge point straight down.
          addCut(Wedge(rect, c, kPi / 2, half, invert));
          if (sweep > kPi) addCut(Wedge(rect, c, invert ? kPi * 1.5f : -kPi / 2, sweep - kPi, invert));
          break;
        }
      }
      break;
    }
  }
  return g;
}

}  // namespace fw::engine

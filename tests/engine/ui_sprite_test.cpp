#include "engine/ui/ui_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/world.h"

namespace fw::engine {
namespace {

// The area the sprite's triangles cover, and the area on each side of a vertical or horizontal
// line through the rectangle's centre (to tell where a fill went).
struct Coverage {
  float total = 0, left = 0, right = 0, bottom = 0, top = 0;
};

float TriArea(Vec2 a, Vec2 b, Vec2 c) { return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f; }

// The total from the triangles' areas; the shares by sampling a 200 x 200 grid over the
// sprite's rectangle (-50..50 on both axes).
Coverage Measure(const UISprite::Geometry& g, Vec2 centre) {
  Coverage c;
  for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    c.total += TriArea(g.vertices[g.indices[t]].pos, g.vertices[g.indices[t + 1]].pos, g.vertices[g.indices[t + 2]].pos);
  auto inside = [&](Vec2 p) {
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
      const Vec2 a = g.vertices[g.indices[t]].pos, b = g.vertices[g.indices[t + 1]].pos, d = g.vertices[g.indices[t + 2]].pos;
      const float s1 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
      const float s2 = (d.x - b.x) * (p.y - b.y) - (d.y - b.y) * (p.x - b.x);
      const float s3 = (a.x - d.x) * (p.y - d.y) - (a.y - d.y) * (p.x - d.x);
      if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
    }
    return false;
  };
  const int n = 200;
  const float cell = 100.f * 100.f / (n * n);
  for (int iy = 0; iy < n; ++iy)
    for (int ix = 0; ix < n; ++ix) {
      const Vec2 p{-50 + (ix + 0.5f) * 100.f / n, -50 + (iy + 0.5f) * 100.f / n};
      if (!inside(p)) continue;
      (p.x < centre.x ? c.left : c.right) += cell;
      (p.y < centre.y ? c.bottom : c.top) += cell;
    }
  return c;
}

class SpriteTest : public ::testing::Test {
 protected:
  UISprite& Sprite() {
    UISprite& s = world.CreateObject("s").AddComponent<UISprite>();
    s.width = s.height = 100;  // centred: -50..50
    return s;
  }
  World world;
};

struct FillCase {
  UISprite::FillDirection dir;
  bool invert;
  float amount;
  // Expected shares of the 100 x 100 area (a tolerance covers the grid sampling).
  float left, right, bottom, top;
};

class FillCases : public SpriteTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillCases, CoversTheFilledPart) {
  const FillCase& f = GetParam();
  UISprite& s = Sprite();
  s.type = UISprite::Type::Filled;
  s.fillDirection = f.dir;
  s.invert = f.invert;
  s.fillAmount = f.amount;
  const Coverage c = Measure(s.BuildGeometry({64, 64}), {0, 0});
  EXPECT_NEAR(c.total, std::min(f.amount, 1.f) * 10000.f, 1.f);
  EXPECT_NEAR(c.left, f.left * 10000.f, 60.f);
  EXPECT_NEAR(c.right, f.right * 10000.f, 60.f);
  EXPECT_NEAR(c.bottom, f.bottom * 10000.f, 60.f);
  EXPECT_NEAR(c.top, f.top * 10000.f, 60.f);
}

using D = UISprite::FillDirection;
INSTANTIATE_TEST_SUITE_P(
    Sprite, FillCases,
    ::testing::Values(
        // Horizontal from the left; inverted from the right.
        FillCase{D::Horizontal, false, 0.25f, 0.25f, 0, 0.125f, 0.125f},
        FillCase{D::Horizontal, true, 0.25f, 0, 0.25f, 0.125f, 0.125f},
        FillCase{D::Horizontal, false, 0.75f, 0.5f, 0.25f, 0.375f, 0.375f},
        // Vertical from the bottom; inverted from the top.
        FillCase{D::Vertical, false, 0.5f, 0.25f, 0.25f, 0.5f, 0},
        FillCase{D::Vertical, true, 0.3f, 0.15f, 0.15f, 0, 0.3f},
        // Radial 360 from twelve o'clock clockwise: a quarter is the top-right quadrant.
        FillCase{D::Radial360, false, 0.25f, 0, 0.25f, 0, 0.25f},
        FillCase{D::Radial360, false, 0.5f, 0, 0.5f, 0.25f, 0.25f},
        FillCase{D::Radial360, false, 0.75f, 0.25f, 0.5f, 0.5f, 0.25f},
        FillCase{D::Radial360, true, 0.25f, 0.25f, 0, 0, 0.25f},
        // Radial 180 around the bottom middle, from the left over the top: half is the left half.
        FillCase{D::Radial180, false, 0.5f, 0.5f, 0, 0.25f, 0.25f},
        // Radial 90 around the bottom-left corner from the left edge: half is the upper-left triangle.
        FillCase{D::Radial90, false, 0.5f, 0.375f, 0.125f, 0.125f, 0.375f},
        FillCase{D::Radial360, false, 1.f, 0.5f, 0.5f, 0.5f, 0.5f},
        FillCase{D::Horizontal, false, 1.5f, 0.5f, 0.5f, 0.5f, 0.5f}));  // clamped to 1

TEST_F(SpriteTest, EmptyFillDrawsNothing) {
  UISprite& s = Sprite();
  s.type = UISprite::Type::Filled;
  for (float a : {0.f, -1.f}) {
    s.fillAmount = a;
    EXPECT_TRUE(s.BuildGeometry({10, 10}).indices.empty()) << a;
  }
}

TEST_F(SpriteTest, FilledUvFollowsThePosition) {
  UISprite& s = Sprite();
  s.type = UISprite::Type::Filled;
  s.fillDirection = D::Horizontal;
  s.fillAmount = 0.5f;
  for (const auto& v : s.BuildGeometry({10, 10}).vertices) {
    EXPECT_NEAR(v.uv.x, (v.pos.x + 50) / 100, 1e-5);
    EXPECT_NEAR(v.uv.y, 1 - (v.pos.y + 50) / 100, 1e-5);  // v runs down from the picture's top
    EXPECT_LE(v.pos.x, 0.0001f);
  }
}

TEST_F(SpriteTest, SlicedKeepsBordersAndCanSkipTheCentre) {
  UISprite& s = Sprite();
  s.type = UISprite::Type::Sliced;
  s.border = {10, 10, 10, 10};
  EXPECT_EQ(s.BuildGeometry({40, 40}).indices.size(), 9u * 6);
  s.fillCenter = false;
  const auto g = s.BuildGeometry({40, 40});
  EXPECT_EQ(g.indices.size(), 8u * 6);
  // The corner patch is the border's size and maps to the picture's corner.
  bool cornerFound = false;
  for (const auto& v : g.vertices)
    if (v.pos.x == -40 && v.pos.y == 40) {
      cornerFound = true;
      EXPECT_FLOAT_EQ(v.uv.x, 0.25f);
      EXPECT_FLOAT_EQ(v.uv.y, 0.25f);
    }
  EXPECT_TRUE(cornerFound);
}

TEST_F(SpriteTest, TiledRepeatsThePictureAndCutsTheLastTiles) {
  UISprite& s = Sprite();
  s.type = UISprite::Type::Tiled;
  const auto g = s.BuildGeometry({40, 40});  // 100 / 40: 3 tiles a side, the last ones cut to 20
  EXPECT_EQ(g.indices.size(), 9u * 6);
  float maxU = 0;
  for (const auto& v : g.vertices)
    if (v.pos.x == 50) maxU = std::max(maxU, v.uv.x);
  EXPECT_FLOAT_EQ(maxU, 0.5f);
}

TEST_F(SpriteTest, FlipMirrorsTheUv) {
  UISprite& s = Sprite();
  s.flip = UISprite::Flip::Horizontally;
  for (const auto& v : s.BuildGeometry({10, 10}).vertices) EXPECT_NEAR(v.uv.x, 1 - (v.pos.x + 50) / 100, 1e-5);
}

TEST_F(SpriteTest, PixelPerfectTakesThePictureSize) {
  UISprite& s = Sprite();
  s.spriteName = "button";
  UISetSpriteSizeSource([](const std::string& n) -> std::optional<Vec2> {
    if (n == "button") return Vec2{120, 48};
    return std::nullopt;
  });
  s.MakePixelPerfect();
  EXPECT_EQ(s.width, 120);
  EXPECT_EQ(s.height, 48);
  s.spriteName = "unknown";
  s.MakePixelPerfect();  // an unknown picture leaves the size
  EXPECT_EQ(s.width, 120);
  UISetSpriteSizeSource(nullptr);
}

TEST_F(SpriteTest, PivotPlacesTheRectangle) {
  UISprite& s = Sprite();
  s.pivot = UIWidget::Pivot::BottomLeft;
  UIRectF r = s.localRect();
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  s.pivot = UIWidget::Pivot::TopRight;
  r = s.localRect();
  EXPECT_EQ(r.x1, 0);
  EXPECT_EQ(r.y1, 0);
  EXPECT_EQ(r.x0, -100);
}

}  // namespace
}  // namespace fw::engine

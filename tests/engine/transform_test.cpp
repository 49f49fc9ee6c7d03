// The object transform: the order of scale, rotation and translation, composition along parent
// chains, inversion, and the positions objects report through it.
#include "engine/transform.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "engine/ui/ui_transform.h"

namespace fw::engine {
namespace {

void ExpectNear(Vec2 got, Vec2 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

void ExpectNear(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

void Place(GameObject& o, Vec3 position, float degrees, Vec2 scale) {
  o.localPosition = position;
  o.localEulerAngles = {0, 0, degrees};
  o.localScale = {scale.x, scale.y, 1};
}

TEST(TransformTest, AnObjectScalesThenTurnsThenMoves) {
  GameObject o("Puff");
  Place(o, {10, 20, 5}, 90, {2, 3});
  const Transform2D m = Transform2D::Of(o);
  // (1, 0) scaled to (2, 0), turned a quarter anticlockwise to (0, 2), moved by (10, 20).
  ExpectNear(m.Apply(Vec2{1, 0}), {10, 22});
  // (0, 1) scaled to (0, 3), turned to (-3, 0).
  ExpectNear(m.Apply(Vec2{0, 1}), {7, 20});
  ExpectNear(m.ApplyWithZ({0, 0, 1}), {10, 20, 6});

  Place(o, {0, 0, 0}, 30, {1, 1});
  ExpectNear(Transform2D::Of(o).Apply(Vec2{2, 0}), {1.7320508f, 1});
  Place(o, {0, 0, 0}, -90, {-1, 1});  // a mirrored x, then a quarter clockwise
  ExpectNear(Transform2D::Of(o).Apply(Vec2{1, 0}), {0, 1});
}

TEST(TransformTest, AProductAppliesTheRightHandMapFirst) {
  GameObject first("first"), second("second");
  Place(first, {5, 0, 1}, 90, {1, 1});
  Place(second, {0, 0, 2}, 0, {2, 0.5f});
  const Transform2D f = Transform2D::Of(first), s = Transform2D::Of(second);
  for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{-3, 4}}) {
    ExpectNear((s * f).Apply(p), s.Apply(f.Apply(p)));
    ExpectNear((f * s).Apply(p), f.Apply(s.Apply(p)));
  }
  // The order matters: moved then stretched is not stretched then moved.
  ExpectNear((s * f).Apply(Vec2{0, 0}), {10, 0});
  ExpectNear((f * s).Apply(Vec2{0, 0}), {5, 0});
  EXPECT_NEAR((s * f).tz, 3, 1e-6);
}

TEST(TransformTest, TheWorldTransformComposesTheWholeParentChain) {
  GameObject root("Scene");
  Place(root, {100, 200, 0}, 90, {2, 2});
  GameObject& branch = root.AddChild("Branch");
  Place(branch, {10, 0, 1}, -90, {1, 0.5f});
  GameObject& puff = branch.AddChild("Puff");
  Place(puff, {4, 6, 2}, 45, {3, 3});

  const Transform2D world = Transform2D::World(puff);
  for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{-2, 5}}) {
    const Vec2 byHand = Transform2D::Of(root).Apply(Transform2D::Of(branch).Apply(Transform2D::Of(puff).Apply(p)));
    ExpectNear(world.Apply(p), byHand, 1e-3f);
  }
  // The branch sits at (100, 220): (10, 0) doubled and turned onto the y axis. Its child's (4, 6)
  // is halved in y to (4, 3), turned back a quarter to (3, -4) and moved to (13, -4) by the
  // branch, then doubled and turned with the root to (8, 26).
  ExpectNear(branch.position(), {100, 220, 1});
  ExpectNear(puff.position(), {108, 226, 3}, 1e-3f);
  ExpectNear(Transform2D::World(root).Apply(Vec2{1, 0}), {100, 202});
  // The widgets see the same transform.
  ExpectNear(UIMatrix::World(puff).Apply(Vec2{1, 1}), world.Apply(Vec2{1, 1}));
}

TEST(TransformTest, InvertingUndoesTheMapAndSettingAPositionGoesThroughTheParents) {
  GameObject root("Scene");
  Place(root, {-30, 12, 4}, 37, {1.5f, -0.75f});
  GameObject& child = root.AddChild("Child");
  Place(child, {3, 9, 1}, 200, {0.25f, 4});

  const Transform2D m = Transform2D::World(child);
  Transform2D inv;
  ASSERT_TRUE(m.Invert(inv));
  for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{7, -2, 3}, Vec3{-50, 80, -1}}) {
    ExpectNear(inv.ApplyWithZ(m.ApplyWithZ(p)), p, 1e-3f);
    ExpectNear(m.ApplyWithZ(inv.ApplyWithZ(p)), p, 1e-3f);
  }

  GameObject& grandchild = child.AddChild("Grandchild");
  grandchild.SetPosition({250, -40, 9});
  ExpectNear(grandchild.position(), {250, -40, 9}, 1e-3f);

  // A zero scale has no inverse; the object keeps its local position.
  child.localScale = {0, 1, 1};
  EXPECT_FALSE(Transform2D::World(child).Invert(inv));
  const Vec3 before = grandchild.localPosition;
  grandchild.SetPosition({0, 0, 0});
  EXPECT_EQ(grandchild.localPosition, before);
}

TEST(TransformTest, OnlyTurnsOffTheAxesAreNotAxisAligned) {
  struct Case {
    float degrees;
    Vec2 scale;
    bool aligned;
  };
  for (const Case& c : {Case{0, {1, 1}, true}, Case{0, {-2, 0.5f}, true}, Case{180, {2, 2}, true},
                        Case{30, {1, 1}, false}, Case{90, {1, 1}, false}, Case{-45, {3, 1}, false}}) {
    GameObject o("o");
    Place(o, {5, 5, 0}, c.degrees, c.scale);
    EXPECT_EQ(Transform2D::Of(o).AxisAligned(), c.aligned) << c.degrees << " degrees";
  }
}

}  // namespace
}  // namespace fw::engine

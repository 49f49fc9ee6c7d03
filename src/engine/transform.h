#pragma once
// The 2D transform of objects: rotation about z, scale and translation as one affine map of the
// plane, with z carried as a plain offset (the game turns about z only). Object positions, drawing
// and hit tests all build it here.
#include "engine/math_types.h"

namespace fw::engine {

class GameObject;

struct Transform2D {
  // [a c tx; b d ty], and z + tz
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;

  // The object's own local transform: scale first, then the rotation about z, then the position.
  static Transform2D Of(const GameObject& obj);
  // Local to world (scene) space: the parents' transforms applied, the root's last.
  static Transform2D World(const GameObject& obj);

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec3 ApplyWithZ(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
  // This map after r: (m * r).Apply(p) == m.Apply(r.Apply(p)).
  Transform2D operator*(const Transform2D& r) const;
  // False when the map is degenerate (a zero scale).
  bool Invert(Transform2D& out) const;
  // True when the map keeps axis-aligned rectangles axis-aligned (no rotation or shear).
  bool AxisAligned() const;
};

}  // namespace fw::engine

#pragma once
// The touch area of a UI object: a box in the object's own space. Pointer input goes to the
// topmost object with an enabled touch area under the pointer. A box of size zero follows the
// rectangle of the widget on the same object, so a button stays touchable over its picture when
// the picture is resized.
#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/ui/ui_transform.h"

namespace fw::engine {

class UIBoxCollider : public Component {
 public:
  Vec2 center;
  Vec2 size;
  bool enabled = true;

  // The box in the object's space.
  UIRectF localArea() const;
  // Whether a world point lies in the box (rotations and scales of the object included).
  bool ContainsWorld(Vec2 worldPoint) const;
  // The box's centre in world space.
  Vec2 worldCenter() const;

  // The object's touch area, added (following its widget) when it has none.
  static UIBoxCollider& Ensure(GameObject& obj);
};

}  // namespace fw::engine

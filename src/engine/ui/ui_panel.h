#pragma once
// A UI panel: a group of widgets drawn together at a depth. Panels with a higher depth draw above
// lower ones; "start at" render-queue mode pins the panel's draw order to a fixed queue number.
//
// A clipping panel shows its widgets only inside its clip region, a rectangle in the panel's own
// space: `baseClipRegion` (centre x, y and size z, w) moved by `clipOffset`. Scroll views move the
// panel's object and shift `clipOffset` the other way, so the region stays where it is on screen
// while the content moves; every such move is reported to `onClipMove`.
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math_types.h"
#include "engine/ui/ui_transform.h"

namespace fw::engine {

class UIPanel : public Behaviour {
 public:
  enum class RenderQueue { Automatic, StartAt, Explicit };

  // A clip rectangle: centre (x, y) and size (z = width, w = height).
  struct ClipRegion {
    float x = 0, y = 0, z = 0, w = 0;
  };

  int depth = 0;
  RenderQueue renderQueue = RenderQueue::Automatic;
  int startingRenderQueue = 3000;
  float alpha = 1.f;
  bool clipping = false;

  ClipRegion baseClipRegion;
  Vec2 clipOffset;
  // Soft clipping fades the edges over this many units; drawing cuts at the region like hard
  // clipping, but scroll limits keep the softness inside the view as the list view expects.
  bool softClip = false;
  Vec2 clipSoftness;

  // Called after each move of the clip region (scroll view drags, springs, SetDragAmount).
  std::vector<std::function<void(UIPanel&)>> onClipMove;

  // The clip region with the offset applied, in the panel's space.
  ClipRegion finalClipRegion() const;
  // The final clip region in world space (the panel is taken as unrotated).
  UIRectF WorldClipRect() const;
  // Whether a world point lies inside the clip regions of this panel and of the clipping panels
  // above it; always true without clipping.
  bool IsVisible(Vec2 worldPoint) const;
  // The panel's alpha times the alphas of the widgets and panels above it.
  float finalAlpha() const;
  // Reports a move of the clip region to onClipMove.
  void NotifyClipMoved();

  // The nearest enabled panel on the object or above it, or nullptr.
  static UIPanel* Find(const GameObject& obj);
  // The nearest enabled panel strictly above this panel's object, or nullptr.
  UIPanel* parentPanel() const;
};

}  // namespace fw::engine

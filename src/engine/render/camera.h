#pragma once
// The virtual camera between window pixels and layout units. The design area is 540 x 960 layout
// units with its origin at the bottom-left; it is scaled to fit the window whole and centred, so a
// window wider than 9:16 shows more width on both sides, and a narrower one more height above and
// below. Window pixels count from the top-left corner, y downwards.
#include "engine/math_types.h"
#include "engine/ui/ui_transform.h"

namespace fw::engine::render {

struct ViewCamera {
  static constexpr float kDesignWidth = 540;
  static constexpr float kDesignHeight = 960;

  int pixelWidth = 540;
  int pixelHeight = 960;

  ViewCamera() = default;
  ViewCamera(int width, int height) : pixelWidth(width), pixelHeight(height) {}

  // Pixels per layout unit.
  float scale() const;
  // The layout rectangle the window shows.
  UIRectF visibleArea() const;
  Vec2 ScreenToLayout(Vec2 pixel) const;
  Vec2 LayoutToScreen(Vec2 layout) const;
};

}  // namespace fw::engine::render

/*
 * Fits the 540 x 960 design area into the window with a single scale; both conversions use that
 * scale and the visible area, so they undo each other up to rounding.
 */
#include "engine/render/camera.h"

#include <algorithm>

namespace fw::engine::render {

float ViewCamera::scale() const {
  const float w = static_cast<float>(std::max(pixelWidth, 1)), h = static_cast<float>(std::max(pixelHeight, 1));
  return std::min(w / kDesignWidth, h / kDesignHeight);
}

UIRectF ViewCamera::visibleArea() const {
  const float s = scale();
  const float w = static_cast<float>(std::max(pixelWidth, 1)) / s, h = static_cast<float>(std::max(pixelHeight, 1)) / s;
  // The area grows evenly around the design's centre: a 1080 x 960 window has scale 1, so x runs
  // from 270 - 540 = -270 to 810.
  const float x0 = kDesignWidth * 0.5f - w * 0.5f, y0 = kDesignHeight * 0.5f - h * 0.5f;
  return {x0, y0, x0 + w, y0 + h};
}

Vec2 ViewCamera::ScreenToLayout(Vec2 pixel) const {
  const float s = scale();
  const UIRectF area = visibleArea();
  return {area.x0 + pixel.x / s, area.y0 + (static_cast<float>(pixelHeight) - pixel.y) / s};
}

Vec2 ViewCamera::LayoutToScreen(Vec2 layout) const {
  const float s = scale();
  const UIRectF area = visibleArea();
  return {(layout.x - area.x0) * s, static_cast<float>(pixelHeight) - (layout.y - area.y0) * s};
}

}  // namespace fw::engine::render

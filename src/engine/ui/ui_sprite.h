#pragma once
// A picture widget. The picture is the sprite named `spriteName` (the drawing layer loads it from
// the assets folder). Its rectangle can show the picture stretched (Simple), with fixed-size
// borders (Sliced), repeated at its own size (Tiled) or partly (Filled: `fillAmount` of it, cut
// along `fillDirection`):
//   Horizontal  from the left edge (invert: from the right)
//   Vertical    from the bottom edge (invert: from the top)
//   Radial90    around the bottom-left corner, from the left edge clockwise to the bottom edge
//   Radial180   around the middle of the bottom edge, from the left clockwise over the top
//   Radial360   around the centre, from twelve o'clock clockwise (invert: anticlockwise)
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/ui_widget.h"

namespace fw::engine {

class UISprite : public UIWidget {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  enum class Flip { Nothing, Horizontally, Vertically, Both };
  struct Border {
    float left = 0, bottom = 0, right = 0, top = 0;  // in picture pixels
  };

  std::string spriteName;
  Type type = Type::Simple;
  FillDirection fillDirection = FillDirection::Radial360;
  float fillAmount = 1.f;  // 0..1, clamped when drawn
  bool invert = false;
  bool fillCenter = true;  // Sliced: draw the middle patch
  Border border;
  Flip flip = Flip::Nothing;

  // Sets the size to the picture's own size in pixels (one pixel per layout unit).
  void MakePixelPerfect() override;

  struct Vertex {
    Vec2 pos;  // object space
    Vec2 uv;   // 0..1, v downwards from the picture's top
  };
  struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;  // triangles
  };
  // The triangles that draw this sprite, for a picture of `pictureSize` pixels.
  Geometry BuildGeometry(Vec2 pictureSize) const;
};

// Where sprite sizes come from (the drawing layer sets it to its picture store). Without a source,
// or for an unknown sprite, the size is nullopt.
void UISetSpriteSizeSource(std::function<std::optional<Vec2>(const std::string&)> source);
std::optional<Vec2> UISpriteSize(const std::string& name);

}  // namespace fw::engine

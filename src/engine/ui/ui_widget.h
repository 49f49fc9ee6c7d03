#pragma once
// Base of the drawn UI elements (sprites, labels) and an empty container widget on its own: a
// rectangle of width x height layout units placed around the object's origin by its pivot, a depth
// that orders it among the widgets of its panel, and a colour whose alpha is the widget's alpha.
//
// Alpha multiplies down the tree: what a widget shows is its own alpha times the alphas of every
// widget and panel on its object and above it, so fading a container fades its contents.
#include "engine/behaviour.h"
#include "engine/math_types.h"
#include "engine/ui/ui_transform.h"

namespace fw::engine {

class UIPanel;

class UIWidget : public Behaviour {
 public:
  enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

  int depth = 0;
  Color color;  // color.a is the widget's alpha
  float width = 100;
  float height = 100;
  Pivot pivot = Pivot::Center;

  float alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

  // Where the pivot sits in the rectangle: (0, 0) bottom-left to (1, 1) top-right.
  static Vec2 PivotOffset(Pivot p);
  // The rectangle in the object's own space.
  UIRectF localRect() const;
  // The rectangle's bounding box in world space.
  UIRectF worldRect() const;
  // The alpha this widget is drawn with.
  float finalAlpha() const;
  // The panel this widget is drawn in (the nearest enabled one on its object or above), or nullptr.
  UIPanel* panel() const;

  // Sets the size to the natural size of the content (a sprite's picture, a label's text).
  virtual void MakePixelPerfect() {}
};

// The alpha of everything below an object: the product, over the object and each object above it,
// of its first enabled widget's alpha and its panels' alphas.
float UIFinalAlpha(const GameObject& obj);
// One object's own share of that product: `own`'s alpha (else its first enabled widget's) times
// its enabled panels' alphas.
float UIObjectAlpha(const GameObject& obj, const UIWidget* own = nullptr);
// The object's own alpha: of its widget, else of its panel, else 1.
float UIGetAlpha(const GameObject& obj);
// Sets the object's own alpha on its widget, else on its panel; an object with neither gets an
// empty container widget, so the alpha reaches everything below it.
void UISetAlpha(GameObject& obj, float alpha);

}  // namespace fw::engine

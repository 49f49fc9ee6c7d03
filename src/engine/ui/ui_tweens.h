#pragma once
// The UI tweeners: position, scale and alpha of their object from `from` to `to`.
//
//   TweenAlpha::Begin(obj, 1.f, 0.f).onFinished.push_back([&] { obj.Destroy(); });
//
// Begin starts (or restarts) the object's tweener of that kind from the current value; a duration
// of 0 or less applies the end value at once.
#include "engine/math_types.h"
#include "engine/ui/ui_tweener.h"

namespace fw::engine {

class TweenPosition : public UITweener {
 public:
  Vec3 from, to;
  bool worldSpace = false;

  Vec3 value() const;
  void SetValue(Vec3 v);
  static TweenPosition& Begin(GameObject& obj, float duration, Vec3 position, bool worldSpace = false);

 protected:
  void OnUpdate(float eased, bool isFinished) override;
};

class TweenScale : public UITweener {
 public:
  Vec3 from{1, 1, 1}, to{1, 1, 1};

  Vec3 value() const;
  void SetValue(Vec3 v);
  static TweenScale& Begin(GameObject& obj, float duration, Vec3 scale);

 protected:
  void OnUpdate(float eased, bool isFinished) override;
};

// Fades the widget or the panel of its object (an object with neither gets an empty container
// widget, so the fade reaches everything below it).
class TweenAlpha : public UITweener {
 public:
  float from = 1, to = 1;

  float value() const;
  void SetValue(float a);
  static TweenAlpha& Begin(GameObject& obj, float duration, float alpha);

 protected:
  void OnUpdate(float eased, bool isFinished) override;
};

}  // namespace fw::engine

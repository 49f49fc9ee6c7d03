#pragma once
// A scroll bar: `value` 0..1 is the thumb's place along the background, `barSize` 0..1 the
// thumb's length as a part of the background's. The thumb (`foregroundWidget`) is placed and sized
// inside the background (`backgroundWidget`, on this object or a child of it). Dragging on the bar
// moves the thumb; every change of the value calls `onChange`, which a linked scroll view follows.
#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace fw::engine {

class UIWidget;

class UIScrollBar : public Behaviour {
 public:
  enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float value = 0;
  float barSize = 1;
  FillDirection fillDirection = FillDirection::LeftToRight;
  Ref<UIWidget> foregroundWidget;
  Ref<UIWidget> backgroundWidget;
  std::vector<std::function<void()>> onChange;

  // The bar whose onChange listeners are running, else nullptr.
  static UIScrollBar* current;

  bool vertical() const {
    return fillDirection == FillDirection::BottomToTop || fillDirection == FillDirection::TopToBottom;
  }
  // Sets the value (clamped to 0..1); onChange runs when it changes.
  void SetValue(float v);
  void SetBarSize(float size);
  // Places and sizes the thumb for the current value and bar size.
  void ForceUpdate();

  void Awake() override;
  void LateUpdate() override { ForceUpdate(); }
  void OnPress(bool down) override;
  void OnDrag(Vec2 delta) override;
};

}  // namespace fw::engine

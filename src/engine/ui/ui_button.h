#pragma once
// A button: a touch area that tints its target widget by state (normal, hover, pressed, disabled),
// optionally swaps the target sprite's picture, and calls `onClick` when clicked while enabled.
// A button without a touch area gets one that follows its widget. A disabled button (`isEnabled`
// false) switches its touch area off, so neither it nor anything else on its object is touched.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/input.h"
#include "engine/math_types.h"

namespace fw::engine {

class UIButton : public Behaviour, public InputReceiver {
 public:
  enum class State { Normal, Hover, Pressed, Disabled };

  bool isEnabled = true;
  // The object whose widget is tinted and whose sprite is swapped; empty: this object.
  Ref<GameObject> tweenTarget;
  Color hover{225 / 255.f, 200 / 255.f, 150 / 255.f, 1};
  Color pressed{183 / 255.f, 163 / 255.f, 123 / 255.f, 1};
  Color disabledColor{0.5f, 0.5f, 0.5f, 1};
  // Pictures by state; empty: the picture stays.
  std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
  std::vector<std::function<void()>> onClick;

  // The button whose onClick listeners are running, else nullptr.
  static UIButton* current;

  State state() const { return state_; }
  // The target's colour when the button started (its normal colour).
  Color defaultColor() const { return defaultColor_; }
  void SetDefaultColor(Color c);
  // Runs the onClick listeners as a click does (nothing while disabled).
  void Click();

  void Awake() override;
  void Update() override { Sync(); }
  void LateUpdate() override { Sync(); }
  void OnPress(bool down) override;
  void OnClick() override { Click(); }
  void OnHover(bool over) override;

 private:
  GameObject& Target();
  void SetState(State s);
  void Sync();
  State state_ = State::Normal;
  Color defaultColor_;
  bool captured_ = false;
  bool hovered_ = false;
  bool wasEnabled_ = true;
};

}  // namespace fw::engine

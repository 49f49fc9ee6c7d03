/*
 * Pointer events and the isEnabled flag are reduced to one State, which SetState paints on the
 * target's widget and sprite. Awake captures the normal colour and picture before the first paint.
 * Sync then compares isEnabled with the value it last saw, which is how a plain assignment to the
 * flag is noticed. Click stands apart from the states and runs the listeners.
 */
#include "engine/ui/ui_button.h"

#include <exception>

#include "base/log.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_sprite.h"

namespace fw::engine {

UIButton* UIButton::current = nullptr;

GameObject& UIButton::Target() {
  GameObject* t = tweenTarget.get();
  return t ? *t : gameObject();
}

void UIButton::Awake() {
  UIBoxCollider::Ensure(gameObject());
  if (auto* w = Target().GetComponent<UIWidget>()) {
    defaultColor_ = w->color;
    captured_ = true;
  }
  if (auto* s = Target().GetComponent<UISprite>(); s && normalSprite.empty()) normalSprite = s->spriteName;
  wasEnabled_ = !isEnabled;  // the first Sync applies the state
  Sync();
}

void UIButton::SetDefaultColor(Color c) {
  defaultColor_ = c;
  captured_ = true;
  SetState(state_);
}

void UIButton::Sync() {
  // Written on each Sync, so a value set on the collider from elsewhere lasts only until the next
  // one.
  if (auto* col = gameObject().GetComponent<UIBoxCollider>()) col->enabled = isEnabled;
  if (isEnabled == wasEnabled_) return;
  wasEnabled_ = isEnabled;
  SetState(isEnabled ? (hovered_ ? State::Hover : State::Normal) : State::Disabled);
}

void UIButton::SetState(State s) {
  state_ = s;
  GameObject& t = Target();
  if (auto* w = t.GetComponent<UIWidget>()) {
    // The colour has to be read before it is first overwritten, or a tint would be kept as the
    // normal colour.
    if (!captured_) {
      defaultColor_ = w->color;
      captured_ = true;
    }
    Color c = s == State::Hover ? hover : s == State::Pressed ? pressed : s == State::Disabled ? disabledColor
                                                                                             : defaultColor_;
    c.a = w->color.a;  // fades belong to the widget, not to the button
    w->color = c;
  }
  if (auto* sp = t.GetComponent<UISprite>()) {
    const std::string& pic = s == State::Hover      ? hoverSprite
                             : s == State::Pressed  ? pressedSprite
                             : s == State::Disabled ? disabledSprite
                                                    : normalSprite;
    if (!pic.empty()) sp->spriteName = pic;
    else if (!normalSprite.empty()) sp->spriteName = normalSprite;
  }
}

void UIButton::OnPress(bool down) {
  if (!isEnabled) return;
  SetState(down ? State::Pressed : (hovered_ ? State::Hover : State::Normal));
}

void UIButton::OnHover(bool over) {
  // Recorded even while disabled or pressed, so that a release or a later enabling can choose
  // between Hover and Normal.
  hovered_ = over;
  if (!isEnabled || state_ == State::Pressed) return;
  SetState(over ? State::Hover : State::Normal);
}

void UIButton::Click() {
  if (!isEnabled || !isActiveAndEnabled()) return;
  UIButton* before = current;
  current = this;
  // The copy lets a listener change onClick during the loop. The previous value of current is put
  // back afterwards because a listener may click another button.
  auto listeners = onClick;
  for (auto& f : listeners) {
    if (!f) continue;
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error("onClick of " + DebugName() + " failed: " + e.what());
    }
  }
  current = before;
}

}  // namespace fw::engine

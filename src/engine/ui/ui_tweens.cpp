/*
 * Maps the eased factor of UITweener onto an object's position, scale or alpha by interpolating
 * between from and to. Each Begin reuses or adds the group 0 tweener of its kind, takes the
 * current value as the start and calls Restart, after which the base Update carries the tween on.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw::engine {

namespace {
// The object's tweener of kind T in the default group, added when missing.
template <class T>
T& TweenerOf(GameObject& obj) {
  // Tweeners in other groups are passed over, so Begin does not disturb them.
  for (T* t : obj.GetComponents<T>())
    if (t->tweenGroup == 0) return *t;
  T& t = obj.AddComponent<T>();
  if (World* w = obj.worldPtr()) w->FlushAwake();
  return t;
}
}  // namespace

// --- position ---

Vec3 TweenPosition::value() const { return worldSpace ? gameObject().position() : gameObject().localPosition; }

void TweenPosition::SetValue(Vec3 v) {
  if (worldSpace) gameObject().SetPosition(v);
  else gameObject().localPosition = v;
}

void TweenPosition::OnUpdate(float eased, bool) { SetValue(Lerp(from, to, eased)); }

TweenPosition& TweenPosition::Begin(GameObject& obj, float duration, Vec3 position, bool worldSpace) {
  TweenPosition& t = TweenerOf<TweenPosition>(obj);
  // Must be set before value() is read, as it decides which space from is measured in.
  t.worldSpace = worldSpace;
  t.from = t.value();
  t.to = position;
  t.Restart(duration);
  if (duration <= 0) {
    // The end value is applied within this call and the tweener switched off, so Update does not
    // finish it and the onFinished listeners are not run.
    t.Sample(1, true);
    t.SetEnabled(false);
  }
  return t;
}

// --- scale ---

Vec3 TweenScale::value() const { return gameObject().localScale; }
void TweenScale::SetValue(Vec3 v) { gameObject().localScale = v; }
void TweenScale::OnUpdate(float eased, bool) { SetValue(Lerp(from, to, eased)); }

TweenScale& TweenScale::Begin(GameObject& obj, float duration, Vec3 scale) {
  TweenScale& t = TweenerOf<TweenScale>(obj);
  t.from = t.value();
  t.to = scale;
  t.Restart(duration);
  if (duration <= 0) {
    t.Sample(1, true);
    t.SetEnabled(false);
  }
  return t;
}

// --- alpha ---

float TweenAlpha::value() const { return UIGetAlpha(gameObject()); }
void TweenAlpha::SetValue(float a) { UISetAlpha(gameObject(), a); }
void TweenAlpha::OnUpdate(float eased, bool) { SetValue(Lerp(from, to, eased)); }

TweenAlpha& TweenAlpha::Begin(GameObject& obj, float duration, float alpha) {
  TweenAlpha& t = TweenerOf<TweenAlpha>(obj);
  // Reads 1 on an object with neither widget nor panel; the first Sample then adds the container
  // widget.
  t.from = t.value();
  t.to = alpha;
  t.Restart(duration);
  if (duration <= 0) {
    t.Sample(1, true);
    t.SetEnabled(false);
  }
  return t;
}

}  // namespace fw::engine

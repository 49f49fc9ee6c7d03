/*
 * Eases a panel's object towards the target given to Begin: Update passes the frame time to Step,
 * which moves the object and its clip offset, refreshes a scroll view on the same object and stops
 * on arrival.
 */
#include "engine/ui/ui_spring_panel.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/log.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/world.h"

namespace fw::engine {

SpringPanel& SpringPanel::Begin(GameObject& panelObject, Vec3 position, float strength) {
  SpringPanel* sp = panelObject.GetComponent<SpringPanel>();
  if (!sp) sp = &panelObject.AddComponent<SpringPanel>();
  sp->target = position;
  sp->strength = strength;
  sp->SetEnabled(true);
  if (World* w = panelObject.worldPtr()) w->FlushAwake();
  return *sp;
}

void SpringPanel::Update() {
  if (World* w = gameObject().worldPtr()) Step(w->deltaTime());
}

bool SpringPanel::Step(float dt) {
  GameObject& obj = gameObject();
  const Vec3 before = obj.localPosition;
  // Strength 13 and a step of 0.02 s cover about 23% of the way left. Two half steps add up to one
  // full step, so the pace does not depend on the frame rate.
  const float k = 1.f - std::exp(-strength * std::min(dt, 1.f));
  Vec3 after = Lerp(before, target, k);
  const bool done = (target - after).Length() < 0.01f;
  if (done) after = target;
  obj.localPosition = after;
  const Vec3 moved = after - before;
  if (UIPanel* p = obj.GetComponent<UIPanel>()) {
    p->clipOffset.x -= moved.x;
    p->clipOffset.y -= moved.y;
    p->NotifyClipMoved();
  }
  if (auto* sv = obj.GetComponent<UIScrollView>()) sv->UpdateScrollbars(false);
  if (done) {
    // Switching off before the calls and looping over a copy lets a listener start the spring
    // again or change onFinished.
    SetEnabled(false);
    auto listeners = onFinished;
    for (auto& f : listeners) {
      if (!f) continue;
      try {
        f();
      } catch (const std::exception& e) {
        Log::Error("onFinished of " + DebugName() + " failed: " + e.what());
      }
    }
  }
  return done;
}

}  // namespace fw::engine

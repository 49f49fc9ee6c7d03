// The helpers of Utility that work on scene objects, widgets and the device.
#include "core/utility.h"

#include "engine/behaviour.h"
#include "engine/device.h"
#include "engine/ui/ui_tweener.h"

namespace fw {

using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::UITweener;

void Utility::SetActive(Component* component, bool active) {
  // A removed component counts as absent. gameObject() yields a reference with no null to test, so
  // this check must come first.
  if (component && !component->removed()) component->gameObject().SetActive(active);
}

void Utility::SetActiveUI(GameObject* object, bool active) {
  if (object && !object->removed()) object->SetActive(active);
}

void Utility::SetActiveUI(Component* component, bool active) {
  if (component && !component->removed()) SetActiveUI(&component->gameObject(), active);
}

bool Utility::IsActive(const Component* component) {
  if (!component || component->removed()) return false;
  // A Behaviour must also be enabled; another component is judged by its object's state in the
  // hierarchy alone.
  if (auto* b = dynamic_cast<const Behaviour*>(component)) return b->isActiveAndEnabled();
  return component->gameObject().activeInHierarchy();
}

void Utility::PlayTweens(GameObject* object) {
  if (!object) return;
  auto play = [](UITweener* t) {
    // Enabling can run OnEnable at once, so the reset comes after it and decides where the tween
    // starts.
    t->SetEnabled(true);
    t->ResetToBeginning();
    t->PlayForward();
  };
  for (UITweener* t : object->GetComponents<UITweener>()) play(t);
  // This covers the object's own tweeners a second time; the reset in play makes that a restart
  // from the beginning.
  for (UITweener* t : object->GetComponentsInChildren<UITweener>(true)) play(t);
}

void Utility::RemoveTweens(Component* component) {
  if (!component || component->removed()) return;
  // A tweener stops taking part at once and goes with the object's other removed parts.
  for (UITweener* t : component->gameObject().GetComponents<UITweener>()) {
    t->SetEnabled(false);
    // SetEnabled stops no routines itself, so the hosted ones are ended separately.
    t->StopAllCoroutines();
    t->onFinished.clear();
  }
}

GameObject* Utility::Search(GameObject* object, const std::string& name) {
  return object ? object->Search(name) : nullptr;
}

GameObject* Utility::Get(GameObject* object, const std::string& name) { return Search(object, name); }

// A null or removed component gives null, as a null object does in Search, so the result needs a
// check.
GameObject* Utility::Get(Component* component, const std::string& name) {
  return component && !component->removed() ? Search(&component->gameObject(), name) : nullptr;
}

std::string Utility::Clipboard() { return engine::Device::Get().Clipboard(); }

void Utility::SetClipboard(const std::string& text) { engine::Device::Get().SetClipboard(text); }

}  // namespace fw

/*
 * Instantiates a template under a parent with a reset local transform, and scans both world roots
 * for the highest panel depth.
 */
#include "engine/ui/ui_tools.h"

#include <algorithm>
#include <climits>

#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw::engine {

GameObject& UIAddChild(GameObject& parent, const ObjectTemplate& tmpl) {
  GameObject& child = tmpl.build(parent);
  child.localPosition = {0, 0, 0};
  child.localEulerAngles = {0, 0, 0};
  child.localScale = {1, 1, 1};
  child.layer = parent.layer;
  // Flushed after the placement, so behaviours woken here see the final transform and layer.
  if (World* w = parent.worldPtr()) w->FlushAwake();
  return child;
}

int UITopPanelDepth(const GameObject& obj) {
  World* w = obj.worldPtr();
  if (!w) return 1;
  int top = INT_MIN;
  for (GameObject* root : {&w->sceneRoot(), &w->persistentRoot()})
    for (UIPanel* p : root->GetComponentsInChildren<UIPanel>(true)) top = std::max(top, p->depth);
  // Without panels top is still INT_MIN and the answer is 1; depths 0 and 4 give 5.
  return top == INT_MIN ? 1 : top + 1;
}

}  // namespace fw::engine

#pragma once
// Small helpers for building UI from code.
#include <string>

#include "engine/object.h"
#include "engine/resources.h"

namespace fw::engine {

// A new child made from a template, placed as a fresh child is: local position 0, no rotation,
// scale 1, the parent's layer. Its behaviours are awake when this returns.
GameObject& UIAddChild(GameObject& parent, const ObjectTemplate& tmpl);

// The panel depth just above every panel of the world (for something that must show on top).
int UITopPanelDepth(const GameObject& anyObjectOfTheWorld);

}  // namespace fw::engine

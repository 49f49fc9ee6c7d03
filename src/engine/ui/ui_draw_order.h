#pragma once
// The order in which the live widgets of a world are drawn, and the touch areas in the order they
// are hit. Both the drawing layer and pointer input use it, so what is seen on top is what a touch
// reaches.
//
// Panels are ordered by depth (ties: scene order) and given render queues: an automatic panel
// takes the next queue after the panels below it, a "start at" or explicit panel takes its
// `startingRenderQueue` and the automatic panels above it follow on after it. Panels are drawn by
// queue, then by that depth order; inside a panel, widgets are drawn by depth, then in scene order.
// Widgets under no panel are drawn in a root panel of depth 0. Inactive objects and disabled
// widgets and panels are left out, and so is a disabled panel's content.
#include <vector>

#include "engine/ui/ui_transform.h"

namespace fw::engine {

class World;
class GameObject;
class UIPanel;
class UIWidget;
class UIBoxCollider;

struct UIPanelDraw {
  UIPanel* panel = nullptr;  // nullptr: the root panel of widgets under no panel
  int depth = 0;
  int queue = 0;
  bool clipped = false;
  UIRectF clip;  // world space; the intersection with the clipping panels above
  float alpha = 1;
};

struct UIWidgetDraw {
  UIWidget* widget = nullptr;
  int panel = 0;  // index into UIDrawOrder::panels
};

struct UIHitTarget {
  GameObject* object = nullptr;
  UIBoxCollider* collider = nullptr;
  int panel = 0;        // index into UIDrawOrder::panels
  int panelDepth = 0;
  int widgetDepth = 0;  // of the widget on the object, else the lowest below it, else 0
  int order = 0;        // scene order
};

struct UIDrawOrder {
  std::vector<UIPanelDraw> panels;    // in draw order
  std::vector<UIWidgetDraw> widgets;  // in draw order
  std::vector<UIHitTarget> targets;   // topmost first
};

UIDrawOrder UIBuildDrawOrder(World& world);

// The topmost touch area under a world point (inside its panels' clip regions), or nullptr.
GameObject* UIHitTest(const UIDrawOrder& order, Vec2 worldPoint);

}  // namespace fw::engine

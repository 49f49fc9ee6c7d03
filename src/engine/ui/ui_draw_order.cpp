/*
 * UIBuildDrawOrder walks the object trees once, collecting panels, widgets and touch areas in
 * scene order, then sorts the panels and gives them queues. Until the end a panel is known by its
 * slot, the place at which the walk found it; the slots are then translated into places in the
 * sorted list. UIHitTest reads the finished result. The result holds raw pointers, so it must not
 * outlive the objects it was built from.
 */
#include "engine/ui/ui_draw_order.h"

#include <algorithm>
#include <climits>

#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw::engine {

namespace {

struct Builder {
  UIDrawOrder& out;
  // Indexed by panel slot in step with out.panels, so AddPanel has to grow both together.
  std::vector<std::vector<std::pair<UIWidget*, int>>> panelWidgets;  // (widget, scene order)
  int order = 0;

  int AddPanel(UIPanel* panel, int parentSlot) {
    UIPanelDraw d;
    d.panel = panel;
    d.depth = panel ? panel->depth : 0;
    d.alpha = panel ? panel->finalAlpha() : 1.f;
    // The parent's clip already includes those of the panels above it, so one intersection with
    // the parent is enough.
    if (parentSlot >= 0 && out.panels[static_cast<size_t>(parentSlot)].clipped) {
      d.clipped = true;
      d.clip = out.panels[static_cast<size_t>(parentSlot)].clip;
    }
    if (panel && panel->clipping) {
      const UIRectF own = panel->WorldClipRect();
      d.clip = d.clipped ? d.clip.Intersect(own) : own;
      d.clipped = true;
    }
    out.panels.push_back(d);
    ++order;
    panelWidgets.emplace_back();
    return static_cast<int>(out.panels.size()) - 1;
  }

  void Visit(GameObject& obj, int panelSlot) {
    if (!obj.activeSelf() || obj.removed()) return;
    for (const auto& c : obj.components()) {
      if (auto* p = dynamic_cast<UIPanel*>(c.get())) {
        if (!p->enabled()) return;  // a switched-off panel hides what it holds
        // The slot is a by-value parameter: the new panel applies to this object and what is below
        // it, while siblings keep the parent's slot.
        panelSlot = AddPanel(p, panelSlot);
        break;
      }
    }
    const int myOrder = order++;
    UIWidget* firstWidget = nullptr;
    for (const auto& c : obj.components()) {
      if (auto* w = dynamic_cast<UIWidget*>(c.get()); w && w->enabled()) {
        if (!firstWidget) firstWidget = w;
        panelWidgets[static_cast<size_t>(panelSlot)].push_back({w, order++});
      }
    }
    if (auto* col = obj.GetComponent<UIBoxCollider>(); col && col->enabled) {
      UIHitTarget t;
      t.object = &obj;
      t.collider = col;
      t.panel = panelSlot;
      t.panelDepth = out.panels[static_cast<size_t>(panelSlot)].depth;
      // The first enabled widget in component order decides the depth, even if a later one on the
      // object is higher.
      if (firstWidget) {
        t.widgetDepth = firstWidget->depth;
      } else {
        int lowest = INT_MAX;
        for (UIWidget* w : obj.GetComponentsInChildren<UIWidget>(false)) lowest = std::min(lowest, w->depth);
        t.widgetDepth = lowest == INT_MAX ? 0 : lowest;
      }
      t.order = myOrder;
      out.targets.push_back(t);
    }
    // Iterating over a copy of the shared pointers keeps the children alive and the loop valid if
    // the list changes during the walk.
    for (const auto& child : std::vector<std::shared_ptr<GameObject>>(obj.children())) Visit(*child, panelSlot);
  }
};

}  // namespace

UIDrawOrder UIBuildDrawOrder(World& world) {
  UIDrawOrder out;
  Builder b{out, {}, 0};
  // The root panel takes slot 0 before any object is visited, so Visit always has a valid slot to
  // index with.
  const int root = b.AddPanel(nullptr, -1);
  for (GameObject* top : {&world.sceneRoot(), &world.persistentRoot()})
    for (const auto& child : std::vector<std::shared_ptr<GameObject>>(top->children())) b.Visit(*child, root);

  // Panels by depth, then render queues, then the drawing order by queue.
  std::vector<int> byDepth(out.panels.size());
  for (size_t i = 0; i < byDepth.size(); ++i) byDepth[i] = static_cast<int>(i);
  std::stable_sort(byDepth.begin(), byDepth.end(), [&](int a, int c) {
    return out.panels[static_cast<size_t>(a)].depth < out.panels[static_cast<size_t>(c)].depth;
  });
  // For three panels in depth order, automatic, starting at 3010, automatic, the queues come out
  // as 3000, 3010 and 3011.
  int next = 3000;
  for (int slot : byDepth) {
    UIPanelDraw& d = out.panels[static_cast<size_t>(slot)];
    using RQ = UIPanel::RenderQueue;
    const RQ mode = d.panel ? d.panel->renderQueue : RQ::Automatic;
    if (mode == RQ::Automatic) {
      d.queue = next++;
    } else {
      d.queue = d.panel->startingRenderQueue;
      // The maximum keeps the counter from going back: with next at 3005, a panel starting at 3001
      // leaves it at 3005.
      next = std::max(next, d.queue + 1);
    }
  }
  std::vector<int> drawOrder = byDepth;
  // Stability matters here: panels that share a queue keep their depth order from the first sort.
  std::stable_sort(drawOrder.begin(), drawOrder.end(), [&](int a, int c) {
    return out.panels[static_cast<size_t>(a)].queue < out.panels[static_cast<size_t>(c)].queue;
  });

  UIDrawOrder sorted;
  std::vector<int> newIndex(out.panels.size());
  for (size_t i = 0; i < drawOrder.size(); ++i) {
    // This is the inverse of drawOrder: for {2, 0, 1}, slot 2 maps to 0, slot 0 to 1 and slot 1 to
    // 2.
    newIndex[static_cast<size_t>(drawOrder[i])] = static_cast<int>(i);
    sorted.panels.push_back(out.panels[static_cast<size_t>(drawOrder[i])]);
  }
  for (int slot : drawOrder) {
    auto& ws = b.panelWidgets[static_cast<size_t>(slot)];
    std::stable_sort(ws.begin(), ws.end(), [](const auto& a, const auto& c) {
      return a.first->depth != c.first->depth ? a.first->depth < c.first->depth : a.second < c.second;
    });
    for (auto& [w, ord] : ws) sorted.widgets.push_back({w, newIndex[static_cast<size_t>(slot)]});
  }
  sorted.targets = std::move(out.targets);
  // Targets still carry walk slots and must be translated before anyone uses them to index the
  // sorted panels.
  for (UIHitTarget& t : sorted.targets) t.panel = newIndex[static_cast<size_t>(t.panel)];
  // Topmost first: the higher panel depth, then the higher widget depth, then the later one.
  std::stable_sort(sorted.targets.begin(), sorted.targets.end(), [](const UIHitTarget& a, const UIHitTarget& c) {
    if (a.panelDepth != c.panelDepth) return a.panelDepth > c.panelDepth;
    if (a.widgetDepth != c.widgetDepth) return a.widgetDepth > c.widgetDepth;
    return a.order > c.order;
  });
  return sorted;
}

GameObject* UIHitTest(const UIDrawOrder& order, Vec2 worldPoint) {
  for (const UIHitTarget& t : order.targets) {
    const UIPanelDraw& p = order.panels[static_cast<size_t>(t.panel)];
    // A point outside the clip passes through to the targets further down instead of ending the
    // search.
    if (p.clipped && !p.clip.Contains(worldPoint)) continue;
    if (t.collider->ContainsWorld(worldPoint)) return t.object;
  }
  return nullptr;
}

}  // namespace fw::engine

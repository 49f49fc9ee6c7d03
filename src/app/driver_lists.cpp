// The driver's view of scroll views and list views: `scroll` moves a scroll view as a drag would,
// `list` reads which items a list view's views show.
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "app/driver_widgets.h"
#include "app/game.h"
#include "core/design_tables.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_spring_panel.h"
#include "engine/world.h"
#include "ui/popup_rank.h"

namespace fw::app {

namespace {

// The scroll view on TARGET or above it, else the first one below it.
engine::UIScrollView* ScrollViewOf(engine::GameObject& target) {
  for (engine::GameObject* o = &target; o; o = o->parent())
    if (auto* sv = o->GetComponent<engine::UIScrollView>()) return sv;
  auto below = target.GetComponentsInChildren<engine::UIScrollView>();
  return below.empty() ? nullptr : below.front();
}

// The list view on TARGET, else the first one below it.
engine::CUIListView* ListViewOf(engine::GameObject& target) {
  if (auto* lv = target.GetComponent<engine::CUIListView>()) return lv;
  auto below = target.GetComponentsInChildren<engine::CUIListView>();
  return below.empty() ? nullptr : below.front();
}

}  // namespace

void AddListDriverRows(DriverTable& table) {
  // The view of the ranking window's list that shows row K (none when row K is not in its ring).
  RegisterDriverTarget("rank", [](const std::string& arg) -> engine::GameObject* {
    auto k = ParseInt32(arg);
    if (!k || *k < 0) return nullptr;
    for (Popup_Rank* rank : engine::World::Get().sceneRoot().GetComponentsInChildren<Popup_Rank>(false))
      if (rank->listView)
        if (engine::GameObject* v = rank->listView->GetItem(*k); v && v->activeSelf()) return v;
    return nullptr;
  });
  table.Add({"scroll", "TARGET DY",
             "a drag of DY layout units (up; negative: down) on the scroll view on, above or below TARGET, in one frame, "
             "then frames until its spring rests",
             DriverSection::Running, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (c.words.size() != 3) return error = "scroll needs TARGET DY", false;
               const std::optional<double> dy = ParseDouble(c.words[2]);
               if (!dy) return error = "scroll: DY is a number of layout units, not " + c.words[2], false;
               Game& game = c.driver.game();
               engine::GameObject* target = FindDriverTarget(game.world(), c.words[1], error);
               if (!target) return false;
               engine::UIScrollView* sv = ScrollViewOf(*target);
               if (!sv) return error = "scroll: no scroll view on, above or below " + c.words[1], false;
               const float d = static_cast<float>(*dy);
               // A horizontal view takes the distance along its axis: up means towards later items.
               const bool across = sv->movement == engine::UIScrollView::Movement::Horizontal;
               sv->Scroll(across ? engine::Vec2{-d, 0} : engine::Vec2{0, d});
               engine::Ref<engine::GameObject> moved = sv->gameObject().ref();
               // The spring that brings content pulled past an edge back, or none; 5 s at most.
               for (int i = 0; i < 300 && !game.world().quitRequested(); ++i) {
                 game.StepFrame();
                 engine::GameObject* obj = moved.get();
                 auto* spring = obj ? obj->GetComponent<engine::SpringPanel>() : nullptr;
                 if (!spring || !spring->enabled()) break;
               }
               return true;
             }});
  table.Add(DriverExpressionForm{
      "list", "list TARGET",
      "the item indexes that the shown views of the list view on or below TARGET hold, front to back", 2,
      [](Game& game, const std::vector<std::string>& expr, std::string& value, std::string& error) {
        engine::GameObject* target = FindDriverTarget(game.world(), expr[1], error);
        if (!target) return false;
        engine::CUIListView* lv = ListViewOf(*target);
        if (!lv) return error = "list: no list view on or below " + expr[1], false;
        value.clear();
        for (const engine::CListViewItem& item : lv->GetList()) {
          engine::GameObject* v = item.m_GameObject.get();
          if (!v || !v->activeSelf()) continue;
          value += (value.empty() ? "" : ",") + std::to_string(item.m_Index);
        }
        return true;
      }});
}

}  // namespace fw::app

// The driver's view of an adventure run: the flying Puff as a target, touches anywhere on the
// screen, the pilot of tests and benchmarks, and the course as a line of text.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "adventure/autopilot.h"
#include "adventure/scene_explore.h"
#include "app/driver.h"
#include "app/driver_table.h"
#include "app/driver_widgets.h"
#include "app/fields.h"
#include "engine/input.h"
#include "engine/world.h"

namespace fw::app {

namespace {

// Lets a script look at and steer the Scene_Explore that is running. The scene is looked up again
// on each use, so nothing here holds on to a run that has ended; without one, the commands and the
// expression that go through Run fail with its error, while the targets give null. CourseText
// turns the waiting columns and the active course objects into one line for `course`. `touch`
// needs no run: it queues pointer input and steps the game itself, so game time passes during the
// command.
Scene_Explore* Run(std::string& error) {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run) error = "no adventure run (the scene is " + engine::World::Get().activeSceneName() + ")";
  return run;
}

// Rounds to one decimal so that expected texts stay short: 12.34 becomes 123.4, then 123, then
// 12.3.
std::string Number(float v) {
  std::string s = FormatNumber(std::round(v * 10) / 10);
  return s;
}

// "queue CELLS,CELLS | TAG X,Y | ...": the columns waiting, then every course object on screen
// (the run layer's active objects with a course tag) from left to right; bricks add their height.
std::string CourseText(const Scene_Explore& run) {
  // Each cell becomes one character, which holds for the values 0 to 9: columns with cells 1,0,2
  // and 0,1 give "queue 102,01". With no column waiting, the text is "queue " and its trailing
  // space stays.
  std::string out = "queue ";
  for (size_t i = 0; i < run.stepBricks.size(); ++i) {
    if (i) out += ',';
    for (int c : run.stepBricks[i].cells) out += static_cast<char>('0' + c);
  }
  if (!run.obj_anchor) return out;
  struct Item {
    float x;
    std::string text;
  };
  std::vector<Item> items;
  for (const auto& child : run.obj_anchor->children()) {
    // Inactive children are left out, because they are not part of the course on screen. The Puff
    // has its own target, and a tag that the object pool does not know is dropped by the next
    // check.
    if (!child->activeSelf() || child->tag == "Untagged" || child->tag == "Puff") continue;
    if (ObjectPoolMrg::TypeOfTag(child->tag) == ObjectPoolMrg::TYPE::NONE) continue;
    const engine::Vec3 p = child->localPosition;
    std::string text = child->tag + " " + Number(p.x) + "," + Number(p.y);
    if (const auto* brick = child->GetComponent<Cell_Brick>(); brick && brick->sprite)
      text += " h" + Number(brick->sprite->height);
    // Only a bonus tagged `bonus_puff` shows its level; other bonus cells are listed by tag and
    // position alone.
    if (const auto* bonus = child->GetComponent<Cell_Bonus>(); bonus && child->tag == "bonus_puff")
      text += " level " + std::to_string(bonus->puff_level);
    items.push_back({p.x, std::move(text)});
  }
  // Children are not taken to be in screen order. The stable sort keeps objects with the same x in
  // child order, so the text does not change between two readings of the same state.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.x < b.x; });
  for (const Item& i : items) out += " | " + i.text;
  return out;
}

}  // namespace

void AddAdventureDriverRows(DriverTable& table) {
  RegisterDriverTarget("adventurer", [](const std::string& arg) -> engine::GameObject* {
    Scene_Explore* run = Scene_Explore::Get();
    // This target takes no argument, so one that is given finds nothing instead of being ignored.
    if (!arg.empty() || !run || !run->myPuff) return nullptr;
    return &run->myPuff->gameObject();
  });
  // The K-th brick block on screen from the left (its lower block before its upper one).
  RegisterDriverTarget("brick", [](const std::string& arg) -> engine::GameObject* {
    Scene_Explore* run = Scene_Explore::Get();
    // Only plain digits get as far as std::stoul, which would accept "-1" and wrap it round to a
    // huge number.
    if (!run || !run->obj_anchor || arg.empty() || arg.find_first_not_of("0123456789") != std::string::npos)
      return nullptr;
    std::vector<engine::GameObject*> bricks;
    for (const auto& child : run->obj_anchor->children())
      if (child->activeSelf() && child->GetComponent<Cell_Brick>()) bricks.push_back(child.get());
    // The two blocks of a column share an x, so their order comes from the order of the children;
    // an unstable sort could swap them.
    std::stable_sort(bricks.begin(), bricks.end(), [](const engine::GameObject* a, const engine::GameObject* b) {
      return a->localPosition.x < b->localPosition.x;
    });
    const size_t k = static_cast<size_t>(std::stoul(arg));
    // K counts from 0 among the active bricks: with four of them, 3 is the last and 4 finds
    // nothing. The number of a given brick changes when one to its left goes inactive.
    return k < bricks.size() ? bricks[k] : nullptr;
  });
  table.Add({"touch", "", "a touch anywhere on the screen (a `tap` of the background): press in the next frame, release in the one after",
             DriverSection::Running, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (c.words.size() != 1) return error = "touch takes no arguments", false;
               Game& game = c.driver.game();
               const engine::Vec2 at{270, 240};
               engine::Input::Get().QueuePointerDown(at);
               // Press and release each get a frame of their own, so the game sees them one after
               // the other. The quit request is tested again before the second frame because the
               // first may have raised it.
               if (!game.world().quitRequested()) game.StepFrame();
               engine::Input::Get().QueuePointerUp(at);
               if (!game.world().quitRequested()) game.StepFrame();
               return true;
             }});
  table.Add({"autopilot", "on|off",
             "flies the run's Puff: a touch whenever it is below the middle of the next opening (the run must be there)",
             DriverSection::Running, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (c.words.size() != 2 || (c.words[1] != "on" && c.words[1] != "off"))
                 return error = "autopilot needs on or off", false;
               Scene_Explore* run = Run(error);
               if (!run) return false;
               // The pilot sits on the run's own object, so a new run starts without one and needs
               // `autopilot on` again.
               auto* pilot = run->gameObject().GetComponent<Explore_Autopilot>();
               // The first `on` adds the component, and later commands only enable or disable it.
               // `pilot` still holds the earlier lookup, so a component added here is not touched
               // by the next line. `off` without a pilot succeeds and changes nothing.
               if (c.words[1] == "on" && !pilot) run->gameObject().AddComponent<Explore_Autopilot>();
               if (pilot) pilot->SetEnabled(c.words[1] == "on");
               return true;
             }});
  table.Add(DriverExpressionForm{
      "course", "course",
      "the queued brick columns' cells, then the course objects on screen from left to right: `TAG X,Y` (bricks add `hHEIGHT`)",
      1, [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
        Scene_Explore* run = Run(error);
        if (!run) return false;
        value = CourseText(*run);
        return true;
      }});
}

}  // namespace fw::app

#pragma once
// The scenario driver's commands and expressions that touch the screen: pointer input, text input,
// popup lists, the back key, screenshots, and the widgets' values. They find their objects by
// TARGET:
//   NAME          depth-first search from the current scene's root (the object first, then each
//                 child with its whole subtree), popups included, then the surviving objects
//   NAME/CHILD    CHILD searched below the first NAME (any number of steps)
//   #NAME[ARG]    asks the game's resolver registered for NAME (e.g. #cell[3], #adventurer)
#include <functional>
#include <string>
#include <vector>

#include "engine/math_types.h"
#include "engine/object.h"

namespace fw::engine {
class World;
}

namespace fw::app {

class Game;

// A game-specific target: `#NAME[ARG]` calls the resolver of NAME with ARG ("" without brackets).
using DriverTargetResolver = std::function<engine::GameObject*(const std::string& arg)>;
void RegisterDriverTarget(const std::string& name, DriverTargetResolver resolver);

// A game-specific expression of one word (`tree`, `board`): its value, or false with `error`.
using DriverExpression = std::function<bool(std::string& value, std::string& error)>;
void RegisterDriverExpression(const std::string& name, DriverExpression expression);
// The registered expression of that name, or nullptr.
const DriverExpression* FindDriverExpression(const std::string& name);

// The object TARGET names, or nullptr with `error` set.
engine::GameObject* FindDriverTarget(engine::World& world, const std::string& target, std::string& error);
// Where on screen (in layout units) a pointer touches the object: the centre of its touch area,
// else of its widget, else its position.
engine::Vec2 DriverTargetPoint(engine::GameObject& obj);

// `text`, `active`, `sprite`, `fill`, `alpha`, `pos`, `depth`, `field`, and `top` and `hit` (at
// TARGET or at a point "X,Y": the object drawn topmost there, the object a press there reaches).
bool IsWidgetExpression(const std::string& head);
bool EvaluateWidgetExpression(engine::World& world, const std::vector<std::string>& expr, std::string& value,
                              std::string& error);
// `set field TARGET.NAME VALUE`: `rest` is "TARGET.NAME VALUE".
bool SetWidgetField(engine::World& world, const std::string& rest, std::string& error);

// `tap`, `press`, `release`, `drag`, `type`, `choose`, `key`, `screenshot`, `window` (the size in
// pixels of the window the run pretends to draw into: the game's screen size and the screenshots').
// `rest` is the line's text from its third word on (the TEXT of `type` and `choose`).
bool IsWidgetCommand(const std::string& cmd);
bool ExecuteWidgetCommand(Game& game, const std::vector<std::string>& words, const std::string& rest,
                          std::string& error);

}  // namespace fw::app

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

// The object TARGET names, or nullptr with `error` set.
engine::GameObject* FindDriverTarget(engine::World& world, const std::string& target, std::string& error);
// Where on screen (in layout units) a pointer touches the object: the centre of its touch area,
// else of its widget, else its position.
engine::Vec2 DriverTargetPoint(engine::GameObject& obj);

// The rows of the screen's commands (`tap`, `press`, `release`, `drag`, `type`, `choose`, `key`,
// `screenshot`, `window`, `invoke`) and of the widgets' expressions (`text`, `active`, `sprite`,
// `fill`, `alpha`, `color`, `pos`, `depth`, `field`, `top`, `hit`) are added by AddWidgetDriverRows
// (driver_table.h).

// `set field TARGET.NAME VALUE`: `rest` is "TARGET.NAME VALUE".
bool SetWidgetField(engine::World& world, const std::string& rest, std::string& error);

// `invoke TARGET.HANDLER [ARG]`: runs the click handler of the button below TARGET (TARGET
// included) that carries the handler's name, "HANDLER" or, with an argument, "HANDLER:ARG"
// (`invoke Popup_Shop.BuyProduct FasterPuff`), as a click on it does but without a pointer: a popup
// over the button does not stop it. No frame runs. A button that is hidden or disabled is refused,
// since no click could reach its handler.
bool InvokeButton(engine::World& world, const std::vector<std::string>& words, std::string& error);

}  // namespace fw::app

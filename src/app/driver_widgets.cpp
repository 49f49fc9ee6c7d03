/*
 * Lets script lines find, read and operate the objects of the running UI. `AddWidgetDriverRows`
 * ties the command rows to `ExecuteWidgetCommand` and `InvokeButton` and the expression rows to
 * `EvaluateWidgetExpression`; whatever takes a target turns its text into an object through
 * `FindDriverTarget`. Pointer and key commands queue input and then step a frame, so the game
 * meets them as input, while `type`, `choose` and `invoke` call the component directly and step
 * nothing. Two function-local statics last between lines: the resolvers behind "#NAME" targets and
 * the window size used by `screenshot`. Failures come back as false or null with `error` filled
 * in.
 */
#include "app/driver_widgets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/fields.h"
#include "app/driver.h"
#include "app/driver_table.h"
#include "app/game.h"
#include "core/design_tables.h"
#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/render/screenshot.h"
#include "engine/screen.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_popup_list.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::app {

using engine::GameObject;
using engine::World;

namespace {

// The map is built on the first call, so a resolver can be registered during static initialisation
// in another source file without depending on the order of that initialisation.
std::map<std::string, DriverTargetResolver>& Resolvers() {
  static std::map<std::string, DriverTargetResolver> r;
  return r;
}

// The component on the object, else the first one below it.
template <class T>
T* Own(GameObject& obj) {
  if (T* t = obj.GetComponent<T>()) return t;
  auto below = obj.GetComponentsInChildren<T>(true);
  return below.empty() ? nullptr : below.front();
}

// Searches child by child, never testing `obj` itself. A removed child is skipped with its whole
// subtree, and a hit that is itself removed sends the search on to the next child.
GameObject* SearchBelow(GameObject& obj, const std::string& name) {
  for (const auto& c : obj.children())
    if (!c->removed())
      if (GameObject* hit = c->Search(name); hit && !hit->removed()) return hit;
  return nullptr;
}

std::string Join(const std::vector<std::string>& parts, size_t from) {
  std::string s;
  for (size_t i = from; i < parts.size(); ++i) s += (i > from ? " " : "") + parts[i];
  return s;
}

// The size in pixels of the window a headless run pretends to draw into (`window W H`).
struct DriverWindow {
  int width = 540, height = 960;
};
// Written by the `window` command and read by `screenshot`; it keeps its value for the rest of the
// process.
DriverWindow& Window() {
  static DriverWindow w;
  return w;
}

bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be a number: "540px" stops before the end and fails, as do an empty text
  // and a value too large for int.
  return ec == std::errc() && ptr == end;
}

// "X,Y" in layout units.
bool ParsePoint(const std::string& text, engine::Vec2& out) {
  const size_t comma = text.find(',');
  // Callers use this failure to tell a point from a target name, so a text without a comma is not
  // an error in itself.
  if (comma == std::string::npos) return false;
  auto x = ParseFloat(text.substr(0, comma)), y = ParseFloat(text.substr(comma + 1));
  if (!x || !y) return false;
  out = {*x, *y};
  return true;
}

// Whether a widget draws over a world point: inside its rectangle, and for a frame drawn without
// its middle (a sliced sprite that leaves the centre out), not in that hole.
bool DrawsAt(const engine::UIWidget& w, engine::Vec2 at) {
  engine::UIMatrix inverse;
  // The point is carried into the widget's own space, where its rectangle is axis-aligned even if
  // the widget is rotated or scaled. A matrix without an inverse, such as one scaled to zero,
  // covers no point.
  if (!engine::UIMatrix::World(w.gameObject()).Invert(inverse)) return false;
  const engine::Vec2 p = inverse.Apply(at);
  const engine::UIRectF r = w.localRect();
  if (!r.Contains(p)) return false;
  const auto* s = dynamic_cast<const engine::UISprite*>(&w);
  if (!s || s->type != engine::UISprite::Type::Sliced || s->fillCenter) return true;
  // The hole is the rectangle shrunk by the sprite's borders: a rectangle from 0 to 100 with
  // borders of 10 has its hole from 10 to 90 on both axes.
  const engine::UIRectF hole{r.x0 + s->border.left, r.y0 + s->border.bottom, r.x1 - s->border.right,
                             r.y1 - s->border.top};
  // The comparisons are strict, so a point exactly on the inner edge still counts as drawn.
  // Borders that meet or overlap leave no hole, and then the whole rectangle draws.
  return hole.empty() || !(p.x > hole.x0 && p.x < hole.x1 && p.y > hole.y0 && p.y < hole.y1);
}

// The object whose drawn widget is the topmost at a point: what a player sees there.
GameObject* TopDrawnAt(World& world, engine::Vec2 at) {
  const engine::UIDrawOrder order = engine::UIBuildDrawOrder(world);
  // Walks the draw order backwards, since what is drawn last lies on top; the first widget to pass
  // every test is the answer.
  for (auto it = order.widgets.rbegin(); it != order.widgets.rend(); ++it) {
    engine::UIWidget* w = it->widget;
    const auto* label = dynamic_cast<engine::UILabel*>(w);
    if (!label && !dynamic_cast<engine::UISprite*>(w)) continue;  // an empty container draws nothing
    if ((label && label->text.empty()) || w->finalAlpha() <= 0) continue;
    // `it->panel` is an index into the panels of the same draw order, so the two lists must come
    // from one `UIBuildDrawOrder` call.
    const engine::UIPanelDraw& panel = order.panels[static_cast<size_t>(it->panel)];
    // A clipped panel hides its widgets outside the clip area, so a widget whose rectangle covers
    // the point may still not be visible there.
    if (panel.alpha <= 0 || (panel.clipped && !panel.clip.Contains(at))) continue;
    if (DrawsAt(*w, at)) return &w->gameObject();
  }
  return nullptr;
}

}  // namespace

// Registering a name again replaces its resolver, unlike the rows of `DriverTable`, which throw on
// a duplicate.
void RegisterDriverTarget(const std::string& name, DriverTargetResolver resolver) {
  Resolvers()[name] = std::move(resolver);
}

// Resolves "NAME/NAME/..." from the world, or "#NAME[ARG]/NAME/..." from a registered resolver.
// Each further part is looked up anywhere below the object found so far, so "window/ok" needs no
// intermediate levels. On failure the result is null and `error` says why.
GameObject* FindDriverTarget(World& world, const std::string& target, std::string& error) {
  if (target.empty()) {
    error = "missing target";
    return nullptr;
  }
  if (target[0] == '#') {
    // "#NAME[ARG]" may be narrowed like a name: "#board[0]/obj_recoverTime".
    const size_t close = target.find(']');
    // The search for the narrowing slash starts at the closing bracket, so a '/' inside ARG does
    // not split the target.
    const size_t narrow = target.find('/', close == std::string::npos ? 0 : close);
    std::string name = target.substr(1, narrow == std::string::npos ? std::string::npos : narrow - 1), arg;
    if (const size_t open = name.find('['); open != std::string::npos) {
      if (name.back() != ']') {
        error = "bad target " + target;
        return nullptr;
      }
      // For "board[0]" the bracket opens at 5 and the size is 8, so one character from offset 6 is
      // taken: "0". "[]" gives an empty argument.
      arg = name.substr(open + 1, name.size() - open - 2);
      name = name.substr(0, open);
    }
    auto it = Resolvers().find(name);
    if (it == Resolvers().end()) {
      error = "no game target #" + name;
      return nullptr;
    }
    // An empty resolver is treated like one that finds nothing, and a removed object counts as
    // missing too.
    GameObject* obj = it->second ? it->second(arg) : nullptr;
    if (!obj || obj->removed()) {
      error = "no object for " + target;
      return nullptr;
    }
    // Without a narrowing slash `from` starts past the end, so the loop is skipped and the
    // resolver's object is returned as it is.
    size_t from = narrow == std::string::npos ? target.size() + 1 : narrow + 1;
    while (from <= target.size()) {
      const size_t slash = target.find('/', from);
      const std::string part = target.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      obj = SearchBelow(*obj, part);
      if (!obj) {
        error = "no object named " + target;
        return nullptr;
      }
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    return obj;
  }
  GameObject* obj = nullptr;
  size_t from = 0;
  while (from <= target.size()) {
    const size_t slash = target.find('/', from);
    const std::string part = target.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    // Only the first part is looked up in the whole world; from then on `obj` is set and the
    // search stays below it.
    obj = obj ? SearchBelow(*obj, part) : world.Find(part);
    if (!obj) {
      error = "no object named " + (from == 0 ? part : target);
      return nullptr;
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return obj;
}

// The collider comes first because its centre is where a touch should land, and it may differ from
// the centre of the picture. An object with neither collider nor widget gives its position.
engine::Vec2 DriverTargetPoint(GameObject& obj) {
  if (auto* c = obj.GetComponent<engine::UIBoxCollider>()) return c->worldCenter();
  if (auto* w = obj.GetComponent<engine::UIWidget>()) return w->worldRect().center();
  const engine::Vec3 p = obj.position();
  return {p.x, p.y};
}

namespace {

bool EvaluateWidgetExpression(World& world, const std::vector<std::string>& expr, std::string& value,
                              std::string& error) {
  const std::string& head = expr[0];
  // The rows are registered with a word count of 0, so lines of any length arrive here and a wrong
  // count gets this message instead of an unknown expression.
  if (expr.size() != 2) {
    error = head + " needs one TARGET";
    return false;
  }
  if (head == "field") {
    // Splits at the last dot, so the target may contain dots but the field name cannot. A dot at
    // either end leaves one half empty and is refused.
    const size_t dot = expr[1].rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == expr[1].size()) {
      error = "field needs TARGET.NAME";
      return false;
    }
    GameObject* obj = FindDriverTarget(world, expr[1].substr(0, dot), error);
    if (!obj) return false;
    const std::string name = expr[1].substr(dot + 1);
    // The behaviours are asked in turn and the first that knows the name answers, so a name shared
    // by two of them reads from the earlier one.
    for (auto* b : obj->GetComponents<engine::Behaviour>())
      if (b->GetField(name, value)) return true;
    error = obj->name + " has no field " + name;
    return false;
  }
  if (head == "top" || head == "hit") {
    // At a point "X,Y", or at the point where a pointer touches TARGET.
    engine::Vec2 at;
    // A point is tried first; only a text that does not parse as "X,Y" is taken as a target.
    if (!ParsePoint(expr[1], at)) {
      GameObject* obj = FindDriverTarget(world, expr[1], error);
      if (!obj) return false;
      at = DriverTargetPoint(*obj);
    }
    GameObject* found = head == "top" ? TopDrawnAt(world, at) : engine::Input::Get().Raycast(world, at);
    value = found ? found->name : "none";
    return true;
  }
  if (head == "active") {
    // The lookup error is dropped on purpose: a missing object is a valid "false", so a script can
    // wait for an object to appear or vanish.
    std::string ignored;
    GameObject* obj = FindDriverTarget(world, expr[1], ignored);
    value = obj && obj->activeInHierarchy() ? "true" : "false";  // an object that is not there is not active
    return true;
  }
  GameObject* obj = FindDriverTarget(world, expr[1], error);
  if (!obj) return false;
  if (head == "text") {
    // The input is looked for on the object itself and before any label, so a text input reports
    // its value rather than the text of a label below it.
    if (auto* in = obj->GetComponent<engine::UIInput>()) {
      value = in->value;
      return true;
    }
    if (auto* l = Own<engine::UILabel>(*obj)) {
      // A report is one line: a line break of the text reads as the two characters \n.
      value.clear();
      for (const char ch : l->text) value += ch == '\n' ? std::string("\\n") : std::string(1, ch);
      return true;
    }
    error = obj->name + " has no label";
    return false;
  }
  if (head == "sprite" || head == "fill") {
    auto* s = Own<engine::UISprite>(*obj);
    if (!s) {
      error = obj->name + " has no sprite";
      return false;
    }
    value = head == "sprite" ? s->spriteName : FormatNumber(s->fillAmount);
    return true;
  }
  if (head == "alpha") {
    if (!obj->GetComponent<engine::UIWidget>() && !obj->GetComponent<engine::UIPanel>()) {
      error = obj->name + " has no widget or panel";
      return false;
    }
    value = FormatNumber(engine::UIGetAlpha(*obj));
    return true;
  }
  if (head == "color") {
    // The widget's own tint as RRGGBB (its alpha is read with `alpha`).
    auto* w = Own<engine::UIWidget>(*obj);
    if (!w) {
      error = obj->name + " has no widget";
      return false;
    }
    char hex[8];
    // Clamping comes before scaling, so a tint outside 0 to 1 still gives two digits. A component
    // of 0.5 becomes 127.5, rounds to 128 and prints as 80.
    auto byte = [](float c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); };
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", byte(w->color.r), byte(w->color.g), byte(w->color.b));
    value = hex;
    return true;
  }
  if (head == "pos") {
    // Relative to the parent, so this is not in general the point that `tap` or `top` would use
    // for the same target.
    value = FormatNumber(obj->localPosition.x) + "," + FormatNumber(obj->localPosition.y);
    return true;
  }
  // depth: of the panel, else of the widget
  if (auto* p = obj->GetComponent<engine::UIPanel>()) {
    value = std::to_string(p->depth);
    return true;
  }
  if (auto* w = obj->GetComponent<engine::UIWidget>()) {
    value = std::to_string(w->depth);
    return true;
  }
  error = obj->name + " has no panel or widget";
  return false;
}

}  // namespace

// `rest` is split at its first blank: "box.text Hello you" gives the path "box.text" and the value
// "Hello you". The value keeps its blanks, and the target therefore cannot contain one. A blank
// with nothing after it passes an empty value.
bool SetWidgetField(World& world, const std::string& rest, std::string& error) {
  const size_t space = rest.find(' ');
  const std::string path = rest.substr(0, space);
  const std::string value = space == std::string::npos ? std::string() : rest.substr(space + 1);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == path.size() || space == std::string::npos) {
    error = "set field needs TARGET.NAME VALUE";
    return false;
  }
  GameObject* obj = FindDriverTarget(world, path.substr(0, dot), error);
  if (!obj) return false;
  const std::string name = path.substr(dot + 1);
  for (auto* b : obj->GetComponents<engine::Behaviour>()) {
    // A bad value stops the search, because that behaviour owns the field. With `NoSuchField` the
    // `break` leaves only the switch, and the next behaviour is asked.
    switch (b->SetField(name, value)) {
      case engine::Behaviour::FieldSet::Done: return true;
      case engine::Behaviour::FieldSet::BadValue: error = "bad value for " + path + ": " + value; return false;
      case engine::Behaviour::FieldSet::NoSuchField: break;
    }
  }
  error = obj->name + " has no field " + name + " that can be set";
  return false;
}

namespace {

// `rest` is the line from its third word on, unsplit, and only `type` and `choose` read it. `key`,
// `window` and `screenshot` are handled first because their second word is not a target.
bool ExecuteWidgetCommand(Game& game, const std::vector<std::string>& w, const std::string& rest, std::string& error) {
  World& world = game.world();
  engine::Input& input = engine::Input::Get();
  const std::string& cmd = w[0];
  auto frame = [&] {
    // Once the world has been asked to quit no more frames run, even in the middle of a drag; the
    // command still counts as executed.
    if (!world.quitRequested()) game.StepFrame();
  };
  if (cmd == "key") {
    if (w.size() != 2 || w[1] != "back") {
      error = "key needs back";
      return false;
    }
    input.QueueKey(engine::KeyCode::Back);
    frame();
    return true;
  }
  if (cmd == "window") {
    int width = 0, height = 0;
    if (w.size() != 3 || !ParseInt(w[1], width) || !ParseInt(w[2], height) || width < 1 || height < 1) {
      error = "window needs WIDTH HEIGHT in pixels";
      return false;
    }
    Window() = {width, height};
    // The layout size follows from what the camera shows at this pixel size, so `Screen` and the
    // later screenshots agree on the same window.
    const engine::UIRectF area = engine::render::ViewCamera(width, height).visibleArea();
    engine::Screen::SetSize(area.width(), area.height());
    return true;
  }
  if (cmd == "screenshot") {
    if (w.size() < 2) {
      error = "screenshot needs FILE";
      return false;
    }
    // A file name with blanks was split into words and is put together again here, with a single
    // blank at each gap.
    const std::string path = Join(w, 1);
    if (auto st = engine::render::Screenshot(world, path, Window().width, Window().height); !st) {
      error = st.error();
      return false;
    }
    return true;
  }
  if (w.size() < 2) {
    error = cmd + " needs a TARGET";
    return false;
  }
  GameObject* target = FindDriverTarget(world, w[1], error);
  if (!target) return false;
  if (cmd == "tap" || cmd == "press" || cmd == "release") {
    if (w.size() != 2) {
      error = cmd + " needs one TARGET";
      return false;
    }
    // The point is taken once, before any frame runs: the press may move or destroy the target,
    // and the release must still land at the same place.
    const engine::Vec2 p = DriverTargetPoint(*target);
    if (cmd != "release") {
      input.QueuePointerDown(p);
      frame();
    }
    if (cmd != "press") {
      input.QueuePointerUp(p);
      frame();
    }
    return true;
  }
  if (cmd == "drag") {
    if (w.size() != 3) {
      error = "drag needs TARGET TARGET2";
      return false;
    }
    const engine::Vec2 from = DriverTargetPoint(*target);
    // The second target is resolved before the press is queued, so a wrong name fails without
    // leaving the pointer held down.
    GameObject* to = FindDriverTarget(world, w[2], error);
    if (!to) return false;
    const engine::Vec2 end = DriverTargetPoint(*to);
    input.QueuePointerDown(from);
    frame();
    // Ten equal steps, one per frame: from x = 100 to x = 200 the moves go to 110, 120 and so on
    // up to 200. With the press and the release a drag takes 12 frames.
    for (int i = 1; i <= 10; ++i) {
      const float t = static_cast<float>(i) / 10.f;
      input.QueuePointerMove({from.x + (end.x - from.x) * t, from.y + (end.y - from.y) * t});
      frame();
    }
    input.QueuePointerUp(end);
    frame();
    return true;
  }
  if (cmd == "type") {
    auto* field = Own<engine::UIInput>(*target);
    if (!field) {
      error = target->name + " has no text input";
      return false;
    }
    field->SetValue(rest);
    field->Submit();
    return true;
  }
  // choose
  auto* list = Own<engine::UIPopupList>(*target);
  // `choose` is the only registered command that gets this far, so its name is not tested. A new
  // command needs its own branch above.
  if (!list) {
    error = target->name + " has no popup list";
    return false;
  }
  if (!list->Select(rest)) {
    error = "popup list " + target->name + " has no entry \"" + rest + "\"";
    return false;
  }
  return true;
}

}  // namespace

// Finds the button by its object's name, "HANDLER" or "HANDLER:ARG", and clicks it without going
// through the pointer. What covers the button on screen therefore does not matter, but a hidden or
// disabled button is still refused.
bool InvokeButton(World& world, const std::vector<std::string>& w, std::string& error) {
  const size_t dot = w.size() >= 2 ? w[1].rfind('.') : std::string::npos;
  if (w.size() < 2 || w.size() > 3 || dot == std::string::npos || dot == 0 || dot + 1 == w[1].size()) {
    error = "invoke needs TARGET.HANDLER [ARG]";
    return false;
  }
  GameObject* owner = FindDriverTarget(world, w[1].substr(0, dot), error);
  if (!owner) return false;
  const std::string handler = w[1].substr(dot + 1);
  const std::string name = w.size() == 3 ? handler + ":" + w[2] : handler;
  // The button of that name below the owner; a shown one before a hidden one of the same name.
  engine::UIButton* found = nullptr;
  std::vector<std::string> arguments;  // of the buttons "HANDLER:ARG", for the error text
  bool withoutArgument = false;
  for (engine::UIButton* b : owner->GetComponentsInChildren<engine::UIButton>(true)) {
    const std::string& n = b->gameObject().name;
    if (b->gameObject().removed()) continue;
    // The first match is kept unless it is hidden and a later one is shown, so two shown buttons
    // of the same name resolve to the earlier.
    if (n == name && (!found || (!found->gameObject().activeInHierarchy() && b->gameObject().activeInHierarchy())))
      found = b;
    if (n == handler) withoutArgument = true;
    // The colon is part of the comparison: for the handler "Buy" the name "Buy:3" adds "3", while
    // "BuyAll" and a bare "Buy:" add nothing.
    if (n.size() > handler.size() + 1 && n.compare(0, handler.size() + 1, handler + ":") == 0)
      arguments.push_back(n.substr(handler.size() + 1));
  }
  if (!found) {
    std::string listed;
    for (const std::string& a : arguments) listed += (listed.empty() ? "" : ", ") + a;
    // The near misses come first, so a script that left out or mistyped an argument is told which
    // ones exist; the plain "no button" is the last resort.
    if (w.size() == 2 && !arguments.empty()) error = handler + " needs an argument: " + listed;
    else if (w.size() == 3 && withoutArgument) error = handler + " takes no argument";
    else if (w.size() == 3 && !arguments.empty()) error = handler + " has no argument " + w[2] + " (" + listed + ")";
    else error = owner->name + " has no button " + name;
    return false;
  }
  if (!found->gameObject().activeInHierarchy() || !found->isActiveAndEnabled()) {
    error = "the button " + name + " is hidden";
    return false;
  }
  if (!found->isEnabled) {
    error = "the button " + name + " is disabled";
    return false;
  }
  // Runs the click at once, and no frame is stepped here.
  found->Click();
  return true;
}

void AddWidgetDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  auto command = [&table](const char* name, const char* args, const char* help, S section) {
    // The handler captures nothing and gets the game from the call, so the stored row does not
    // depend on the locals of this function.
    table.Add({name, args, help, section, O::Nothing, [](DriverCall& c, std::string& error) {
                 return ExecuteWidgetCommand(c.driver.game(), c.words, c.Rest(2), error);
               }});
  };
  command("window", "W H",
          "from now on the run is drawn as a window of W x H pixels shows it (default 540 x 960)",
          S::SetUp);
  command("tap", "TARGET", "pointer press in the next frame, release in the one after, at TARGET's place",
          S::Running);
  command("press", "TARGET", "the press half of `tap` (one frame)", S::Running);
  command("release", "TARGET", "the release half of `tap` (one frame)", S::Running);
  command("drag", "TARGET TARGET2", "press on TARGET, move to TARGET2's place over 10 frames, release", S::Running);
  command("type", "TARGET TEXT", "puts TEXT into the text input TARGET and submits it", S::Running);
  command("choose", "TARGET TEXT", "picks the entry TEXT of the popup list TARGET", S::Running);
  command("key", "back", "the device's back key, in the next frame", S::Running);
  // Has a row of its own because its word holds a target and a handler name, which the shared
  // target lookup of `ExecuteWidgetCommand` would take as one object name.
  table.Add({"invoke", "TARGET.HANDLER [ARG]",
             "runs the click handler of button HANDLER (HANDLER:ARG) below TARGET now, even under a popup",
             S::Running, O::Nothing,
             [](DriverCall& c, std::string& error) { return InvokeButton(c.driver.game().world(), c.words, error); }});
  command("screenshot", "FILE", "draws the current frame with the software renderer into a PNG file", S::Running);

  auto expression = [&table](const char* head, const char* form, const char* help) {
    // The 0 accepts any number of words; `EvaluateWidgetExpression` checks the count itself.
    table.Add(DriverExpressionForm{
        head, form, help, 0, [](Game& game, const std::vector<std::string>& e, std::string& value, std::string& error) {
          return EvaluateWidgetExpression(game.world(), e, value, error);
        }});
  };
  expression("text", "text TARGET",
             "the text of the label (or text input) on or below TARGET; a line break reads `\\n`");
  expression("active", "active TARGET", "whether TARGET is there and active in the hierarchy");
  expression("sprite", "sprite TARGET", "the picture name of the sprite on or below TARGET");
  expression("fill", "fill TARGET", "the fill amount of that sprite");
  expression("alpha", "alpha TARGET", "the alpha of TARGET's widget or panel");
  expression("color", "color TARGET", "the widget's tint as `RRGGBB`");
  expression("pos", "pos TARGET", "the local position x,y");
  expression("depth", "depth TARGET", "the panel's depth, else the widget's");
  expression("field", "field TARGET.NAME", "a field the behaviour on TARGET offers to the driver");
  expression("top", "top TARGET|X,Y", "the object drawn topmost where a pointer would touch (`none`: nothing)");
  expression("hit", "hit TARGET|X,Y", "the object a press there reaches (`none`: nothing)");
}

}  // namespace fw::app

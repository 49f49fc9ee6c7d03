/*
 * Turns events queued by the platform into input state that game code polls and into messages to
 * objects. The queue functions only append; once per frame Latch clears the previous frame's flags
 * and feeds the events in order to Handle, which updates pointer and key state and calls handlers
 * on the spot. The static readers pick frame or fixed-step flags by asking whether a fixed step is
 * running, and AfterFixedStep clears the latter. Objects remembered between events are held as
 * Ref, because they may be gone by the next one.
 */
#include "engine/input.h"

#include <cmath>
#include <exception>
#include <memory>

#include "base/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/world.h"

namespace fw::engine {

namespace {

// Calls f on every enabled behaviour of the object; a failing handler is logged and the others
// still run. Handlers may add or remove components, or destroy the object.
template <class F>
void Deliver(GameObject* obj, const char* what, F&& f) {
  if (!obj || obj->removed()) return;
  // Walking a copy keeps the loop valid when a handler changes the component list. A component
  // freed meanwhile fails to lock, and one added meanwhile gets no call for this message.
  std::vector<std::weak_ptr<Component>> comps(obj->components().begin(), obj->components().end());
  for (auto& weak : comps) {
    auto c = weak.lock();
    if (!c || c->removed()) continue;
    auto* b = dynamic_cast<Behaviour*>(c.get());
    // Tested right before each call, so a behaviour disabled by an earlier handler of the same
    // message is skipped.
    if (!b || !b->isActiveAndEnabled()) continue;
    try {
      f(*b);
    } catch (const std::exception& e) {
      Log::Error(std::string(what) + " of " + b->DebugName() + " failed: " + e.what());
    } catch (...) {
      Log::Error(std::string(what) + " of " + b->DebugName() + " failed");
    }
  }
}

template <class F>
void DeliverExtra(GameObject* obj, const char* what, F&& f) {
  Deliver(obj, what, [&](Behaviour& b) {
    if (auto* r = dynamic_cast<InputReceiver*>(&b)) f(*r);
  });
}

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

Input& Input::Get() {
  static Input input;
  return input;
}

// Call once per world: each call wraps the hooks already there, so a second one would run Latch
// twice per frame, and the second run would clear the flags set by the first.
void Input::Install(World& world) {
  Reset();
  auto& hooks = world.hooks();
  auto previousEvents = hooks.platformEvents;
  World* w = &world;
  hooks.platformEvents = [previousEvents, w] {
    if (previousEvents) previousEvents();
    Input::Get().Latch(*w);
  };
  auto previousStep = hooks.physicsStep;
  // Clearing comes after the earlier hook, so whatever that hook runs still sees the presses.
  hooks.physicsStep = [previousStep](float dt) {
    if (previousStep) previousStep(dt);
    Input::Get().AfterFixedStep();
  };
}

// Sends no OnHover(false) or OnSelect(false) to the objects it forgets, and keeps worldRaycast.
void Input::Reset() {
  queue_.clear();
  pointers_.clear();
  keysFrame_.clear();
  keysFixed_.clear();
  keyPresses_.clear();
  keyTaken_.clear();
  hovered_.reset();
  selected_.reset();
}

void Input::QueuePointerDown(Vec2 position, int pointer) {
  queue_.push_back({Event::Type::Down, pointer, position, KeyCode::Back, {}, {}});
}
void Input::QueuePointerMove(Vec2 position, int pointer) {
  queue_.push_back({Event::Type::Move, pointer, position, KeyCode::Back, {}, {}});
}
void Input::QueuePointerUp(Vec2 position, int pointer) {
  queue_.push_back({Event::Type::Up, pointer, position, KeyCode::Back, {}, {}});
}
void Input::QueueKey(KeyCode key) { queue_.push_back({Event::Type::Key, 0, {}, key, {}, {}}); }
void Input::QueueText(const std::string& utf8) { queue_.push_back({Event::Type::Text, 0, {}, KeyCode::Back, utf8, {}}); }
void Input::QueueScroll(Vec2 position, Vec2 delta) {
  queue_.push_back({Event::Type::Scroll, 0, position, KeyCode::Back, {}, delta});
}

bool Input::InFixedStep() {
  World* w = World::Current();
  return w && w->inFixedStep();
}

// Once pointer 0 has an entry it is returned even while up, because Latch never erases it; this
// keeps the mouse position readable between clicks. Without it, the lowest id that is down or was
// released this frame stands in.
const Input::Pointer* Input::Primary() const {
  auto it = pointers_.find(0);
  if (it != pointers_.end()) return &it->second;
  for (auto& [id, p] : pointers_)
    if (p.down || p.endedFrame) return &p;
  return nullptr;
}

Vec2 Input::mousePosition() {
  const Pointer* p = Get().Primary();
  return p ? p->position : Vec2{};
}

bool Input::GetMouseButtonDown(int button) {
  const Pointer* p = Get().Primary();
  return button == 0 && p && (InFixedStep() ? p->downFixed : p->downFrame);
}

bool Input::GetMouseButton(int button) {
  const Pointer* p = Get().Primary();
  return button == 0 && p && p->down;
}

bool Input::GetMouseButtonUp(int button) {
  const Pointer* p = Get().Primary();
  return button == 0 && p && (InFixedStep() ? p->upFixed : p->upFrame);
}

bool Input::GetKeyDown(KeyCode key) {
  const Input& in = Get();
  return (InFixedStep() ? in.keysFixed_ : in.keysFrame_).count(key) != 0;
}

// Compares press numbers, not flags. The first press makes the count 1 while taken is 0, so the
// first reader gets true and stores 1; a fixed step in the next frame still finds the key set but
// sees 1 == 1 and gets false. Two presses latched together give a single true.
bool Input::TakeKeyDown(KeyCode key) {
  if (!GetKeyDown(key)) return false;
  Input& in = Get();
  const uint64_t press = in.keyPresses_[key];
  uint64_t& taken = in.keyTaken_[key];
  if (taken == press) return false;
  taken = press;
  return true;
}

int Input::touchCount() {
  int n = 0;
  for (auto& [id, p] : Get().pointers_)
    if (p.down || p.endedFrame) ++n;
  return n;
}

Touch Input::GetTouch(int index) {
  int n = 0;
  for (auto& [id, p] : Get().pointers_) {
    if (!(p.down || p.endedFrame)) continue;
    if (n++ != index) continue;
    Touch t;
    t.fingerId = id;
    t.position = p.position;
    t.deltaPosition = p.position - p.framePosition;
    // Began wins over movement, so a finger that goes down and moves in one frame still reports
    // its start.
    t.phase = p.downFrame ? TouchPhase::Began
              : p.endedFrame ? TouchPhase::Ended
              : p.movedFrame ? TouchPhase::Moved
                             : TouchPhase::Stationary;
    return t;
  }
  return {};
}

GameObject* Input::Raycast(World& world, Vec2 worldPoint) const {
  if (GameObject* hit = UIHitTest(UIBuildDrawOrder(world), worldPoint)) return hit;
  // When the hook is set its answer is final: nullptr from it does not fall through to physics.
  if (worldRaycast) return worldRaycast(worldPoint);
  if (Collider2D* c = world.physics().OverlapPoint(worldPoint); c && !c->removed() && c->isActiveAndEnabled())
    return &c->gameObject();
  return nullptr;
}

GameObject* Input::pressedObject() const {
  auto it = pointers_.find(0);
  return it == pointers_.end() ? nullptr : it->second.pressed.get();
}

void Input::Select(GameObject* obj) {
  GameObject* old = selected_.get();
  if (old == obj) return;
  // Stored before the messages, so a handler that reads selectedObject() or calls Select again
  // works from the new selection.
  selected_ = obj ? obj->ref() : Ref<GameObject>();
  DeliverExtra(old, "OnSelect", [](InputReceiver& r) { r.OnSelect(false); });
  DeliverExtra(obj, "OnSelect", [](InputReceiver& r) { r.OnSelect(true); });
}

void Input::Latch(World& world) {
  keysFrame_.clear();
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    Pointer& p = it->second;
    // Released touches go one frame after their release was visible. Pointer 0 stays, keeping its
    // last position for Primary and for the next move's delta.
    if (p.endedFrame && !p.down && it->first != 0) {
      it = pointers_.erase(it);
      continue;
    }
    p.downFrame = p.upFrame = p.movedFrame = p.endedFrame = false;
    // Taken before this frame's events are handled, so deltaPosition spans all their moves.
    p.framePosition = p.position;
    ++it;
  }
  std::set<int> pressedNow;
  size_t handled = 0;
  for (; handled < queue_.size(); ++handled) {
    // A copy, since a handler may queue further events and reallocate the vector. The size is read
    // again each turn, so those events are handled in this same latch.
    const Event e = queue_[handled];
    // With Down, Move, Up queued for one pointer, Down and Move are handled now and Up waits.
    // Everything behind it waits too, other pointers' events included, which preserves the order.
    // An Up followed by a Down passes in one frame.
    if (e.type == Event::Type::Up && pressedNow.count(e.pointer)) break;  // waits for the next frame
    if (e.type == Event::Type::Down) pressedNow.insert(e.pointer);
    Handle(world, e);
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(handled));
}

void Input::AfterFixedStep() {
  // The frame flags are left alone; if a frame runs several fixed steps, only the first sees the
  // press.
  for (auto& [id, p] : pointers_) p.downFixed = p.upFixed = false;
  keysFixed_.clear();
}

void Input::Handle(World& world, const Event& e) {
  switch (e.type) {
    case Event::Type::Key:
      // State is written before delivery, so a handler that calls GetKeyDown already sees this
      // key.
      keysFrame_.insert(e.key);
      keysFixed_.insert(e.key);
      ++keyPresses_[e.key];
      DeliverExtra(selected_.get(), "OnInputKey", [&](InputReceiver& r) { r.OnInputKey(e.key); });
      return;
    case Event::Type::Text:
      DeliverExtra(selected_.get(), "OnInputText", [&](InputReceiver& r) { r.OnInputText(e.text); });
      return;
    case Event::Type::Scroll: {
      // The object under the pointer first, then the ones above it, until one takes the turn.
      Ref<GameObject> at;
      if (GameObject* hit = Raycast(world, e.position)) at = hit->ref();
      while (GameObject* obj = at.get()) {
        bool taken = false;
        // The call stands left of the ||, so each receiver on the object is asked even after one
        // has taken the turn.
        DeliverExtra(obj, "OnScroll", [&](InputReceiver& r) { taken = r.OnScroll(e.delta) || taken; });
        if (taken || !at.get()) return;
        at = at->parent() ? at->parent()->ref() : Ref<GameObject>();
      }
      return;
    }
    case Event::Type::Down: {
      // A second Down without an Up first completes the old press, so its object still gets
      // OnPress(false). The jump counts as travel: held at (0,0) and pressed again at (20,0) adds
      // 20, above the threshold of 12, so no click results.
      if (pointers_[e.pointer].down) Handle(world, {Event::Type::Up, e.pointer, e.position, KeyCode::Back, {}, {}});
      Pointer& p = pointers_[e.pointer];
      p.down = true;
      p.position = p.pressPosition = e.position;
      p.travelled = 0;
      p.downFrame = p.downFixed = true;
      p.endedFrame = false;
      GameObject* hit = Raycast(world, e.position);
      p.pressed = hit ? hit->ref() : Ref<GameObject>();
      // Pressing another object ends the hover. The new one gets no OnHover(true) until the
      // pointer moves unpressed.
      if (e.pointer == 0 && hovered_.get() != hit) {
        DeliverExtra(hovered_.get(), "OnHover", [](InputReceiver& r) { r.OnHover(false); });
        hovered_.reset();
      }
      // Selection changes before OnPress, so the press handler finds its object selected; a press
      // on nothing clears the selection.
      Select(hit);
      Deliver(hit, "OnPress", [](Behaviour& b) { b.OnPress(true); });
      return;
    }
    case Event::Type::Move: {
      Pointer& p = pointers_[e.pointer];
      const Vec2 delta = e.position - p.position;
      p.position = e.position;
      // A repeated position causes neither a Moved phase nor a drag message.
      if (delta.x == 0 && delta.y == 0) return;
      p.movedFrame = true;
      if (p.down) {
        // Sums the path, not the distance from the press: 7 units right and 7 back make 14, so the
        // release is no click although it ends where it began.
        p.travelled += Length(delta);
        Deliver(p.pressed.get(), "OnDrag", [delta](Behaviour& b) { b.OnDrag(delta); });
      } else if (e.pointer == 0) {
        GameObject* hit = Raycast(world, e.position);
        if (hit != hovered_.get()) {
          DeliverExtra(hovered_.get(), "OnHover", [](InputReceiver& r) { r.OnHover(false); });
          hovered_ = hit ? hit->ref() : Ref<GameObject>();
          DeliverExtra(hit, "OnHover", [](InputReceiver& r) { r.OnHover(true); });
        }
      }
      return;
    }
    case Event::Type::Up: {
      Pointer& before = pointers_[e.pointer];
      // A release without a press sets no flags and sends no messages.
      if (!before.down) {
        before.position = e.position;
        return;
      }
      // The last stretch is played as a move, so it reaches OnDrag and counts towards the click
      // threshold.
      if (!(before.position == e.position)) Handle(world, {Event::Type::Move, e.pointer, e.position, KeyCode::Back, {}, {}});
      Pointer& p = pointers_[e.pointer];
      p.down = false;
      p.upFrame = p.upFixed = true;
      p.endedFrame = true;
      // Copied and cleared before the messages, so pressedObject() is already empty for pointer 0
      // inside OnPress(false) and OnClick.
      Ref<GameObject> pressed = p.pressed;
      p.pressed.reset();
      const bool click = p.travelled <= kClickThreshold;
      Deliver(pressed.get(), "OnPress", [](Behaviour& b) { b.OnPress(false); });
      // Evaluated after OnPress(false): an object removed by then gets no click, and the raycast
      // sees the scene as that handler left it. The hit must be the very same object, not a child
      // of it.
      if (click && pressed && Raycast(world, e.position) == pressed.get())
        Deliver(pressed.get(), "OnClick", [](Behaviour& b) { b.OnClick(); });
      return;
    }
  }
}

}  // namespace fw::engine

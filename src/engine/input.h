#pragma once
// Pointer (mouse and touch) and key input. The platform (the window, or the scenario driver)
// queues events at any time; step 1 of each frame latches them:
//   - the state that game code reads (pointer position in layout units, which equal world units;
//     buttons, touches and keys pressed or released in this frame),
//   - pointer messages to the objects under the pointer: OnPress(true) to the topmost touch area
//     under a press, OnPress(false) to the same object on release, OnClick when the release is
//     over that object again and the pointer did not travel more than kClickThreshold on the way,
//     OnDrag(delta) while a pressed pointer moves. Touch areas of the UI come first; when none is
//     hit, the world raycast hook is asked, and without one the physics colliders at the point.
// A press and its release never land in the same frame: a release queued in the frame of its press
// waits for the next one, so every press is seen as held for at least one frame.
//
// In a fixed step, "pressed in this frame" means "since the last fixed step": what step 1 latched
// stays visible to the first fixed step after it, also when a frame runs no fixed step at all.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/math_types.h"
#include "engine/object.h"

namespace fw::engine {

class World;

enum class KeyCode { Back, Return, Backspace };

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // layout units
  Vec2 deltaPosition;  // since the last frame
  TouchPhase phase = TouchPhase::Began;
};

// Optional handlers beyond a behaviour's pointer handlers, found on the behaviours of the object
// concerned: hover (mouse over, no press), selection (the object last pressed), keys and text
// typed while the object is selected.
class InputReceiver {
 public:
  virtual ~InputReceiver() = default;
  virtual void OnHover(bool /*over*/) {}
  virtual void OnSelect(bool /*selected*/) {}
  virtual void OnInputText(const std::string& /*utf8*/) {}
  virtual void OnInputKey(KeyCode /*key*/) {}
  // A mouse wheel turned over the object (or an object below it): `delta` in layout units, as a
  // drag of that distance would move. True when the object took it; otherwise the objects above
  // it are asked in turn.
  virtual bool OnScroll(Vec2 /*delta*/) { return false; }
};

class Input {
 public:
  static Input& Get();

  // Hooks the input into the world's step 1 and its fixed steps; hooks set before keep running,
  // first. A new world starts from a clean state.
  void Install(World& world);
  // Forgets queued events and the latched state.
  void Reset();

  // --- the platform's side ---
  void QueuePointerDown(Vec2 position, int pointer = 0);
  void QueuePointerMove(Vec2 position, int pointer = 0);
  void QueuePointerUp(Vec2 position, int pointer = 0);
  void QueueKey(KeyCode key);
  void QueueText(const std::string& utf8);
  // A turn of the mouse wheel with the pointer at `position`; `delta` as a drag would move the
  // content (layout units), delivered to OnScroll of the object under the pointer or above it.
  void QueueScroll(Vec2 position, Vec2 delta);
  bool hasQueuedEvents() const { return !queue_.empty(); }

  // --- what game code reads (pointer 0 is the mouse or the first finger) ---
  static Vec2 mousePosition();
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  static bool GetKeyDown(KeyCode key);
  // GetKeyDown for a press that is to be acted on once: true for the first reader of a press and
  // false for every later one, also for a fixed step of the next frame that still sees the press.
  // Readers that must not both act on one press (the back key's) take it instead of reading it.
  static bool TakeKeyDown(KeyCode key);
  static int touchCount();
  // The index-th touch of this frame (in pointer order); a default Touch past the end.
  static Touch GetTouch(int index);

  // The object that gets pointer messages at a world point: the topmost UI touch area, else the
  // world raycast's answer (without a hook: the object of the physics collider at the point),
  // else nullptr.
  GameObject* Raycast(World& world, Vec2 worldPoint) const;
  // Replaces the physics point test for objects outside the UI.
  std::function<GameObject*(Vec2 worldPoint)> worldRaycast;

  // The object pressed by pointer 0 and not yet released, or nullptr.
  GameObject* pressedObject() const;
  // The object last pressed (text input goes to it), or nullptr.
  GameObject* selectedObject() const { return selected_.get(); }
  // Makes an object the selected one (nullptr: none), with OnSelect to the old and the new one.
  void Select(GameObject* obj);

  // How far a pointer may travel between press and release for the release to count as a click.
  static constexpr float kClickThreshold = 12.f;

 private:
  struct Event {
    enum class Type { Down, Move, Up, Key, Text, Scroll } type;
    int pointer = 0;
    Vec2 position;
    KeyCode key = KeyCode::Back;
    std::string text;
    Vec2 delta;  // Scroll
  };
  struct Pointer {
    bool down = false;
    Vec2 position;
    Vec2 framePosition;  // where it was at the end of the last latch
    Vec2 pressPosition;
    float travelled = 0;
    Ref<GameObject> pressed;
    // This frame / since the last fixed step.
    bool downFrame = false, upFrame = false, downFixed = false, upFixed = false;
    bool movedFrame = false;
    bool endedFrame = false;  // released in this frame; removed from the touches next frame
  };

  void Latch(World& world);
  void AfterFixedStep();
  void Handle(World& world, const Event& e);
  const Pointer* Primary() const;
  static bool InFixedStep();

  std::vector<Event> queue_;
  std::map<int, Pointer> pointers_;
  std::set<KeyCode> keysFrame_, keysFixed_;
  // Presses latched so far per key, and the press last taken (TakeKeyDown).
  std::map<KeyCode, uint64_t> keyPresses_, keyTaken_;
  Ref<GameObject> hovered_;
  Ref<GameObject> selected_;
};

}  // namespace fw::engine

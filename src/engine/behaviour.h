#pragma once
// Behaviours: components with the engine's handlers. The engine calls them in the frame order of
// World::Frame. A behaviour takes part while it is enabled and its object is active in the hierarchy.
#include <string>

#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace fw::engine {

class Collider2D;

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  bool awoken() const { return awoken_; }

  // Handlers; all optional.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focus*/) {}
  // Pointer handlers, delivered to the topmost widget under the pointer.
  virtual void OnPress(bool /*pressed*/) {}
  virtual void OnClick() {}
  virtual void OnDrag(Vec2 /*delta*/) {}

  // Named fields for tools such as the scenario driver (`field TARGET.NAME`): the value of the
  // field `name` as text, false when this behaviour has no such field. FW_FIELDS (in
  // engine/field_reflection.h) writes both for a list of members.
  virtual bool GetField(const std::string& /*name*/, std::string& /*out*/) const { return false; }
  enum class FieldSet { NoSuchField, Done, BadValue };
  virtual FieldSet SetField(const std::string& /*name*/, const std::string& /*value*/) {
    return FieldSet::NoSuchField;
  }
  // Contact begins of the last physics step: with a trigger, or between two solid colliders.
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter2D(Collider2D& /*other*/) {}

  // Starts a routine hosted by this behaviour: it runs now up to its first wait.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Diagnostic name: the object's name and the behaviour's type.
  std::string DebugName() const;

 private:
  friend class World;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  World* world_ = nullptr;
  size_t worldSlot_ = 0;  // its place in the world's list, so leaving the list needs no search
};

}  // namespace fw::engine

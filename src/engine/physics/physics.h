#pragma once
// 2D physics on Box2D: box, circle and polygon colliders (solid or triggers), bodies, contact
// reports and point/ray hits. Contacts are collected during the step and handed to the behaviours
// of both objects after it, never in the middle of it.
//
// Colliders follow their object's world position and rotation; a collider whose object has a
// dynamic Rigidbody2D moves its object instead. Bodies stay inside this module.
//
// Two triggers on kinematic bodies (creatures that only want to know what they touch, many of
// them resting on top of each other) are not paired by Box2D, whose every step looks at all the
// pairs that overlap and so costs the square of their number. Their overlaps are found here
// instead: when one of them is moved, Box2D's broad phase is asked what lies under it, and the
// pairs that start to overlap are reported like any other contact begin. A pair of them at rest
// costs nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math_types.h"

class b2Body;
class b2Fixture;

namespace fw::engine {

class PhysicsWorld;
class Rigidbody2D;

class Collider2D : public Behaviour {
 public:
  ~Collider2D() override;
  bool isTrigger = false;
  Vec2 offset;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The body on this object or the nearest parent with one (looked up again after a change of
  // components or parents anywhere).
  Rigidbody2D* attachedRigidbody() const;
  // Whether the world point lies inside the collider as it stands now.
  bool OverlapPoint(Vec2 worldPoint) const;

 protected:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  // The shape in local units (before the object's scale); implemented by each kind.
  virtual void AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) = 0;
  // Rebuilds the fixture (after a change of size, radius or points).
  void Refresh();

 private:
  b2Body* body_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  PhysicsWorld* physics_ = nullptr;
  Vec2 builtScale_{1, 1};
  mutable Rigidbody2D* rigidbody_ = nullptr;
  mutable uint64_t rigidbodyGeneration_ = 0;  // GameObject::hierarchyGeneration() of rigidbody_
  // A trigger on a kinematic body: its overlaps with others of its kind are kept here (sorted).
  bool ownPairs_ = false;
  mutable bool placedMoved_ = false;  // moved (or built) since its overlaps were last looked at
  std::vector<Collider2D*> overlaps_;
  uint64_t addedOrder_ = 0;  // when it joined the physics world; orders the contacts that begin at once
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  void SetSize(Vec2 s) {
    size = s;
    Refresh();
  }

 protected:
  void AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;

 protected:
  void AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) override;
};

// A convex polygon of 3 to 8 points, counter-clockwise.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;
  void SetPoints(std::vector<Vec2> p) {
    points = std::move(p);
    Refresh();
  }

 protected:
  void AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) override;
};

enum class BodyType { Static, Kinematic, Dynamic };

class Rigidbody2D : public Behaviour {
 public:
  BodyType bodyType = BodyType::Dynamic;
  float gravityScale = 1.f;
  bool fixedRotation = false;
  // Box2D lets a body that lies still fall asleep, and a sleeping body meets nothing that is moved
  // into it (static colliders placed by their objects wake no one). A body that must notice what
  // comes to it while it keeps still stays awake.
  bool neverSleeps = false;

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  void AddForce(Vec2 f);

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  Vec2 pendingVelocity_;
  bool hasPendingVelocity_ = false;
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
};

class PhysicsWorld {
 public:
  // `unitsPerMeter`: world units per Box2D metre, so bodies of hundreds of layout units stay in the
  // size range Box2D is tuned for.
  explicit PhysicsWorld(float unitsPerMeter = 100.f);
  ~PhysicsWorld();

  void SetGravity(Vec2 g);
  // One step: bodies placed from their objects, Box2D stepped, dynamic bodies written back, the
  // step's contact begins queued.
  void Step(float dt);
  // Delivers the queued contact begins: OnTriggerEnter2D when either collider is a trigger, else
  // OnCollisionEnter2D, to the behaviours of both objects.
  void DeliverContacts();

  // The first collider containing the point (the most recently enabled first), or nullptr.
  Collider2D* OverlapPoint(Vec2 point) const;
  std::vector<Collider2D*> OverlapPointAll(Vec2 point) const;
  // A ray from origin along direction; a zero direction tests the origin point itself.
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e6f) const;

  float unitsPerMeter() const { return unitsPerMeter_; }
  size_t colliderCount() const { return colliders_.size(); }
  size_t pendingContacts() const { return contacts_.size(); }

 private:
  friend class Collider2D;
  struct Impl;
  void Add(Collider2D& c);
  void Remove(Collider2D& c);
  // Forgets the collider's overlaps with others of its kind (they begin again once looked at).
  void DropOverlaps(Collider2D& c);
  // The overlaps of the moved triggers on kinematic bodies, their begins queued.
  void UpdateOwnPairs();

  std::unique_ptr<Impl> impl_;
  float unitsPerMeter_;
  std::vector<Collider2D*> colliders_;
  uint64_t collidersAdded_ = 0;
  struct Contact {
    Ref<Collider2D> a, b;
  };
  std::vector<Contact> contacts_;
};

}  // namespace fw::engine

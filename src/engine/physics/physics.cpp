#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/log.h"
#include "engine/world.h"

namespace fw::engine {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }
}  // namespace

struct PhysicsWorld::Impl : b2ContactListener {
  b2World world{b2Vec2(0, -9.81f)};
  PhysicsWorld* owner = nullptr;

  void BeginContact(b2Contact* contact) override {
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    owner->contacts_.push_back({a->ref<Collider2D>(), b->ref<Collider2D>()});
  }
};

PhysicsWorld::PhysicsWorld(float unitsPerMeter) : impl_(std::make_unique<Impl>()), unitsPerMeter_(unitsPerMeter) {
  impl_->owner = this;
  impl_->world.SetContactListener(impl_.get());
}

PhysicsWorld::~PhysicsWorld() {
  for (Collider2D* c : colliders_) {
    c->body_ = nullptr;
    c->fixture_ = nullptr;
    c->physics_ = nullptr;
  }
}

void PhysicsWorld::SetGravity(Vec2 g) { impl_->world.SetGravity(b2Vec2(g.x / unitsPerMeter_, g.y / unitsPerMeter_)); }

namespace {

// Where the collider's body belongs: the object's world position and turn. A body that is moved
// is woken, so its contacts are looked at in the next step even after it lay still long enough to
// fall asleep; a body already in place is left alone (no broad-phase update).
void PlaceBody(const Collider2D& c, b2Body& body, float upm) {
  const GameObject& o = c.gameObject();
  const Vec3 p = o.position();
  float angle = 0;
  for (const GameObject* g = &o; g; g = g->parent()) angle += g->localEulerAngles.z;
  const b2Vec2 at(p.x / upm, p.y / upm);
  const float turn = angle * kDegToRad;
  const b2Vec2 now = body.GetPosition();
  if (now.x == at.x && now.y == at.y && body.GetAngle() == turn) return;
  body.SetTransform(at, turn);
  body.SetAwake(true);
}

bool Moves(const Rigidbody2D* rb) { return rb && rb->bodyType == BodyType::Dynamic; }

}  // namespace

void PhysicsWorld::Add(Collider2D& c) {
  if (c.body_) return;
  Rigidbody2D* rb = c.attachedRigidbody();
  b2BodyDef def;
  if (rb && rb->bodyType != BodyType::Static) {
    // Box2D makes no contacts between two kinematic bodies; a kinematic body is therefore a
    // dynamic one without gravity that is put back where its object is before every step.
    def.type = b2_dynamicBody;
    def.gravityScale = rb->bodyType == BodyType::Dynamic ? rb->gravityScale : 0.f;
    def.fixedRotation = rb->fixedRotation || rb->bodyType == BodyType::Kinematic;
    def.allowSleep = !rb->neverSleeps;
  } else {
    def.type = b2_staticBody;
  }
  b2Body* body = impl_->world.CreateBody(&def);
  PlaceBody(c, *body, unitsPerMeter_);
  c.body_ = body;
  c.physics_ = this;
  c.builtScale_ = c.gameObject().lossyScale();
  c.AddShape(*this, *body, c.builtScale_);
  c.fixture_ = body->GetFixtureList();
  colliders_.push_back(&c);
}

void PhysicsWorld::Remove(Collider2D& c) {
  if (c.body_) impl_->world.DestroyBody(c.body_);
  c.body_ = nullptr;
  c.fixture_ = nullptr;
  c.physics_ = nullptr;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
}

void PhysicsWorld::Step(float dt) {
  for (Collider2D* c : colliders_) {
    const Vec2 scale = c->gameObject().lossyScale();
    if (scale.x != c->builtScale_.x || scale.y != c->builtScale_.y) c->Refresh();
    Rigidbody2D* rb = c->attachedRigidbody();
    if (Moves(rb)) {
      if (rb->hasPendingVelocity_) {
        c->body_->SetLinearVelocity(b2Vec2(rb->pendingVelocity_.x / unitsPerMeter_, rb->pendingVelocity_.y / unitsPerMeter_));
        rb->hasPendingVelocity_ = false;
      }
      continue;
    }
    PlaceBody(*c, *c->body_, unitsPerMeter_);
    c->body_->SetLinearVelocity(b2Vec2(0, 0));
    c->body_->SetAngularVelocity(0);
  }
  impl_->world.Step(dt, 8, 3);
  for (Collider2D* c : colliders_) {
    if (!Moves(c->attachedRigidbody())) continue;
    const b2Vec2 p = c->body_->GetPosition();
    GameObject& o = c->gameObject();
    const Vec3 old = o.position();
    o.SetPosition({p.x * unitsPerMeter_, p.y * unitsPerMeter_, old.z});
    if (!c->attachedRigidbody()->fixedRotation) o.localEulerAngles.z = c->body_->GetAngle() / kDegToRad;
  }
}

void PhysicsWorld::DeliverContacts() {
  std::vector<Contact> contacts;
  contacts.swap(contacts_);
  for (auto& ct : contacts) {
    Collider2D* a = ct.a.get();
    Collider2D* b = ct.b.get();
    if (!a || !b) continue;
    const bool trigger = a->isTrigger || b->isTrigger;
    auto tell = [trigger](Collider2D& self, Collider2D& other) {
      if (self.removed()) return;
      for (Behaviour* beh : self.gameObject().GetComponents<Behaviour>()) {
        if (!beh->isActiveAndEnabled()) continue;
        try {
          if (trigger) beh->OnTriggerEnter2D(other);
          else beh->OnCollisionEnter2D(other);
        } catch (const std::exception& e) {
          Log::Error(std::string("contact handler of ") + beh->DebugName() + " failed: " + e.what());
        }
      }
    };
    tell(*a, *b);
    if (ct.b.get() && ct.a.get()) tell(*b, *a);
  }
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point) const {
  for (auto it = colliders_.rbegin(); it != colliders_.rend(); ++it)
    if ((*it)->OverlapPoint(point)) return *it;
  return nullptr;
}

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point) const {
  std::vector<Collider2D*> out;
  for (auto it = colliders_.rbegin(); it != colliders_.rend(); ++it)
    if ((*it)->OverlapPoint(point)) out.push_back(*it);
  return out;
}

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance) const {
  const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (len < 1e-9f) {
    RaycastHit2D hit;
    hit.collider = OverlapPoint(origin);
    hit.point = origin;
    return hit;
  }
  struct Callback : b2RayCastCallback {
    Collider2D* best = nullptr;
    b2Vec2 point;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2&, float fr) override {
      best = ColliderOf(f);
      point = p;
      fraction = fr;
      return fr;  // clip the ray: the closest hit wins
    }
  } cb;
  for (Collider2D* c : colliders_)
    if (!Moves(c->attachedRigidbody())) PlaceBody(*c, *c->body_, unitsPerMeter_);
  const b2Vec2 a(origin.x / unitsPerMeter_, origin.y / unitsPerMeter_);
  const b2Vec2 b((origin.x + direction.x / len * distance) / unitsPerMeter_,
                 (origin.y + direction.y / len * distance) / unitsPerMeter_);
  impl_->world.RayCast(&cb, a, b);
  RaycastHit2D hit;
  if (cb.best) {
    hit.collider = cb.best;
    hit.point = {cb.point.x * unitsPerMeter_, cb.point.y * unitsPerMeter_};
    hit.distance = cb.fraction * distance;
  }
  return hit;
}

// --- colliders ---

Collider2D::~Collider2D() {
  if (physics_) physics_->Remove(*this);
}

void Collider2D::OnEnable() {
  if (World* w = gameObject().worldPtr()) w->physics().Add(*this);
}

void Collider2D::OnDisable() {
  if (physics_) physics_->Remove(*this);
}

void Collider2D::OnDestroy() {
  if (physics_) physics_->Remove(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    if (auto* rb = o->GetComponent<Rigidbody2D>()) return rb;
  return nullptr;
}

void Collider2D::Refresh() {
  if (!body_ || !physics_) return;
  if (fixture_) body_->DestroyFixture(fixture_);
  builtScale_ = gameObject().lossyScale();
  AddShape(*physics_, *body_, builtScale_);
  fixture_ = body_->GetFixtureList();
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  if (!fixture_ || !physics_) return false;
  if (!Moves(attachedRigidbody())) PlaceBody(*this, *body_, physics_->unitsPerMeter());
  const float upm = physics_->unitsPerMeter();
  return fixture_->TestPoint(b2Vec2(p.x / upm, p.y / upm));
}

namespace {
b2FixtureDef FixtureFor(const Collider2D& c, const b2Shape& shape) {
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.isSensor = c.isTrigger;
  fd.density = 1.f;
  fd.friction = 0.2f;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  return fd;
}
}  // namespace

void BoxCollider2D::AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) {
  const float upm = world.unitsPerMeter();
  const float hx = std::max(std::fabs(size.x * scale.x) / 2 / upm, 1e-4f);
  const float hy = std::max(std::fabs(size.y * scale.y) / 2 / upm, 1e-4f);
  b2PolygonShape shape;
  shape.SetAsBox(hx, hy, b2Vec2(offset.x * scale.x / upm, offset.y * scale.y / upm), 0);
  b2FixtureDef fd = FixtureFor(*this, shape);
  body.CreateFixture(&fd);
}

void CircleCollider2D::AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) {
  const float upm = world.unitsPerMeter();
  b2CircleShape shape;
  shape.m_radius = std::max(std::fabs(radius * std::max(std::fabs(scale.x), std::fabs(scale.y))) / upm, 1e-4f);
  shape.m_p.Set(offset.x * scale.x / upm, offset.y * scale.y / upm);
  b2FixtureDef fd = FixtureFor(*this, shape);
  body.CreateFixture(&fd);
}

void PolygonCollider2D::AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) {
  const float upm = world.unitsPerMeter();
  if (points.size() < 3 || points.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
    Log::Error("PolygonCollider2D on " + gameObject().name + ": needs 3 to 8 points");
    return;
  }
  b2Vec2 pts[b2_maxPolygonVertices];
  for (size_t i = 0; i < points.size(); ++i)
    pts[i].Set((points[i].x + offset.x) * scale.x / upm, (points[i].y + offset.y) * scale.y / upm);
  // Box2D asserts on a hull it cannot build; refuse what is not a convex polygon of some size.
  const size_t n = points.size();
  bool convex = true;
  float sign = 0;
  for (size_t i = 0; i < n && convex; ++i) {
    const b2Vec2 e1 = pts[(i + 1) % n] - pts[i];
    const b2Vec2 e2 = pts[(i + 2) % n] - pts[(i + 1) % n];
    const float cross = b2Cross(e1, e2);
    if (std::fabs(cross) < 1e-9f || (sign != 0 && (cross > 0) != (sign > 0))) convex = false;
    sign = cross;
  }
  if (!convex) {
    Log::Error("PolygonCollider2D on " + gameObject().name + ": the points make no convex polygon");
    return;
  }
  b2PolygonShape shape;
  shape.Set(pts, static_cast<int32>(n));
  b2FixtureDef fd = FixtureFor(*this, shape);
  body.CreateFixture(&fd);
}

// --- bodies ---


Vec2 Rigidbody2D::velocity() const {
  for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>(true)) {
    if (c->attachedRigidbody() != this || !c->body_ || !c->physics_) continue;
    const b2Vec2 v = c->body_->GetLinearVelocity();
    const float upm = c->physics_->unitsPerMeter();
    return {v.x * upm, v.y * upm};
  }
  return hasPendingVelocity_ ? pendingVelocity_ : Vec2{};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  pendingVelocity_ = v;
  hasPendingVelocity_ = true;
}

void Rigidbody2D::AddForce(Vec2 f) {
  for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>(true)) {
    if (c->attachedRigidbody() != this || !c->body_ || !c->physics_) continue;
    const float upm = c->physics_->unitsPerMeter();
    c->body_->ApplyForceToCenter(b2Vec2(f.x / upm, f.y / upm), true);
    return;
  }
}

}  // namespace fw::engine

/*
 * Simulates 2D physics by giving each enabled collider a Box2D body of its own, measured in metres
 * while the game's objects keep world units. Colliders join through Add when enabled and leave
 * through Remove. Step places bodies from their objects, runs Box2D, looks for overlaps between
 * kinematic triggers and writes dynamic bodies back. Contact begins from Box2D and from
 * UpdateOwnPairs share one queue, contacts_, which DeliverContacts empties into the behaviours
 * once the step is over. Point and ray queries place the non-dynamic bodies again first, so their
 * answers follow objects moved since the last step.
 */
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

// FixtureFor stores the address as a Collider2D, so it must be read back as that same type, not as
// one of the derived colliders.
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The Box2D filter group of triggers on kinematic bodies: a negative group is never paired with
// itself, so Box2D keeps no contacts between two of them (their overlaps are found here).
constexpr int16 kOwnPairsGroup = -1;
}  // namespace

struct PhysicsWorld::Impl : b2ContactListener {
  b2World world{b2Vec2(0, -9.81f)};
  PhysicsWorld* owner = nullptr;

  // Box2D calls this in the middle of its step, while the world is locked and no body may be
  // created or destroyed. The pair is therefore only queued, as refs, because either collider may
  // be gone by the time of delivery.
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

// Colliders may outlive the world. Clearing their pointers keeps their later OnDisable or
// destructor from calling Remove on a dead world; the bodies themselves go with the b2World.
PhysicsWorld::~PhysicsWorld() {
  for (Collider2D* c : colliders_) {
    c->body_ = nullptr;
    c->fixture_ = nullptr;
    c->physics_ = nullptr;
    c->overlaps_.clear();
  }
}

// Takes world units per second squared: at 100 units per metre, a y of -981 becomes Box2D's -9.81.
void PhysicsWorld::SetGravity(Vec2 g) { impl_->world.SetGravity(b2Vec2(g.x / unitsPerMeter_, g.y / unitsPerMeter_)); }

namespace {

// Whether two coordinates of a body (metres or radians) are the same place: Box2D gives back a
// placed body's position through its centre of mass, which may differ in the last bits.
bool Same(float a, float b) { return std::fabs(a - b) <= 1e-6f * (1.f + std::fabs(a)); }

// Where the collider's body belongs: the object's world position and turn. A body that is moved
// is woken, so its contacts are looked at in the next step even after it lay still long enough to
// fall asleep; a body already in place is left alone (no broad-phase update, and it may sleep, so
// Box2D does not look at its contacts with other bodies at rest).
void PlaceBody(const Collider2D& c, b2Body& body, float upm, bool& moved) {
  const GameObject& o = c.gameObject();
  const Vec3 p = o.position();
  float angle = 0;
  // Turns add up along the parents: a child at 15 degrees under a parent at 30 is placed at 45.
  for (const GameObject* g = &o; g; g = g->parent()) angle += g->localEulerAngles.z;
  const b2Vec2 at(p.x / upm, p.y / upm);
  const float turn = angle * kDegToRad;
  const b2Vec2 now = body.GetPosition();
  if (Same(now.x, at.x) && Same(now.y, at.y) && Same(body.GetAngle(), turn)) return;
  body.SetTransform(at, turn);
  body.SetAwake(true);
  // Set but never cleared here, so moves made between steps by queries are remembered until
  // UpdateOwnPairs looks at them.
  moved = true;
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
  // The body is placed before it gets its shape, so the fixture enters the broad phase at the
  // right spot instead of at the origin.
  PlaceBody(c, *body, unitsPerMeter_, c.placedMoved_);
  c.body_ = body;
  c.physics_ = this;
  c.builtScale_ = c.gameObject().lossyScale();
  c.AddShape(*this, *body, c.builtScale_);
  // The body holds one fixture at most, so the head of its list is the one just made, or null when
  // AddShape refused the shape.
  c.fixture_ = body->GetFixtureList();
  c.ownPairs_ = c.fixture_ && c.fixture_->GetFilterData().groupIndex == kOwnPairsGroup;
  // PlaceBody leaves the flag alone for an object that sits at the origin; setting it here makes
  // sure a new collider's first overlaps are looked for.
  c.placedMoved_ = true;
  c.addedOrder_ = ++collidersAdded_;
  colliders_.push_back(&c);
}

// Overlap lists are symmetric: if A lists B, B lists A. Both sides must be cleared together, or a
// partner would keep a pointer to a collider that may be destroyed. No behaviour is told that the
// overlap ended.
void PhysicsWorld::DropOverlaps(Collider2D& c) {
  for (Collider2D* other : c.overlaps_) {
    auto& theirs = other->overlaps_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), &c), theirs.end());
  }
  c.overlaps_.clear();
}

void PhysicsWorld::UpdateOwnPairs() {
  struct Query : b2QueryCallback {
    Collider2D* self = nullptr;
    std::vector<Collider2D*> found;
    std::vector<Collider2D*> begun;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* other = ColliderOf(f);
      // Returning true keeps the query going. Pairs with any other kind of collider are left to
      // Box2D, which reports them through BeginContact.
      if (!other || other == self || !other->ownPairs_ || other->fixture_ != f) return true;
      const b2Fixture* mine = self->fixture_;
      // The broad phase compares only bounding boxes, with a margin, so the shapes themselves are
      // tested before the pair counts.
      if (b2TestOverlap(mine->GetShape(), 0, f->GetShape(), 0, mine->GetBody()->GetTransform(),
                        f->GetBody()->GetTransform()))
        found.push_back(other);
      return true;
    }
  } query;
  for (Collider2D* c : colliders_) {
    // Looking from the moved side is enough, since both lists are updated at once. If both
    // colliders of a pair moved, the first one handled records it and the second finds it already
    // listed, so the begin is queued once.
    if (!c->ownPairs_ || !c->placedMoved_) continue;
    c->placedMoved_ = false;
    if (!c->fixture_) continue;
    query.self = c;
    query.found.clear();
    impl_->world.QueryAABB(&query, c->fixture_->GetAABB(0));
    // Sorted by address for the binary searches below, and because this list becomes the
    // collider's own.
    std::sort(query.found.begin(), query.found.end());
    query.found.erase(std::unique(query.found.begin(), query.found.end()), query.found.end());
    // The pairs that end, then the ones that begin; both sides keep their lists sorted.
    for (Collider2D* other : c->overlaps_)
      if (!std::binary_search(query.found.begin(), query.found.end(), other)) {
        auto& theirs = other->overlaps_;
        // Relies on the lists being symmetric: the other collider does list this one, so
        // lower_bound lands exactly on it.
        theirs.erase(std::lower_bound(theirs.begin(), theirs.end(), c));
      }
    query.begun.clear();
    // With old overlaps A, B and found B, C: A has dropped this collider above, C gains it here
    // and a begin is queued for C, while B stays as it was and is not reported again.
    for (Collider2D* other : query.found)
      if (!std::binary_search(c->overlaps_.begin(), c->overlaps_.end(), other)) {
        auto& theirs = other->overlaps_;
        theirs.insert(std::lower_bound(theirs.begin(), theirs.end(), c), c);
        query.begun.push_back(other);
      }
    // The lists are sorted by address; the contacts that begin are told in the order their
    // colliders were made, so that which of two Puffs touched at once hears first is the same
    // in every run.
    std::sort(query.begun.begin(), query.begun.end(),
              [](const Collider2D* x, const Collider2D* y) { return x->addedOrder_ < y->addedOrder_; });
    for (Collider2D* other : query.begun) contacts_.push_back({c->ref<Collider2D>(), other->ref<Collider2D>()});
    // Comes last because both loops above compare with the old list. Swapping also hands the old
    // buffer to the next query.
    c->overlaps_.swap(query.found);
  }
}

// The overlaps go first, while the partners can still be reached. Destroying the body also
// destroys its fixture, so both pointers are cleared together.
void PhysicsWorld::Remove(Collider2D& c) {
  DropOverlaps(c);
  if (c.body_) impl_->world.DestroyBody(c.body_);
  c.body_ = nullptr;
  c.fixture_ = nullptr;
  c.physics_ = nullptr;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
}

void PhysicsWorld::Step(float dt) {
  for (Collider2D* c : colliders_) {
    const Vec2 scale = c->gameObject().lossyScale();
    // The scale is baked into the Box2D shape, so a changed scale needs a new fixture.
    if (scale.x != c->builtScale_.x || scale.y != c->builtScale_.y) c->Refresh();
    Rigidbody2D* rb = c->attachedRigidbody();
    if (Moves(rb)) {
      if (rb->hasPendingVelocity_) {
        c->body_->SetLinearVelocity(b2Vec2(rb->pendingVelocity_.x / unitsPerMeter_, rb->pendingVelocity_.y / unitsPerMeter_));
        rb->hasPendingVelocity_ = false;
      }
      // A dynamic body is not placed from its object: Box2D owns its position, and the loop after
      // the step overwrites the object's x and y with it.
      continue;
    }
    PlaceBody(*c, *c->body_, unitsPerMeter_, c->placedMoved_);
    // Kinematic bodies are dynamic ones to Box2D, so a collision may have given them speed; it is
    // wiped before it can carry them through this step.
    c->body_->SetLinearVelocity(b2Vec2(0, 0));
    c->body_->SetAngularVelocity(0);
  }
  // Eight velocity and three position iterations of the solver.
  impl_->world.Step(dt, 8, 3);
  // Must follow the Box2D step: the kinematic pairs' begins then queue behind those that Box2D
  // reported in the same step.
  UpdateOwnPairs();
  for (Collider2D* c : colliders_) {
    if (!Moves(c->attachedRigidbody())) continue;
    const b2Vec2 p = c->body_->GetPosition();
    GameObject& o = c->gameObject();
    const Vec3 old = o.position();
    // Box2D knows no depth, so the object keeps its z.
    o.SetPosition({p.x * unitsPerMeter_, p.y * unitsPerMeter_, old.z});
    if (!c->attachedRigidbody()->fixedRotation) o.localEulerAngles.z = c->body_->GetAngle() / kDegToRad;
  }
}

void PhysicsWorld::DeliverContacts() {
  std::vector<Contact> contacts;
  // The queue is taken over whole, so the loop walks a list that handlers cannot change; a contact
  // queued meanwhile waits for the next delivery.
  contacts.swap(contacts_);
  for (auto& ct : contacts) {
    Collider2D* a = ct.a.get();
    Collider2D* b = ct.b.get();
    if (!a || !b) continue;
    // One trigger makes the contact a trigger contact for both sides. It is settled before any
    // handler runs, so a handler that changes isTrigger does not split the pair.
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
    // The first side's handlers may have destroyed either collider, so both refs are looked at
    // again.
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
  // A direction this short cannot be normalised, so the ray shrinks to a point test at its origin,
  // with distance 0.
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
  // Updates bodies although the method is const; any move is flagged, so the next step still looks
  // at its overlaps.
  for (Collider2D* c : colliders_)
    if (!Moves(c->attachedRigidbody())) PlaceBody(*c, *c->body_, unitsPerMeter_, c->placedMoved_);
  const b2Vec2 a(origin.x / unitsPerMeter_, origin.y / unitsPerMeter_);
  // The direction is normalised, so distance counts in world units whatever its length: (0, 3)
  // with distance 50 ends 50 units up.
  const b2Vec2 b((origin.x + direction.x / len * distance) / unitsPerMeter_,
                 (origin.y + direction.y / len * distance) / unitsPerMeter_);
  impl_->world.RayCast(&cb, a, b);
  RaycastHit2D hit;
  if (cb.best) {
    hit.collider = cb.best;
    hit.point = {cb.point.x * unitsPerMeter_, cb.point.y * unitsPerMeter_};
    // The fraction runs along the whole ray: 0.25 of a 200 unit ray is a hit at 50 units.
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

// Disabling, destroying and the destructor may follow one another; the first clears physics_ and
// the rest do nothing.
void Collider2D::OnDisable() {
  if (physics_) physics_->Remove(*this);
}

void Collider2D::OnDestroy() {
  if (physics_) physics_->Remove(*this);
}

// The result is cached, null included, so colliders without a body do not climb the parents on
// every step.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  const uint64_t generation = GameObject::hierarchyGeneration();
  if (rigidbodyGeneration_ == generation) return rigidbody_;
  rigidbody_ = nullptr;
  for (const GameObject* o = &gameObject(); o && !rigidbody_; o = o->parent()) rigidbody_ = o->GetComponent<Rigidbody2D>();
  rigidbodyGeneration_ = generation;
  return rigidbody_;
}

// Outside a physics world nothing is rebuilt; Add builds from the current values later. The old
// fixture must go first, so that the list's head is the new one, or null if the new shape is
// refused.
void Collider2D::Refresh() {
  if (!body_ || !physics_) return;
  if (fixture_) body_->DestroyFixture(fixture_);
  builtScale_ = gameObject().lossyScale();
  AddShape(*physics_, *body_, builtScale_);
  fixture_ = body_->GetFixtureList();
  // A fixture made anew begins its contacts anew, as Box2D does with its own pairs.
  physics_->DropOverlaps(*this);
  ownPairs_ = fixture_ && fixture_->GetFilterData().groupIndex == kOwnPairsGroup;
  placedMoved_ = true;
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  if (!fixture_ || !physics_) return false;
  if (!Moves(attachedRigidbody())) PlaceBody(*this, *body_, physics_->unitsPerMeter(), placedMoved_);
  const float upm = physics_->unitsPerMeter();
  return fixture_->TestPoint(b2Vec2(p.x / upm, p.y / upm));
}

namespace {
// The shape may be a local of the caller, as CreateFixture copies it. The trigger flag and filter
// group are settled here and reach Box2D again only when the fixture is next built.
b2FixtureDef FixtureFor(const Collider2D& c, const b2Shape& shape) {
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.isSensor = c.isTrigger;
  fd.density = 1.f;
  fd.friction = 0.2f;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  const Rigidbody2D* rb = c.attachedRigidbody();
  if (c.isTrigger && rb && rb->bodyType == BodyType::Kinematic) fd.filter.groupIndex = kOwnPairsGroup;
  return fd;
}
}  // namespace

void BoxCollider2D::AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) {
  const float upm = world.unitsPerMeter();
  // Box2D wants half extents: a size of 200 at scale -1.5 and 100 units per metre gives 1.5
  // metres. The sign is dropped here but kept in the offset, so mirroring moves the box to the
  // other side; the floor avoids a box without area.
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
  // A circle cannot be stretched into an ellipse, so the larger scale counts: radius 50 at scale
  // (1, 2) becomes 100 units.
  shape.m_radius = std::max(std::fabs(radius * std::max(std::fabs(scale.x), std::fabs(scale.y))) / upm, 1e-4f);
  shape.m_p.Set(offset.x * scale.x / upm, offset.y * scale.y / upm);
  b2FixtureDef fd = FixtureFor(*this, shape);
  body.CreateFixture(&fd);
}

void PolygonCollider2D::AddShape(PhysicsWorld& world, b2Body& body, Vec2 scale) {
  const float upm = world.unitsPerMeter();
  // A refused polygon leaves the body without a fixture: the collider stays registered but touches
  // nothing.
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
  // Each corner's two edges must turn the same way. The square (0,0), (1,0), (1,1), (0,1) gives 1
  // four times; with its last two points swapped, the second corner gives -1 and fails. Repeated
  // points or three in a line give 0 and are refused too. Either winding passes, so a mirroring
  // scale does no harm.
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
  // Children are searched too, but one with a nearer Rigidbody2D of its own is skipped. The first
  // body found answers; without one, the velocity still waiting for a body does.
  for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>(true)) {
    if (c->attachedRigidbody() != this || !c->body_ || !c->physics_) continue;
    const b2Vec2 v = c->body_->GetLinearVelocity();
    const float upm = c->physics_->unitsPerMeter();
    return {v.x * upm, v.y * upm};
  }
  return hasPendingVelocity_ ? pendingVelocity_ : Vec2{};
}

// Only remembered, since there may be no body yet. The next Step hands it to Box2D if the body is
// dynamic; of several calls before that, the last wins.
void Rigidbody2D::SetVelocity(Vec2 v) {
  pendingVelocity_ = v;
  hasPendingVelocity_ = true;
}

void Rigidbody2D::AddForce(Vec2 f) {
  for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>(true)) {
    if (c->attachedRigidbody() != this || !c->body_ || !c->physics_) continue;
    const float upm = c->physics_->unitsPerMeter();
    // Acts at the centre of mass, so it adds no spin, and wakes a sleeping body. Unlike a
    // velocity, a force is not kept when there is no body to take it.
    c->body_->ApplyForceToCenter(b2Vec2(f.x / upm, f.y / upm), true);
    return;
  }
}

}  // namespace fw::engine

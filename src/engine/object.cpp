/*
 * Keeps the object tree consistent: parents own their children, and activity, scale and position
 * are worked out by walking up the parents on demand. Changes of activity or parent compare the
 * effective activity before and after, then notify the behaviours below. Destruction is only
 * requested here; the world is flagged to carry it out, and MarkRemoved then makes every Ref into
 * the subtree read as empty.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>

#include "engine/behaviour.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace fw::engine {

namespace {
// Relaxed order suffices because the number only tells whether something changed and publishes no
// other data.
std::atomic<uint64_t> gHierarchyGeneration{1};
void HierarchyChanged() { gHierarchyGeneration.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

uint64_t GameObject::hierarchyGeneration() { return gHierarchyGeneration.load(std::memory_order_relaxed); }


GameObject::GameObject(std::string n, World* world) : name(std::move(n)), world_(world) {}

GameObject::~GameObject() = default;

Vec3 GameObject::position() const {
  return parent_ ? Transform2D::World(*parent_).ApplyWithZ(localPosition) : localPosition;
}

void GameObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  Transform2D inv;
  // A parent that cannot be inverted, such as one scaled to zero, leaves the local position
  // unchanged.
  if (Transform2D::World(*parent_).Invert(inv)) localPosition = inv.ApplyWithZ(world);
}

Vec2 GameObject::lossyScale() const {
  Vec2 s{1, 1};
  for (const GameObject* o = this; o; o = o->parent()) {
    s.x *= o->localScale.x;
    s.y *= o->localScale.y;
  }
  return s;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent())
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  // Must be read before the flag changes; under an inactive parent both readings are false and no
  // handler runs.
  const bool was = activeInHierarchy();
  active_ = active;
  PropagateActive(was);
}

// Delivers OnEnable/OnDisable (and a first Awake) to behaviours whose effective activity changed.
void GameObject::PropagateActive(bool wasActive) {
  const bool now = activeInHierarchy();
  if (now == wasActive) return;
  std::vector<Behaviour*> bs = GetComponentsInChildren<Behaviour>(true);
  for (Behaviour* b : bs) {
    if (!b->gameObject().activeInHierarchy() && now) continue;  // an inactive descendant stays off
    if (now) {
      // A behaviour not yet awake is queued rather than enabled here; FlushAwake takes the queue
      // after the loop.
      if (!b->awoken_ && world_) {
        world_->pendingAwake_.push_back(b);
      } else if (b->enabled_ && !b->enabledCalled_) {
        b->enabledCalled_ = true;
        b->OnEnable();
      }
    } else if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
  }
  if (now && world_) world_->FlushAwake();
}

GameObject& GameObject::AddChild(std::string childName) {
  auto child = std::make_shared<GameObject>(std::move(childName), world_);
  child->parent_ = this;
  child->persistent_ = persistent_;
  children_.push_back(child);
  return *child;
}

void GameObject::SetParent(GameObject* newParent) {
  if (!newParent && world_) newParent = &world_->sceneRoot();
  if (newParent == parent_ || newParent == this) return;
  // Walks up from the new parent; meeting this object means the target lies in its own subtree.
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The parent's list holds the owning pointer, so without this one the erase below could free the
  // object in mid-move.
  std::shared_ptr<GameObject> self = shared_from_this();
  HierarchyChanged();
  const bool was = activeInHierarchy();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(self);
    persistent_ = newParent->persistent_;
  }
  PropagateActive(was);
}

int GameObject::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

GameObject* GameObject::FindChild(const std::string& childName) const {
  for (auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
  HierarchyChanged();
  // The owner is set before Register, so the world can already reach the object through the
  // behaviour.
  c->owner_ = this;
  components_.push_back(c);
  if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && world_) world_->Register(*b);
}

void GameObject::Destroy() {
  // Repeated requests have no effect, and the object stays usable until the world removes it.
  if (destroyRequested_ || removed_) return;
  destroyRequested_ = true;
  if (world_) world_->destroyPending_ = true;
}

void GameObject::MarkRemoved() {
  HierarchyChanged();
  removed_ = true;
  // Marks the whole subtree, so a Ref to a descendant also reads empty while something still holds
  // the memory.
  for (auto& c : children_) c->MarkRemoved();
}

GameObject* GameObject::Search(const std::string& objectName) {
  if (name == objectName) return this;
  // A deep match under an earlier child wins over a direct child that comes later.
  for (auto& c : children_)
    if (GameObject* hit = c->Search(objectName)) return hit;
  return nullptr;
}

}  // namespace fw::engine

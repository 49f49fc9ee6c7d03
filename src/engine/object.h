#pragma once
// Scene objects and their components. A scene is a tree of named objects with a local transform, an
// active flag, a tag and components. Objects and components are owned by their parent object;
// everything else holds a Ref, which reads as empty once the object has been destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math_types.h"

namespace fw::engine {

class GameObject;
class Component;
class World;

// A reference that becomes empty when its object (or the object owning its component) is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  explicit Ref(const std::shared_ptr<T>& p) : p_(p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : p_(other.weak()) {}  // NOLINT

  // The object, or nullptr when it is gone (removed at the end of the frame it was destroyed in).
  T* get() const {
    if (auto s = p_.lock(); s && !s->removed()) return s.get();
    return nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* o) const { return get() == o; }
  void reset() { p_.reset(); }
  const std::weak_ptr<T>& weak() const { return p_; }

 private:
  std::weak_ptr<T> p_;
};

class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component() = default;
  GameObject& gameObject() const { return *owner_; }
  // True once the owning object has been removed from the world.
  bool removed() const;
  // A reference to this component typed as T (T must be this component's type or a base).
  template <class T>
  Ref<T> ref() {
    return Ref<T>(std::static_pointer_cast<T>(shared_from_this()));
  }

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
};

class Behaviour;

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  explicit GameObject(std::string name, World* world = nullptr);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  // Local transform. Rotation is Euler angles in degrees; the 2D game turns about z only.
  Vec3 localPosition;
  Vec3 localScale{1, 1, 1};
  Vec3 localEulerAngles;

  // World (scene) position: the parents' translations, rotations about z and scales applied.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  // The product of the scales of this object and its parents (x and y).
  Vec2 lossyScale() const;

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  // Creates a child object at the end of the children.
  GameObject& AddChild(std::string childName);
  // Moves this object under another parent (nullptr: the scene root), keeping its local transform.
  void SetParent(GameObject* newParent);
  // Index among the parent's children.
  int GetSiblingIndex() const;
  // The first direct child with this name, or nullptr.
  GameObject* FindChild(const std::string& childName) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(c);
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object's components of type T, then its children's, depth first.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }
  World& world() const { return *world_; }
  World* worldPtr() const { return world_; }

  // Requests destruction at the end of the frame (children included).
  void Destroy();
  bool destroyRequested() const { return destroyRequested_; }
  bool removed() const { return removed_; }

  // Depth-first search by name: this object first, then each child with its whole subtree.
  GameObject* Search(const std::string& objectName);

  // Bumped whenever any object gains a component, changes its parent or is removed, so what was
  // looked up along the parents (a collider's body) can be kept until the next change.
  static uint64_t hierarchyGeneration();

 private:
  friend class World;
  friend class Behaviour;
  void Attach(std::shared_ptr<Component> c);
  void PropagateActive(bool wasActive);
  void MarkRemoved();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }

  World* world_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  bool active_ = true;
  bool destroyRequested_ = false;
  bool removed_ = false;
  bool persistent_ = false;
};

inline bool Component::removed() const { return owner_ == nullptr || owner_->removed(); }

}  // namespace fw::engine

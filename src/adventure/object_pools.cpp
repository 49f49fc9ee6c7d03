/*
 * Lends course objects and scenery out and takes them back for reuse. For the course, Start fills
 * the pools from the templates, PopObject activates the front object, and PushObject hides, resets
 * and appends it. A popped course object stands still at the pool's origin, so the caller must
 * place it and set isMove. The mountain pools differ: they build nothing, the pop itself sets
 * isMove, and whether an object is active is left alone.
 */
#include "adventure/object_pools.h"

#include <algorithm>

#include "base/log.h"

namespace fw {

using engine::GameObject;
using TYPE = ObjectPoolMrg::TYPE;

namespace {
// TypeOfTag searches this list too, so a type left out would neither be filled at the start nor be
// found by its tag.
constexpr TYPE kFillOrder[] = {TYPE::COIN, TYPE::HEART, TYPE::LEAF, TYPE::BRICK, TYPE::BIRD, TYPE::PLANE, TYPE::PUFF};
}

const char* ObjectPoolMrg::TagOf(TYPE type) {
  switch (type) {
    case TYPE::COIN: return "Coin";
    case TYPE::HEART: return "Heart";
    case TYPE::LEAF: return "Leaf";
    case TYPE::BRICK: return "Brick";
    case TYPE::BIRD: return "madbird";
    case TYPE::PLANE: return "paperair";
    case TYPE::PUFF: return "bonus_puff";
    default: return "Untagged";
  }
}

TYPE ObjectPoolMrg::TypeOfTag(const std::string& tag) {
  for (TYPE t : kFillOrder)
    if (tag == TagOf(t)) return t;
  return TYPE::NONE;
}

int ObjectPoolMrg::InitialCount(TYPE type) {
  switch (type) {
    case TYPE::COIN: return 20;
    case TYPE::HEART:
    case TYPE::LEAF:
    case TYPE::BRICK: return 10;
    case TYPE::BIRD:
    case TYPE::PLANE:
    case TYPE::PUFF: return 3;
    default: return 0;
  }
}

std::vector<engine::Ref<GameObject>>* ObjectPoolMrg::FreeList(TYPE type) {
  switch (type) {
    case TYPE::COIN: return &coinPool;
    case TYPE::HEART: return &heartPool;
    case TYPE::LEAF: return &leafPool;
    case TYPE::BRICK: return &brickPool;
    case TYPE::BIRD: return &birdPool;
    case TYPE::PLANE: return &planePool;
    case TYPE::PUFF: return &puffPool;
    default: return nullptr;
  }
}

void ObjectPoolMrg::Start() {
  // The guard keeps a second Start from doubling the pools. The templates must be set before the
  // first one, since a failed fill is not repeated here.
  if (filled_) return;
  filled_ = true;
  for (TYPE t : kFillOrder) CreatObject(t, InitialCount(t));
}

void ObjectPoolMrg::CreatObject(TYPE type, int max) {
  auto* list = FreeList(type);
  const auto& make = templates[static_cast<size_t>(type)];
  // A type without a template adds nothing to its list, which PopObject then reports as null.
  if (!list || !make) {
    engine::Log::Error(std::string("ObjectPoolMrg: no template for ") + TagOf(type));
    return;
  }
  for (int i = 0; i < max; ++i) {
    GameObject& obj = make(gameObject());
    obj.localScale = {1, 1, 1};
    obj.localPosition = {0, 0, 0};
    obj.tag = TagOf(type);
    Reset(obj, type);
    obj.SetActive(false);
    list->push_back(obj.ref());
    ++created_[static_cast<size_t>(type)];
  }
}

GameObject* ObjectPoolMrg::PopObject(TYPE type) {
  auto* list = FreeList(type);
  if (!list) return nullptr;
  // Objects destroyed with the scene leave empty references; they are skipped.
  while (!list->empty() && !list->front()) list->erase(list->begin());
  // When all objects of the type are out, the pool grows by one.
  if (list->empty()) CreatObject(type, 1);
  if (list->empty()) return nullptr;
  GameObject* obj = list->front().get();
  list->erase(list->begin());
  obj->SetActive(true);
  return obj;
}

void ObjectPoolMrg::PushObject(GameObject& obj, TYPE type) {
  obj.SetActive(false);
  obj.SetParent(&gameObject());
  obj.localPosition = {0, 0, 0};
  Reset(obj, type);
  auto* list = FreeList(type);
  // TYPE::NONE has no list: such an object is hidden and reparented but not offered again.
  if (!list) return;
  // A double push must not list the object twice, or two later pops would hand out the same one.
  if (std::none_of(list->begin(), list->end(), [&obj](const auto& r) { return r.get() == &obj; }))
    list->push_back(obj.ref());
}

// Stops the motion and drops a path, but leaves speed, damage and level at their last values, so
// these have to be set after a pop.
void ObjectPoolMrg::Reset(GameObject& obj, TYPE type) {
  switch (type) {
    case TYPE::BRICK:
      if (auto* b = obj.GetComponent<Cell_Brick>()) {
        b->isMove = false;
        if (b->sprite) {
          b->sprite->type = engine::UISprite::Type::Tiled;
          b->sprite->MakePixelPerfect();
        }
      }
      break;
    case TYPE::BIRD:
    case TYPE::PLANE:
      if (auto* e = obj.GetComponent<Enemy_Object>()) {
        e->isMove = false;
        e->path.reset();
        if (e->coll) e->coll->isTrigger = true;
      }
      break;
    case TYPE::COIN:
    case TYPE::LEAF:
    case TYPE::HEART:
    case TYPE::PUFF:
      if (auto* b = obj.GetComponent<Cell_Bonus>()) {
        b->isMove = false;
        if (b->coll) b->coll->isTrigger = true;
      }
      break;
    default:
      break;
  }
}

// --- mountains ---

void MountainMrg::Start() { gameObject().localPosition = {654, 0, 0}; }

Cell_Mountain* MountainMrg::PopObject(MountainType type) {
  auto& list = type == MountainType::MIDDLE ? pool_middle : type == MountainType::BIG ? pool_big : pool_small;
  // NONE falls back to the small pool and is stored as SMALL, so the object wraps round in
  // Cell_Mountain::FixedUpdate.
  const MountainType listType = type == MountainType::MIDDLE || type == MountainType::BIG ? type : MountainType::SMALL;
  while (!list.empty() && !list.front()) list.erase(list.begin());
  if (list.empty()) return nullptr;
  GameObject* obj = list.front().get();
  list.erase(list.begin());
  auto* m = obj->GetComponent<Cell_Mountain>();
  if (!m) return nullptr;
  m->isMove = true;
  m->type = listType;
  return m;
}

void MountainMrg::PushObject(GameObject& obj, MountainType type) {
  obj.SetParent(&gameObject());
  // At x 0 the mountain is right of its default leaving bound, so FixedUpdate does not push it
  // again; the list itself is not searched for duplicates.
  obj.localPosition = {0, gameObject().localPosition.y, 0};
  auto* m = obj.GetComponent<Cell_Mountain>();
  std::vector<engine::Ref<GameObject>>* list = nullptr;
  if (type == MountainType::BIG) list = &pool_big;
  else if (type == MountainType::MIDDLE) list = &pool_middle;
  else if (type == MountainType::SMALL) list = &pool_small;
  if (!list) return;
  if (m) m->isMove = false;
  list->push_back(obj.ref());
}

}  // namespace fw

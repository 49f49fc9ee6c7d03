#pragma once
// The adventure's pools: ObjectPoolMrg keeps the course's reusable objects by type, MountainMrg the
// background mountains and the four ground strips. Popping an empty course pool makes one more
// object; nothing is destroyed while the run lasts.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "adventure/course_objects.h"
#include "engine/behaviour.h"
#include "engine/object.h"

namespace fw {

class ObjectPoolMrg : public engine::Behaviour {
 public:
  enum class TYPE : int { NONE = 0, COIN = 1, LEAF = 2, HEART = 3, BRICK = 4, BIRD = 5, PLANE = 6, PUFF = 7 };
  static constexpr int kTypes = 8;

  // Builds one object of a type under `parent` (the scene's templates).
  using Template = std::function<engine::GameObject&(engine::GameObject& parent)>;
  std::array<Template, kTypes> templates;

  std::vector<engine::Ref<engine::GameObject>> coinPool, heartPool, leafPool, brickPool, birdPool, planePool, puffPool;

  void Start() override;
  void CreatObject(TYPE type, int max);
  engine::GameObject* PopObject(TYPE type);
  void PushObject(engine::GameObject& obj, TYPE type);

  // The tag and the initial count of a type's objects.
  static const char* TagOf(TYPE type);
  static TYPE TypeOfTag(const std::string& tag);
  static int InitialCount(TYPE type);
  // How many objects of the type have been made in all (free or in use).
  int created(TYPE type) const { return created_[static_cast<int>(type)]; }
  std::vector<engine::Ref<engine::GameObject>>* FreeList(TYPE type);

 private:
  void Reset(engine::GameObject& obj, TYPE type);
  std::array<int, kTypes> created_{};
  bool filled_ = false;
};

class MountainMrg : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> pool_big, pool_middle, pool_small;
  engine::GameObject* bottom_setA_0 = nullptr;
  engine::GameObject* bottom_setA_1 = nullptr;
  engine::GameObject* bottom_setB_0 = nullptr;
  engine::GameObject* bottom_setB_1 = nullptr;

  void Start() override;
  Cell_Mountain* PopObject(MountainType type);
  void PushObject(engine::GameObject& obj, MountainType type);
};

}  // namespace fw

#pragma once
// Three small components of the tree: a tappable Puff, the persistent Puff manager it reports to,
// and a pooler that wakes spawn points while there are few Puffs about.
#include <cstdint>
#include <vector>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/routine.h"

namespace fw {

// A tap on the object's collider harvests it through the Puff manager.
class Puff_OnTree : public engine::Behaviour {
 public:
  void OnPress(bool pressed) override;
};

// One instance for the whole process: a second one destroys its own object.
class PuffManager : public engine::Behaviour {
 public:
  static PuffManager* instance;
  int32_t max_possession_count = 40;

  FW_FIELDS(max_possession_count)

  void Awake() override;
  void OnDestroy() override;
  ~PuffManager() override;
  void HarvestPuff();
};

// When the scene starts and then every spawnInterval seconds: counts the objects tagged "Puff" and,
// with fewer than max_spawn_cnt, activates one spawn point picked at random.
class PuffPooler : public engine::Behaviour {
 public:
  std::vector<engine::GameObject*> puffSpawns;
  float spawnInterval = 5.f;
  int32_t max_spawn_cnt = 10;
  int32_t current_spawn_cnt = 0;

  FW_FIELDS(spawnInterval, max_spawn_cnt, current_spawn_cnt)

  void Start() override;

  // The active objects tagged "Puff" in the scene.
  static int32_t CountPuffs(engine::World& world);

 private:
  engine::Routine SpawnLoop();
  void SpawnOnce();
};

}  // namespace fw

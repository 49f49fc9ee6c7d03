/*
 * Turns a press on a Puff into a call on one shared manager, and wakes spawn points on a timer
 * while the scene holds too few Puffs. The press handler reaches the manager through a static
 * pointer that Awake claims and that teardown releases, so a press with no manager present does
 * nothing. The pooler works independently of both, as a coroutine that recounts the scene before
 * each activation.
 */
#include "tree/tree_components.h"

#include "base/log.h"
#include "engine/random.h"
#include "engine/world.h"

namespace fw {

void Puff_OnTree::OnPress(bool pressed) {
  if (pressed && PuffManager::instance) PuffManager::instance->HarvestPuff();
}

PuffManager* PuffManager::instance = nullptr;

void PuffManager::Awake() {
  if (instance && instance != this) {
    gameObject().Destroy();
    return;
  }
  instance = this;
  // Survives scene changes: kept as a top-level object of the surviving root.
  engine::GameObject* top = &gameObject();
  while (top->parent() && top->parent() != &top->world().sceneRoot() &&
         top->parent() != &top->world().persistentRoot())
    top = top->parent();
  if (top->parent() == &top->world().sceneRoot()) top->world().DontDestroyOnLoad(*top);
}

void PuffManager::OnDestroy() {
  // A duplicate that Awake destroyed passes through here as well; the comparison keeps it from
  // clearing the first manager's pointer.
  if (instance == this) instance = nullptr;
}

PuffManager::~PuffManager() {
  if (instance == this) instance = nullptr;
}

void PuffManager::HarvestPuff() { engine::Log::Info("Puff was harvested!!"); }

void PuffPooler::Start() { StartCoroutine(SpawnLoop()); }

engine::Routine PuffPooler::SpawnLoop() {
  for (;;) {
    SpawnOnce();
    // A zero or negative interval falls back to 5 seconds, so the endless loop has a real wait in
    // each round.
    co_await engine::WaitForSeconds{spawnInterval > 0 ? spawnInterval : 5.0};
  }
}

namespace {
void CountTagged(const engine::GameObject& obj, int32_t& n) {
  // An inactive object hides its whole subtree from the count, so a tagged child under a
  // switched-off parent is not counted.
  if (!obj.activeSelf()) return;
  if (obj.tag == "Puff") ++n;
  for (auto& child : obj.children()) CountTagged(*child, n);
}
}  // namespace

int32_t PuffPooler::CountPuffs(engine::World& world) {
  int32_t n = 0;
  CountTagged(world.sceneRoot(), n);
  return n;
}

void PuffPooler::SpawnOnce() {
  current_spawn_cnt = CountPuffs(gameObject().world());
  if (current_spawn_cnt >= max_spawn_cnt || puffSpawns.empty()) return;
  // The pick does not skip spawn points that are already active, so a round can leave the count
  // unchanged.
  const int pick = engine::Random::Game().Range(0, static_cast<int>(puffSpawns.size()));
  if (auto* spawn = puffSpawns[static_cast<size_t>(pick)]) spawn->SetActive(true);
}

}  // namespace fw

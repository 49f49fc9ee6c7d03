/*
 * Runs each delayed callback as a coroutine on one host object, which Get creates on demand.
 * Timeouts add an id that is looked up when the wait ends.
 */
#include "core/coroutine_manager.h"

#include <algorithm>
#include <limits>

#include "base/log.h"
#include "engine/world.h"

namespace fw {

using engine::Routine;
using engine::WaitForSeconds;
using engine::World;

std::vector<int64_t> CoroutineManager::validCoroutines;
int64_t CoroutineManager::ID_GENERATOR = 0;
CoroutineManager* CoroutineManager::mSingleton = nullptr;

CoroutineManager& CoroutineManager::Get() {
  // A host already marked for destruction counts as gone, since a wait started on it would die
  // with it.
  if (!mSingleton || mSingleton->removed() || mSingleton->gameObject().destroyRequested()) {
    auto& obj = World::Get().CreateObject("CoroutineManager");
    mSingleton = &obj.AddComponent<CoroutineManager>();
    World::Get().FlushAwake();
  }
  return *mSingleton;
}

void CoroutineManager::OnDestroy() {
  // A replacement may exist by the time the old host is destroyed; the check keeps its pointer.
  if (mSingleton == this) mSingleton = nullptr;
}

namespace {
Routine WaitThenCall(double delay, CoroutineManager::Callback callback) {
  co_await WaitForSeconds{delay};
  callback();
}
}  // namespace

void CoroutineManager::StartWait(Callback callback, float delay) {
  StartCoroutine(WaitThenCall(delay, std::move(callback)));
}

void CoroutineManager::PerformWithDelay(Callback callback, float delay) {
  // The smallest positive float, so just zero and negative delays run at once.
  if (delay < std::numeric_limits<float>::denorm_min()) {
    callback();
    return;
  }
  Get().StartWait(std::move(callback), delay);
}

int64_t CoroutineManager::SetTimeout(Callback callback, float delay) {
  if (delay <= 0) {
    callback();
    return -1;
  }
  // Ids start at 1 and cannot clash with the -1 of an immediate call.
  const int64_t id = ++ID_GENERATOR;
  validCoroutines.push_back(id);
  Get().StartWait(
      [id, cb = std::move(callback)] {
        if (std::find(validCoroutines.begin(), validCoroutines.end(), id) != validCoroutines.end()) cb();
      },
      delay);
  return id;
}

// The wait itself goes on and finds its id missing at the end. Unknown ids, -1 included, are
// ignored.
void CoroutineManager::ClearTimeout(int64_t id) {
  auto it = std::find(validCoroutines.begin(), validCoroutines.end(), id);
  if (it != validCoroutines.end()) validCoroutines.erase(it);
}

}  // namespace fw

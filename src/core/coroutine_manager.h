#pragma once
// Delayed callbacks: run a callback once after a delay in seconds of game time, optionally with an
// id that can cancel it. The waits run on a host object of the current scene, so a scene change
// drops every delayed call that has not run yet.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace fw {

class CoroutineManager : public engine::Behaviour {
 public:
  using Callback = std::function<void()>;

  // The host object "CoroutineManager" of the current scene, created when absent.
  static CoroutineManager& Get();

  static void PerformWithDelay(Callback callback, float delay);
  // Returns the id, or -1 when the delay was 0 or negative and the callback already ran.
  static int64_t SetTimeout(Callback callback, float delay);
  static void ClearTimeout(int64_t id);

  // Static state: ids of timeouts that may still fire, and the last id handed out.
  static std::vector<int64_t> validCoroutines;
  static int64_t ID_GENERATOR;

  void OnDestroy() override;

 private:
  static CoroutineManager* mSingleton;
  void StartWait(Callback callback, float delay);
};

}  // namespace fw

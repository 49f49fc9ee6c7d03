#pragma once
// The engine instance: the current scene's objects, objects that survive scene changes, the frame
// loop, routines, tweens and the clock.
//
// One main-loop iteration (Frame), dt clamped to 1/3 s:
//   1. platform events: latched input, focus changes -> OnApplicationFocus on every live behaviour
//   2. fixed steps of fixedDeltaTime while the accumulator holds one: FixedUpdate, physics, contacts
//   3. Start of behaviours that have not started
//   4. Update, in creation order
//   5. routines whose wait has ended
//   6. tweens
//   7. LateUpdate (then the after-late hook)
//   8. drawing hook
//   9. end of frame: destroyed objects removed; a requested scene load replaces the scene
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "engine/behaviour.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace fw::engine {

class TweenEngine;
class PhysicsWorld;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The live engine instance (the newest World constructed and not yet destroyed).
  static World* Current();
  static World& Get();

  // --- time ---
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr double kMaxFrameTime = 1.0 / 3.0;
  double time() const { return time_; }
  // The frame time, or the fixed step time while fixed steps run.
  float deltaTime() const { return inFixedStep_ ? kFixedDeltaTime : deltaTime_; }
  float fixedDeltaTime() const { return kFixedDeltaTime; }
  int64_t frameCount() const { return frameCount_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 60; }
  bool inFixedStep() const { return inFixedStep_; }

  // --- objects ---
  // A new top-level object of the current scene.
  GameObject& CreateObject(std::string name);
  // Keeps a top-level object (with its subtree) across scene changes.
  void DontDestroyOnLoad(GameObject& obj);
  GameObject& sceneRoot() { return *sceneRoot_; }
  GameObject& persistentRoot() { return *persistentRoot_; }
  // Depth-first search by name over the scene's objects, then the surviving ones.
  GameObject* Find(const std::string& name);
  // Delivers pending Awake/OnEnable calls (after a scene or a template has been built).
  void FlushAwake();

  // --- scenes ---
  using SceneBuilder = std::function<void(World&)>;
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const;
  // Requests a scene load; it happens at the end of the current frame.
  void LoadScene(const std::string& name);
  // Replaces the scene now (for the first scene and for set-up outside the frame loop).
  bool LoadSceneNow(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }
  bool sceneLoadPending() const { return !pendingScene_.empty(); }

  // --- frame ---
  void Frame(double dt);
  void QueueFocus(bool focus);
  struct Hooks {
    std::function<void()> platformEvents;              // step 1, before focus changes
    std::function<void(float)> physicsStep;            // step 2, after FixedUpdate
    std::function<void()> contacts;                    // step 2, after the physics step
    std::function<void()> afterLateUpdate;             // step 7
    std::function<void()> draw;                        // step 8
  };
  Hooks& hooks() { return hooks_; }
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- routines ---
  RoutineId StartRoutine(Behaviour& host, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Behaviour& host);
  size_t routineCount() const;

  // --- services ---
  TweenEngine& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }
  TrustedClock& clock() { return *clock_; }
  void SetClock(std::unique_ptr<TrustedClock> clock) { clock_ = std::move(clock); }

  // Registered behaviours, for diagnostics and tests.
  size_t behaviourCount() const;

 private:
  friend class GameObject;
  friend class Behaviour;
  struct RunningRoutine {
    RoutineId id;
    std::weak_ptr<Component> host;
    const Behaviour* hostPtr;
    Routine::Handle handle;
  };

  void Register(Behaviour& b);
  void Unregister(Behaviour& b);
  void RunFixedSteps(double dt);
  void RunStarts();
  void RunRoutines();
  void EndOfFrame();
  void RemoveDestroyed(GameObject& obj);
  void DestroyNow(GameObject& obj);
  void NotifyDestroyed(GameObject& obj);
  bool ResumeRoutine(RunningRoutine& r);
  void CompactBehaviours();
  template <class F>
  void ForEachBehaviour(F&& f);

  std::shared_ptr<GameObject> sceneRoot_;
  std::shared_ptr<GameObject> persistentRoot_;
  std::vector<Behaviour*> behaviours_;  // creation order; null slots compacted at frame end
  std::vector<Behaviour*> pendingAwake_;
  std::vector<RunningRoutine> routines_;
  RoutineId nextRoutineId_ = 1;
  std::map<std::string, SceneBuilder> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  std::vector<bool> pendingFocus_;
  Hooks hooks_;
  std::unique_ptr<TweenEngine> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<TrustedClock> clock_;
  double time_ = 0;
  double accumulator_ = 0;
  float deltaTime_ = 0;
  int64_t frameCount_ = 0;
  int targetFrameRate_ = 60;
  bool inFixedStep_ = false;
  bool quitRequested_ = false;
  bool destroyPending_ = false;
  World* previous_ = nullptr;
};

}  // namespace fw::engine

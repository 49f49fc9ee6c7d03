/*
 * Runs the frame loop over the objects, behaviours, routines, tweens and physics it holds.
 * Behaviours enter through Register, are woken by FlushAwake and started by RunStarts before they
 * join the update passes, and Frame calls these stages in a fixed order. Objects marked for
 * destruction are collected in EndOfFrame, where a scene change requested by LoadScene also
 * happens. Entries in the behaviour and routine lists are emptied in place and erased later, so
 * loops by index stay valid while callbacks change the lists.
 */
#include "engine/world.h"

#include <algorithm>
#include <exception>

#include "base/log.h"
#include "engine/physics/physics.h"
#include "engine/tween.h"

namespace fw::engine {

namespace {
// The most recently constructed world; its destructor puts the previous one back, so worlds nest
// when destroyed in reverse order.
World* g_current = nullptr;
// Waits end when game time reaches them; a tiny tolerance absorbs the rounding of summed frame times.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

// --- routines' waits (they need the world's time and frame) ---

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  World& world = World::Get();
  wait = Wait::Seconds;
  resumeAt = world.time() + w.seconds;
  // RunRoutines skips a routine in the frame it suspended in, so even a wait of 0 seconds lasts
  // until a later frame.
  suspendedFrame = world.frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  suspendedFrame = World::Get().frameCount();
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  wait = Wait::Until;
  until = std::move(w.condition);
  suspendedFrame = World::Get().frameCount();
  return {};
}

// --- world ---

World::World()
    : sceneRoot_(std::make_shared<GameObject>("(scene)", this)),
      persistentRoot_(std::make_shared<GameObject>("(persistent)", this)),
      tweens_(std::make_unique<TweenEngine>()),
      physics_(std::make_unique<PhysicsWorld>()),
      clock_(std::make_unique<RealClock>()),
      previous_(g_current) {
  persistentRoot_->persistent_ = true;
  g_current = this;
}

World::~World() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  // The destroyed handles must leave the list before DestroyNow, whose StopRoutinesOf would
  // otherwise destroy them a second time.
  routines_.clear();
  DestroyNow(*sceneRoot_);
  DestroyNow(*persistentRoot_);
  tweens_->Clear();
  sceneRoot_.reset();
  persistentRoot_.reset();
  if (g_current == this) g_current = previous_;
}

World* World::Current() { return g_current; }

World& World::Get() {
  if (!g_current) std::terminate();  // programmer error: no engine instance
  return *g_current;
}

GameObject& World::CreateObject(std::string name) {
  auto obj = std::make_shared<GameObject>(std::move(name), this);
  obj->parent_ = sceneRoot_.get();
  sceneRoot_->children_.push_back(obj);
  return *obj;
}

void World::DontDestroyOnLoad(GameObject& obj) {
  GameObject* top = &obj;
  // Climbs to the topmost object below a root, so the whole tree around obj moves and not just
  // obj.
  while (top->parent_ && top->parent_ != sceneRoot_.get() && top->parent_ != persistentRoot_.get())
    top = top->parent_;
  top->SetParent(persistentRoot_.get());
  std::vector<GameObject*> stack{top};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->persistent_ = true;
    for (auto& c : o->children_) stack.push_back(c.get());
  }
}

// Scene objects are searched first, so they win over persistent ones of the same name.
GameObject* World::Find(const std::string& name) {
  for (auto& c : sceneRoot_->children_)
    if (GameObject* hit = c->Search(name); hit && !hit->removed()) return hit;
  for (auto& c : persistentRoot_->children_)
    if (GameObject* hit = c->Search(name); hit && !hit->removed()) return hit;
  return nullptr;
}

void World::Register(Behaviour& b) {
  b.world_ = this;
  // Lets Unregister find the entry without a search; CompactBehaviours renumbers it when entries
  // shift.
  b.worldSlot_ = behaviours_.size();
  behaviours_.push_back(&b);
  if (b.gameObject().activeInHierarchy()) pendingAwake_.push_back(&b);
}

void World::Unregister(Behaviour& b) {
  // The slot is emptied, not erased: the others keep their order until the end of the frame.
  if (b.worldSlot_ < behaviours_.size() && behaviours_[b.worldSlot_] == &b) behaviours_[b.worldSlot_] = nullptr;
  else std::replace(behaviours_.begin(), behaviours_.end(), &b, static_cast<Behaviour*>(nullptr));
  // Emptied here too, as FlushAwake may be walking the queue by index.
  std::replace(pendingAwake_.begin(), pendingAwake_.end(), &b, static_cast<Behaviour*>(nullptr));
}

size_t World::behaviourCount() const {
  return static_cast<size_t>(std::count_if(behaviours_.begin(), behaviours_.end(), [](Behaviour* b) {
    return b && !b->removed();
  }));
}

namespace {
// An exception is logged with the behaviour's name and goes no further, so the pass continues with
// the next behaviour.
template <class F>
void Guarded(Behaviour& b, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of " + b.DebugName() + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string(what) + " of " + b.DebugName() + " failed");
  }
}
}  // namespace

void World::FlushAwake() {
  // Awake may add further behaviours; they join the queue and are handled in the same flush.
  for (size_t i = 0; i < pendingAwake_.size(); ++i) {
    Behaviour* b = pendingAwake_[i];
    if (!b || b->awoken_ || b->removed() || !b->gameObject().activeInHierarchy()) continue;
    // A flush nested inside Awake starts again at index 0; the flag, set before the call, keeps it
    // from waking this behaviour twice.
    b->awoken_ = true;
    Guarded(*b, "Awake", [&] { b->Awake(); });
    // Awake may have disabled, removed or deactivated the behaviour, so its state is checked anew.
    // enabledCalled_ lets NotifyDestroyed pair OnDisable with an OnEnable that was really called.
    if (b->enabled_ && !b->enabledCalled_ && !b->removed() && b->gameObject().activeInHierarchy()) {
      b->enabledCalled_ = true;
      Guarded(*b, "OnEnable", [&] { b->OnEnable(); });
    }
  }
  // Skipped entries go as well, so a behaviour whose object was inactive has to be queued again to
  // wake.
  pendingAwake_.clear();
}

template <class F>
void World::ForEachBehaviour(F&& f) {
  // Behaviours created during the pass are not visited in it (they have not started yet).
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || !b->started_ || !b->enabled_ || b->removed() || b->gameObject().destroyRequested()) continue;
    if (!b->gameObject().activeInHierarchy()) continue;
    f(*b);
  }
}

void World::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

bool World::HasScene(const std::string& name) const { return scenes_.count(name) != 0; }

void World::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("LoadScene: no scene named " + name);
    return;
  }
  pendingScene_ = name;
}

bool World::LoadSceneNow(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    Log::Error("LoadScene: no scene named " + name);
    return false;
  }
  // Cleared before the builder runs, so a LoadScene call made by the builder stays pending.
  pendingScene_.clear();
  // Everything that does not survive scene changes goes, with its routines and tweens.
  std::vector<std::shared_ptr<GameObject>> old = sceneRoot_->children_;
  // Walks the copy, since DestroyNow erases each object from the root's child list.
  for (auto& o : old) DestroyNow(*o);
  activeScene_ = name;
  it->second(*this);
  // The new objects are awake when this returns, but their Start waits for the next RunStarts.
  FlushAwake();
  return true;
}

void World::QueueFocus(bool focus) { pendingFocus_.push_back(focus); }

void World::Frame(double dt) {
  if (dt < 0) dt = 0;
  // After a long stall game time falls behind real time instead of catching up in a burst of fixed
  // steps.
  if (dt > kMaxFrameTime) dt = kMaxFrameTime;
  ++frameCount_;
  time_ += dt;
  deltaTime_ = static_cast<float>(dt);
  clock_->AdvanceGameTime(dt);
  // Wakes what was created between frames, as the focus events below skip behaviours that are not
  // awake.
  FlushAwake();

  // 1. platform events
  if (hooks_.platformEvents) hooks_.platformEvents();
  std::vector<bool> focus;
  // Swapped out first, so a focus change queued by a handler waits for the next frame.
  focus.swap(pendingFocus_);
  for (bool f : focus) {
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = behaviours_[i];
      // Disabled behaviours and those on inactive objects are told too; being awake is enough.
      if (!b || b->removed() || !b->awoken_) continue;
      Guarded(*b, "OnApplicationFocus", [&] { b->OnApplicationFocus(f); });
    }
  }

  // 2. fixed steps
  RunFixedSteps(dt);
  // 3. Start
  RunStarts();
  // 4. Update
  ForEachBehaviour([](Behaviour& b) { Guarded(b, "Update", [&] { b.Update(); }); });
  FlushAwake();
  // 5. routines
  RunRoutines();
  // 6. tweens
  tweens_->Update(static_cast<float>(dt));
  // 7. LateUpdate
  ForEachBehaviour([](Behaviour& b) { Guarded(b, "LateUpdate", [&] { b.LateUpdate(); }); });
  if (hooks_.afterLateUpdate) hooks_.afterLateUpdate();
  // 8. drawing
  if (hooks_.draw) hooks_.draw();
  // 9. end of frame
  EndOfFrame();
}

void World::RunFixedSteps(double dt) {
  // Were the step 0.02, a rest of 0.015 and a frame of 0.03 would make 0.045: two steps run and
  // 0.005 carries over.
  accumulator_ += dt;
  while (accumulator_ + kTimeEpsilon >= kFixedDeltaTime) {
    accumulator_ -= kFixedDeltaTime;
    // The tolerance can let a step run a hair early; the tiny negative rest is dropped.
    if (accumulator_ < 0) accumulator_ = 0;
    inFixedStep_ = true;
    RunStarts();  // Start always runs before a behaviour's first FixedUpdate
    ForEachBehaviour([](Behaviour& b) { Guarded(b, "FixedUpdate", [&] { b.FixedUpdate(); }); });
    physics_->Step(kFixedDeltaTime);
    if (hooks_.physicsStep) hooks_.physicsStep(kFixedDeltaTime);
    physics_->DeliverContacts();
    if (hooks_.contacts) hooks_.contacts();
    inFixedStep_ = false;
  }
}

void World::RunStarts() {
  FlushAwake();
  // Start may create behaviours; those start in the same pass.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || b->started_ || !b->awoken_ || !b->enabled_ || b->removed()) continue;
    if (!b->gameObject().activeInHierarchy() || b->gameObject().destroyRequested()) continue;
    // Set before the call, so a Start that throws is logged and not tried again.
    b->started_ = true;
    Guarded(*b, "Start", [&] { b->Start(); });
    // Behaviours added by Start must be awake before the loop reaches them at the end of the list.
    FlushAwake();
  }
}

RoutineId World::StartRoutine(Behaviour& host, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  const RoutineId id = nextRoutineId_++;
  // The weak pointer tells RunRoutines whether the host still lives; the raw one is just compared
  // in StopRoutinesOf.
  RunningRoutine r{id, host.weak_from_this(), &host, h};
  // A routine runs at once up to its first wait.
  if (!ResumeRoutine(r)) return id;
  // Reached only by a routine that is still waiting; the id of one that finished at once matches
  // nothing in StopRoutine.
  routines_.push_back(r);
  return id;
}

// Resumes the routine; false when it has finished (and has been freed).
bool World::ResumeRoutine(RunningRoutine& r) {
  // Forgets the wait that has just ended; the next co_await records its own through
  // await_transform.
  r.handle.promise().wait = Routine::promise_type::Wait::None;
  r.handle.resume();
  auto& p = r.handle.promise();
  // An exception kept in the promise is rethrown just to read its message for the log, and does
  // not reach the caller.
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
      Log::Error("routine failed");
    }
  }
  if (r.handle.done()) {
    r.handle.destroy();
    r.handle = {};
    return false;
  }
  return true;
}

void World::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id && r.handle) {
      // The entry stays with an empty handle until RunRoutines erases it, which keeps the indexes
      // of its loop valid.
      r.handle.destroy();
      r.handle = {};
    }
}

void World::StopRoutinesOf(const Behaviour& host) {
  for (auto& r : routines_)
    if (r.hostPtr == &host && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
}

size_t World::routineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RunningRoutine& r) { return bool(r.handle); }));
}

void World::RunRoutines() {
  using Wait = Routine::promise_type::Wait;
  // Routines started during the pass land beyond n and are first looked at in a later frame.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!routines_[i].handle) continue;
    auto host = routines_[i].host.lock();
    auto* b = static_cast<Behaviour*>(host.get());
    if (!host || b->removed() || b->gameObject().destroyRequested() || !b->gameObject().activeInHierarchy()) {
      // A routine dies with its host (and stops when the host object is switched off).
      routines_[i].handle.destroy();
      routines_[i].handle = {};
      continue;
    }
    auto& p = routines_[i].handle.promise();
    if (p.suspendedFrame >= frameCount_) continue;  // suspended in this frame: resumes in a later one
    bool ready = false;
    switch (p.wait) {
      case Wait::None:
      case Wait::Frame: ready = true; break;
      case Wait::Seconds: ready = time_ + kTimeEpsilon >= p.resumeAt; break;
      case Wait::Until: {
        try {
          // An empty condition counts as met, and one that throws ends the wait, so the routine
          // goes on instead of hanging.
          ready = !p.until || p.until();
        } catch (...) {
          Log::Error("routine wait condition failed");
          ready = true;
        }
        break;
      }
    }
    if (!ready) continue;
    // A copy, because the resumed routine may start others, and growth of routines_ would
    // invalidate a reference into it.
    RunningRoutine r = routines_[i];
    if (!ResumeRoutine(r)) routines_[i].handle = {};
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
}

void World::NotifyDestroyed(GameObject& obj) {
  // Children first, as their parent is still there for them to look at.
  for (auto& c : obj.children_) NotifyDestroyed(*c);
  for (auto& c : obj.components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      StopRoutinesOf(*b);
      // A behaviour that never woke gets neither OnDisable nor OnDestroy.
      if (b->awoken_) {
        if (b->enabledCalled_) {
          b->enabledCalled_ = false;
          Guarded(*b, "OnDisable", [&] { b->OnDisable(); });
        }
        Guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
      }
    }
  }
}

void World::DestroyNow(GameObject& obj) {
  // The lists walked by RemoveDestroyed and LoadSceneNow may still name an object that a handler's
  // work has already removed.
  if (obj.removed_) return;
  // The parent's child list may hold the last reference, so this one keeps obj alive until the
  // function returns.
  std::shared_ptr<GameObject> keep = obj.shared_from_this();
  // Handlers run before the object is unlinked, so they can still reach its parent.
  NotifyDestroyed(obj);
  if (&obj == sceneRoot_.get() || &obj == persistentRoot_.get()) {
    // The roots themselves stay; their children go.
    auto kids = obj.children_;
    obj.children_.clear();
    for (auto& k : kids) {
      k->MarkRemoved();
      k->parent_ = nullptr;
    }
    return;
  }
  obj.MarkRemoved();
  if (obj.parent_) {
    auto& sib = obj.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), keep), sib.end());
    obj.parent_ = nullptr;
  }
}

void World::RemoveDestroyed(GameObject& obj) {
  // Collect first: OnDestroy handlers may request further destruction.
  std::vector<std::shared_ptr<GameObject>> doomed;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->children_) {
      // The descent stops at a doomed object, as DestroyNow takes its whole subtree along.
      if (c->destroyRequested_) doomed.push_back(c);
      else stack.push_back(c.get());
    }
  }
  for (auto& d : doomed) DestroyNow(*d);
}

void World::CompactBehaviours() {
  if (std::erase(behaviours_, nullptr) == 0) return;
  // Erasing shifts the entries, and Unregister expects worldSlot_ to match the index.
  for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->worldSlot_ = i;
}

void World::EndOfFrame() {
  // The flag is lowered before the sweep, so a request made by an OnDestroy handler can raise it
  // again and get another round in this frame.
  while (destroyPending_) {
    destroyPending_ = false;
    RemoveDestroyed(*sceneRoot_);
    RemoveDestroyed(*persistentRoot_);
  }
  CompactBehaviours();
  if (!pendingScene_.empty()) {
    // LoadSceneNow takes the name by reference and clears pendingScene_ before storing
    // activeScene_, so passing the member itself would leave the stored name empty.
    std::string next = pendingScene_;
    LoadSceneNow(next);
  }
}

}  // namespace fw::engine

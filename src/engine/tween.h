#pragma once
// The tween engine: values of objects (world and local position, scale, rotation, paths, rotation
// shakes) and of anything else through a setter (alpha, colour), changed over time.
//
// Every tween is one function of normalised time t in [0, 1]; delay, easing and loops wrap it:
//   - A tween starts advancing in the first TweenEngine::Update after it was created. Its start
//     values are read from the target when it first runs, that is when its delay has passed.
//   - Loops: Restart plays t = 0..1 again, Yoyo plays forward then backward, Incremental adds the
//     whole change once more every loop. Time past the end of a loop carries into the next one, and
//     the loop position is computed from the total time, so long runs do not drift. A count of -1
//     loops forever; such a tween never completes on its own.
//   - Completion: the final value (the end of the last loop) is applied, OnUpdate runs, then
//     OnComplete, once. A zero-length tween applies its final value on its first run and completes.
//   - A tween belongs to an object (its target, or the owner of a setter tween): when that object
//     has been removed the tween dies silently, without callbacks.
//   - Creating or killing tweens inside callbacks and during Update is safe: new tweens wait for
//     the next Update, killed ones are skipped and dropped after the pass.
//
// The Tween& handed back by the creating calls is for configuring the tween right away
// (tweens.Move(obj, to, 1).SetEase(Ease::OutSine).OnComplete(...)); keep its id() to refer to it
// later, as the tween is freed soon after it has completed or been killed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/easing.h"
#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/tween_path.h"

namespace fw::engine {

using TweenId = uint64_t;

enum class LoopType { Restart, Yoyo, Incremental };

class Tween {
 public:
  class Track;  // what the tween changes; private to the engine
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  Tween& SetEase(Ease ease);
  // Seconds to wait before the tween starts; only before it has started.
  Tween& SetDelay(float seconds);
  // count: number of plays (-1: forever; 0 counts as 1).
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
  // Value tweens: the end value is the start value plus the given one.
  Tween& SetRelative(bool relative = true);
  // Plays from the given end value back to the value the target has when the tween starts (a path
  // is walked from its last point back to where the object stands).
  Tween& From();
  // Vec3 value tweens (Move, LocalMove, Scale, LocalRotate): starts at this value instead of the
  // target's current one.
  Tween& From(Vec3 start);
  Tween& OnComplete(std::function<void()> callback);
  // Runs after every change of the value, the final one included.
  Tween& OnUpdate(std::function<void()> callback);

  TweenId id() const { return id_; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  Ease ease() const { return ease_; }
  int loops() const { return loops_; }
  LoopType loopType() const { return loopType_; }
  // The object the tween belongs to, or nullptr once it has been removed.
  GameObject* target() const { return target_.get(); }
  // Start values have been read (the delay has passed).
  bool started() const { return started_; }
  // Neither completed nor killed.
  bool alive() const { return !done_; }

 private:
  friend class TweenEngine;
  Tween(TweenId id, Ref<GameObject> target, float duration, Ease ease, std::unique_ptr<Track> track);

  // Reads the start values (once).
  void Start(GameObject& target);
  // Applies the value at loop `cycle`, loop time t in [0, 1].
  void ApplyAt(GameObject& target, int64_t cycle, float t);
  // Applies the value at `position` seconds after the delay; true when that is the end.
  bool ApplyPosition(GameObject& target, double position);
  // Applies the final value: of the last loop, or of the current one when looping forever.
  void ApplyFinal(GameObject& target);

  TweenId id_;
  Ref<GameObject> target_;
  float duration_;
  float delay_ = 0;
  Ease ease_;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool relative_ = false;
  bool from_ = false;
  bool hasStartValue_ = false;
  Vec3 startValue_;
  std::function<void()> onComplete_;
  std::function<void()> onUpdate_;
  std::unique_ptr<Track> track_;
  double elapsed_ = 0;  // seconds advanced, the delay included
  bool started_ = false;
  bool done_ = false;
};

class TweenEngine {
 public:
  TweenEngine();
  ~TweenEngine();
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  // The ease of new tweens unless SetEase says otherwise (rotation shakes are always Linear).
  static constexpr Ease kDefaultEase = Ease::OutQuad;
  void SetDefaultEase(Ease ease) { defaultEase_ = ease; }
  Ease defaultEase() const { return defaultEase_; }

  // --- object tweens ---
  // World position.
  Tween& Move(GameObject& target, Vec3 toWorld, float duration);
  Tween& LocalMove(GameObject& target, Vec3 to, float duration);
  // Local scale.
  Tween& Scale(GameObject& target, Vec3 to, float duration);
  // Local Euler angles in degrees, interpolated as plain numbers (0 to 360 turns a full circle).
  Tween& LocalRotate(GameObject& target, Vec3 toEuler, float duration);
  // Through the points, starting from where the object is when the tween starts (world or local
  // position by `local`). A first point equal to that start position is the start itself and is
  // not visited twice. Progress follows the length along the path (see TweenPath), so the ease
  // shapes the whole path. One point: a straight move to it.
  Tween& Path(GameObject& target, std::vector<Vec3> points, float duration, PathType type = PathType::Linear,
              bool local = false, int resolution = TweenPath::kDefaultResolution);
  // Random rotation offsets around the rotation the object has when the shake starts: about
  // vibrato offsets per second, swinging back and forth, each axis up to `strength` degrees;
  // `randomness` (0 to 180 degrees) turns the strict swing into an irregular one. With fadeOut the
  // offsets shrink to nothing; the shake always ends exactly at the start rotation. Its draws come
  // from Random::Looks() when the shake starts.
  Tween& ShakeRotation(GameObject& target, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                       bool fadeOut = true);

  // --- setter tweens, owned by an object (alpha and colour of widgets) ---
  Tween& Float(GameObject& owner, float from, float to, float duration, std::function<void(float)> setter);
  Tween& ColorTo(GameObject& owner, Color from, Color to, float duration, std::function<void(Color)> setter);
  // Calls cb after `seconds` (0: on the next Update).
  Tween& Delay(GameObject& owner, float seconds, std::function<void()> cb);

  // --- control ---
  // Stops the tween; with complete, its final value is applied and OnComplete runs first. Unknown
  // or finished ids are ignored.
  void Kill(TweenId id, bool complete = false);
  // Kills every tween of the object (those created from the completions this triggers survive).
  void KillAll(GameObject& target, bool complete = false);
  bool IsTweening(const GameObject& target) const;
  bool IsAlive(TweenId id) const;
  // The live tween with this id, or nullptr.
  Tween* Find(TweenId id);
  // Live tweens, waiting ones included.
  size_t activeCount() const;

  // Advances every tween by dt seconds (step 6 of the frame).
  void Update(float dt);
  // Kills every tween without callbacks.
  void Clear();

 private:
  Tween& Add(GameObject& target, float duration, std::unique_ptr<Tween::Track> track, Ease ease);
  void Advance(Tween& tween, float dt);
  void Complete(Tween& tween);
  void Compact();

  std::vector<std::unique_ptr<Tween>> active_;
  // Created since the last Update began; they join active_ at the start of the next one.
  std::vector<std::unique_ptr<Tween>> pending_;
  TweenId nextId_ = 1;
  Ease defaultEase_ = kDefaultEase;
  bool updating_ = false;
};

}  // namespace fw::engine

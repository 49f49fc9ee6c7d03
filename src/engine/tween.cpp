/*
 * Drives timed changes from creation to release. A creating call wraps a Track, which knows what
 * to write, in a Tween and queues it in pending_; Update moves the queue into active_ and hands
 * each tween to Advance. There the total elapsed time less the delay becomes a loop number and a
 * loop time, the ease turns that into progress, and the track writes the value. Start has to run
 * before a value is applied, because the track takes its end points there. Killing or finishing a
 * tween sets done_, and Compact drops marked tweens after the pass, so active_ keeps its size
 * while Update walks it.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "base/log.h"
#include "engine/random.h"

namespace fw::engine {
namespace {

// Frame times are summed in floats by the caller; a tween due within this much of a boundary is
// taken to have reached it, so 50 frames of 0.02 s end a one-second tween on the 50th frame.
constexpr double kTimeEpsilon = 1e-5;

// a at t = 0 and b at t = 1, exactly.
float Mix(float a, float b, float t) { return t == 1 ? b : a + (b - a) * t; }
Vec3 Mix(Vec3 a, Vec3 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }
Color Mix(Color a, Color b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

// NaN and infinity fail isfinite and negatives fail the comparison, so -1 and NaN both become 0
// and the time arithmetic below gets a finite, non-negative number.
float Sane(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::Warning(std::string("tween ") + what + " " + std::to_string(seconds) + " is not a time; using 0");
  return 0;
}

// Exceptions stop here. One escaping through Update would skip the remaining tweens and leave
// updating_ set, and every later Update would then be refused.
void Guarded(TweenId id, const char* what, const std::function<void()>& f) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error("tween " + std::to_string(id) + " " + what + " failed: " + e.what());
  } catch (...) {
    Log::Error("tween " + std::to_string(id) + " " + what + " failed");
  }
}

}  // namespace

// What a tween changes: the start values it reads once, and the value at a progress.
class Tween::Track {
 public:
  virtual ~Track() = default;
  // Reads the start values from the target. `start` is the explicit start value, if any.
  virtual void Capture(GameObject& target, bool from, bool relative, const Vec3* start) = 0;
  // Applies the value at eased progress p (0 start, 1 end) after `increments` whole changes
  // added by incremental loops.
  virtual void Apply(GameObject& target, float p, int64_t increments) = 0;
  // Tween::From(Vec3) asks this first, so a track that ignores `start` in Capture keeps the
  // default and the call is refused.
  virtual bool takesStartValue() const { return false; }
};

namespace {

using Track = Tween::Track;

enum class Property { Position, LocalPosition, LocalScale, LocalEuler };

Vec3 Read(const GameObject& o, Property p) {
  switch (p) {
    case Property::Position: return o.position();
    case Property::LocalPosition: return o.localPosition;
    case Property::LocalScale: return o.localScale;
    case Property::LocalEuler: return o.localEulerAngles;
  }
  // The four enumerators return above; just a value outside the enum gets here.
  return {};
}

void Write(GameObject& o, Property p, Vec3 v) {
  switch (p) {
    case Property::Position: o.SetPosition(v); return;
    case Property::LocalPosition: o.localPosition = v; return;
    case Property::LocalScale: o.localScale = v; return;
    case Property::LocalEuler: o.localEulerAngles = v; return;
  }
}

// Moves one vector property of the target. to_ stays as given; start_ and end_ have no meaning
// until Capture has set them.
class Vec3Track final : public Track {
 public:
  Vec3Track(Property p, Vec3 to) : property_(p), to_(to) {}
  void Capture(GameObject& target, bool from, bool relative, const Vec3* start) override {
    const Vec3 current = Read(target, property_);
    // With a current value of 2 and to_ 5 this gives 2 to 5, relative 2 to 7, from 5 to 2, and
    // both 7 to 2. An explicit start of 1 gives 1 to 5, or 1 to 6 when relative, and is not
    // swapped.
    start_ = start ? *start : current;
    end_ = relative ? start_ + to_ : to_;
    if (from && !start) std::swap(start_, end_);
  }
  void Apply(GameObject& target, float p, int64_t increments) override {
    Vec3 v = Mix(start_, end_, p);
    // From 0 to 10 in the third loop (increments 2) at p = 0.5: 5 + 10 * 2 = 25.
    if (increments != 0) v = v + (end_ - start_) * static_cast<float>(increments);
    Write(target, property_, v);
  }
  bool takesStartValue() const override { return true; }

 private:
  Property property_;
  Vec3 to_, start_, end_;
};

// Feeds a number to a setter. Both ends are known at creation, so the owner is not read; it
// decides only how long the tween lives.
class FloatTrack final : public Track {
 public:
  FloatTrack(float from, float to, std::function<void(float)> setter)
      : from_(from), to_(to), setter_(std::move(setter)) {}
  // Rewrites its own ends, so it may run just once: from 0.25 and to 0.5, relative, gives to 0.75,
  // and a second run would give 1.0.
  void Capture(GameObject&, bool from, bool relative, const Vec3*) override {
    if (relative) to_ = from_ + to_;
    if (from) std::swap(from_, to_);
  }
  void Apply(GameObject&, float p, int64_t increments) override {
    float v = Mix(from_, to_, p);
    if (increments != 0) v += (to_ - from_) * static_cast<float>(increments);
    // An empty setter is allowed: the tween still runs its time and its callbacks.
    if (setter_) setter_(v);
  }

 private:
  float from_, to_;
  std::function<void(float)> setter_;
};

class ColorTrack final : public Track {
 public:
  ColorTrack(Color from, Color to, std::function<void(Color)> setter)
      : from_(from), to_(to), setter_(std::move(setter)) {}
  void Capture(GameObject&, bool from, bool relative, const Vec3*) override {
    // Alpha is added like the other channels, and the sums are not clamped here.
    if (relative) to_ = {from_.r + to_.r, from_.g + to_.g, from_.b + to_.b, from_.a + to_.a};
    if (from) std::swap(from_, to_);
  }
  void Apply(GameObject&, float p, int64_t increments) override {
    Color c = Mix(from_, to_, p);
    if (increments != 0) {
      const float k = static_cast<float>(increments);
      c = {c.r + (to_.r - from_.r) * k, c.g + (to_.g - from_.g) * k, c.b + (to_.b - from_.b) * k,
           c.a + (to_.a - from_.a) * k};
    }
    if (setter_) setter_(c);
  }

 private:
  Color from_, to_;
  std::function<void(Color)> setter_;
};

// Walks the object along a path. The path is built in Capture rather than in the constructor, as
// its first node is where the object stands when the tween starts.
class PathTrack final : public Track {
 public:
  PathTrack(std::vector<Vec3> points, PathType type, bool local, int resolution)
      : points_(std::move(points)), type_(type), local_(local), resolution_(resolution) {}
  // The relative flag and the start value are ignored: the points are taken as positions in the
  // chosen space.
  void Capture(GameObject& target, bool from, bool, const Vec3*) override {
    const Vec3 start = local_ ? target.localPosition : target.position();
    std::vector<Vec3> nodes{start};
    // Callers often list the start itself as the first point; kept, it would add a zero-length
    // segment that kinks the spline's start.
    constexpr float kSamePoint = 1e-3f;
    size_t first = 0;
    // If the dropped point was the only one, a single node remains and the object stays where it
    // is.
    if (!points_.empty() && (points_[0] - start).Length() <= kSamePoint) first = 1;
    nodes.insert(nodes.end(), points_.begin() + static_cast<long>(first), points_.end());
    // Start S with points A, B becomes B, A, S, so the object jumps to B first and ends at S.
    if (from) std::reverse(nodes.begin(), nodes.end());
    points_.clear();
    path_ = TweenPath(std::move(nodes), type_, resolution_);
  }
  void Apply(GameObject& target, float p, int64_t increments) override {
    Vec3 v = path_.At(p);
    // One loop's whole change is last node minus first, so a path that closes on itself gains
    // nothing per loop. The node list holds at least the start, so front and back exist.
    if (increments != 0) v = v + (path_.nodes().back() - path_.nodes().front()) * static_cast<float>(increments);
    if (local_) target.localPosition = v;
    else target.SetPosition(v);
  }

 private:
  std::vector<Vec3> points_;
  PathType type_;
  bool local_;
  int resolution_;
  TweenPath path_;
};

// Swings the local rotation around its starting value through keyframes drawn once in Capture;
// Apply just interpolates them, so a given progress yields the same pose every time.
class ShakeTrack final : public Track {
 public:
  ShakeTrack(float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut)
      : duration_(duration), strength_(strength), vibrato_(vibrato), randomness_(randomness), fadeOut_(fadeOut) {}

  void Capture(GameObject& target, bool, bool, const Vec3*) override {
    start_ = target.localEulerAngles;
    // Keyframes at equal steps: the start (no offset), `count - 1` swings, then the start again.
    const int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato_, 1)) * duration_)));
    // The angle limit sets the range of the cosine factors below: 0 gives exactly 1 (full
    // strength), 90 gives 0 to 1, and 180 reaches down to -1, which reverses the swing.
    const float randomness = std::clamp(randomness_, 0.f, 180.f);
    constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
    Random& random = Random::Looks();
    float sign = random.Range(0, 2) == 0 ? 1.f : -1.f;
    // Vibrato 10 over 0.5 s gives count 5 and six keyframes: zero, four swings, zero. The minimum
    // count of 2 guarantees one swing and keeps the fade's divisor at 1 or more.
    offsets_.assign(1, Vec3{});
    for (int i = 1; i < count; ++i) {
      // With count 5 the four swings are scaled by 1, 0.75, 0.5 and 0.25, and the closing zero
      // keyframe completes the fade.
      const float fade = fadeOut_ ? 1.f - static_cast<float>(i - 1) / static_cast<float>(count - 1) : 1.f;
      // Each swing goes the other way; a random turn of up to `randomness` degrees away from
      // the strict swing shortens it (and past 90 degrees may send it the same way again).
      const float ax = std::cos(random.Range(-randomness, randomness) * kDegToRad);
      const float ay = std::cos(random.Range(-randomness, randomness) * kDegToRad);
      const float az = std::cos(random.Range(-randomness, randomness) * kDegToRad);
      // The three axes share sign and fade but have their own random factor, so the swing's
      // direction varies as well as its size.
      offsets_.push_back(Vec3{strength_.x * ax, strength_.y * ay, strength_.z * az} * (sign * fade));
      sign = -sign;
    }
    offsets_.push_back(Vec3{});
  }
  void Apply(GameObject& target, float p, int64_t) override {
    const size_t segments = offsets_.size() - 1;
    // Both ends write start_ itself, leaving no rounding residue. This also catches progress
    // outside 0 to 1, which would index outside the keyframes.
    if (p >= 1 || p <= 0) {
      target.localEulerAngles = start_;
      return;
    }
    const float s = p * static_cast<float>(segments);
    // Five segments at p = 0.5 give s = 2.5: halfway between keyframes 2 and 3. The min keeps i +
    // 1 a valid index should s round up to the segment count.
    const size_t i = std::min(static_cast<size_t>(s), segments - 1);
    const Vec3 offset = Mix(offsets_[i], offsets_[i + 1], s - static_cast<float>(i));
    // The offset is added to the captured rotation, not the current one, so offsets do not pile
    // up, and a rotation set by other code during the shake is overwritten.
    target.localEulerAngles = start_ + offset;
  }

 private:
  float duration_;
  Vec3 strength_;
  int vibrato_;
  float randomness_;
  bool fadeOut_;
  Vec3 start_;
  std::vector<Vec3> offsets_;
};

// Writes nothing. TweenEngine::Delay uses it to get a tween that is pure waiting time.
class CallbackTrack final : public Track {
 public:
  void Capture(GameObject&, bool, bool, const Vec3*) override {}
  void Apply(GameObject&, float, int64_t) override {}
};

}  // namespace

// --- Tween ---

Tween::Tween(TweenId id, Ref<GameObject> target, float duration, Ease ease, std::unique_ptr<Track> track)
    : id_(id), target_(std::move(target)), duration_(duration), ease_(ease), track_(std::move(track)) {}

// Defined here because destroying the unique_ptr needs Track to be a complete type, which the
// header only declares.
Tween::~Tween() = default;

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (started_) {
    Log::Warning("tween " + std::to_string(id_) + ": SetDelay after the tween started is ignored");
    return *this;
  }
  // The delay counts from the tween's first advance, not from this call: setting 2 s after 0.5 s
  // of waiting leaves 1.5 s.
  delay_ = Sane(seconds, "delay");
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  // -5 becomes -1 (forever) and 0 becomes 1, so loops_ is either -1 or at least 1, which the
  // `loops_ > 0` tests rely on.
  loops_ = count < 0 ? -1 : std::max(count, 1);
  loopType_ = type;
  return *this;
}

// Read only when the tween starts; a later change has no effect. The same holds for both forms of
// From.
Tween& Tween::SetRelative(bool relative) {
  relative_ = relative;
  return *this;
}

// The two forms of From cancel each other, so the last call wins and Capture does not get a swap
// together with an explicit start.
Tween& Tween::From() {
  from_ = true;
  hasStartValue_ = false;
  return *this;
}

Tween& Tween::From(Vec3 start) {
  if (!track_->takesStartValue()) {
    Log::Warning("tween " + std::to_string(id_) + ": a start value applies to value tweens only; ignored");
    return *this;
  }
  from_ = false;
  hasStartValue_ = true;
  startValue_ = start;
  return *this;
}

// There is one slot: a second call replaces the first callback.
Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  onUpdate_ = std::move(callback);
  return *this;
}

void Tween::Start(GameObject& target) {
  if (started_) return;
  // Set before Capture, so a capture that throws is not tried again; the callers mark such a tween
  // done.
  started_ = true;
  track_->Capture(target, from_, relative_, hasStartValue_ ? &startValue_ : nullptr);
}

void Tween::ApplyAt(GameObject& target, int64_t cycle, float t) {
  // A backward (odd) yoyo loop is the forward one played in reverse, easing included.
  const bool backward = loopType_ == LoopType::Yoyo && cycle % 2 == 1;
  // In loop 1 of a yoyo, t = 0.25 is eased as 0.75, the point the forward loop passes at that
  // time.
  const float p = Evaluate(ease_, backward ? 1 - t : t);
  track_->Apply(target, p, loopType_ == LoopType::Incremental ? cycle : 0);
}

// With a duration of 2 and 3 loops, position 5 is loop 2 at t = 0.5, and position 6 is the end.
bool Tween::ApplyPosition(GameObject& target, double position) {
  const double d = duration_;
  // Applying t = 1 exactly drops any time past the end. A finite zero-length tween ends here too,
  // before the division by d. A yoyo with an even count ends on its start value.
  if (loops_ > 0 && position + kTimeEpsilon >= d * loops_) {
    ApplyAt(target, loops_ - 1, 1);
    return true;
  }
  if (d <= 0) {
    // Zero length, looping forever: it sits at its end and never completes.
    ApplyAt(target, 0, 1);
    return false;
  }
  int64_t cycle = static_cast<int64_t>(std::floor((position + kTimeEpsilon) / d));
  if (cycle < 0) cycle = 0;
  // Slightly negative when the epsilon moved the position into the next loop: with d = 1, position
  // 0.999995 is loop 1 with local -0.000005, which the clamp turns into 0.
  const double local = position - static_cast<double>(cycle) * d;
  ApplyAt(target, cycle, static_cast<float>(std::clamp(local / d, 0.0, 1.0)));
  return false;
}

void Tween::ApplyFinal(GameObject& target) {
  if (loops_ > 0) {
    ApplyAt(target, loops_ - 1, 1);
    return;
  }
  // Forever: the end of the loop under way.
  const double position = std::max(0.0, elapsed_ - delay_);
  const int64_t cycle =
      duration_ > 0 ? std::max<int64_t>(0, static_cast<int64_t>(std::floor(position / duration_))) : 0;
  // At 5 s with a duration of 2, loop 2 is under way and its end is applied; for a yoyo in an odd
  // loop that end is the start value.
  ApplyAt(target, cycle, 1);
}

// --- TweenEngine ---

TweenEngine::TweenEngine() = default;

TweenEngine::~TweenEngine() = default;

Tween& TweenEngine::Add(GameObject& target, float duration, std::unique_ptr<Tween::Track> track, Ease ease) {
  // Plain new, as the constructor is private and make_unique has no access. The heap object keeps
  // its address when the lists grow or hand it over, so the returned reference outlives both.
  auto tween = std::unique_ptr<Tween>(
      new Tween(nextId_++, target.ref(), Sane(duration, "duration"), ease, std::move(track)));
  Tween& ref = *tween;
  pending_.push_back(std::move(tween));
  return ref;
}

Tween& TweenEngine::Move(GameObject& target, Vec3 toWorld, float duration) {
  return Add(target, duration, std::make_unique<Vec3Track>(Property::Position, toWorld), defaultEase_);
}

Tween& TweenEngine::LocalMove(GameObject& target, Vec3 to, float duration) {
  return Add(target, duration, std::make_unique<Vec3Track>(Property::LocalPosition, to), defaultEase_);
}

Tween& TweenEngine::Scale(GameObject& target, Vec3 to, float duration) {
  return Add(target, duration, std::make_unique<Vec3Track>(Property::LocalScale, to), defaultEase_);
}

Tween& TweenEngine::LocalRotate(GameObject& target, Vec3 toEuler, float duration) {
  return Add(target, duration, std::make_unique<Vec3Track>(Property::LocalEuler, toEuler), defaultEase_);
}

Tween& TweenEngine::Path(GameObject& target, std::vector<Vec3> points, float duration, PathType type, bool local,
                         int resolution) {
  return Add(target, duration, std::make_unique<PathTrack>(std::move(points), type, local, resolution),
             defaultEase_);
}

Tween& TweenEngine::ShakeRotation(GameObject& target, float duration, Vec3 strength, int vibrato, float randomness,
                                  bool fadeOut) {
  // Checked before the track is built, because the track derives its keyframe count from the
  // duration.
  const float d = Sane(duration, "duration");
  return Add(target, d, std::make_unique<ShakeTrack>(d, strength, vibrato, randomness, fadeOut), Ease::Linear);
}

Tween& TweenEngine::Float(GameObject& owner, float from, float to, float duration,
                          std::function<void(float)> setter) {
  return Add(owner, duration, std::make_unique<FloatTrack>(from, to, std::move(setter)), defaultEase_);
}

Tween& TweenEngine::ColorTo(GameObject& owner, Color from, Color to, float duration,
                            std::function<void(Color)> setter) {
  return Add(owner, duration, std::make_unique<ColorTrack>(from, to, std::move(setter)), defaultEase_);
}

// The wait is the tween's duration and cb is its OnComplete, so calling OnComplete on the result
// replaces cb, and SetLoops multiplies the wait.
Tween& TweenEngine::Delay(GameObject& owner, float seconds, std::function<void()> cb) {
  return Add(owner, seconds, std::make_unique<CallbackTrack>(), Ease::Linear).OnComplete(std::move(cb));
}

// Finished and killed tweens may stay in the lists until Compact, as may those whose object is
// gone; they count as not found.
Tween* TweenEngine::Find(TweenId id) {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (t->id_ == id && !t->done_ && t->target_) return t.get();
  return nullptr;
}

bool TweenEngine::IsAlive(TweenId id) const {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (t->id_ == id && !t->done_ && t->target_) return true;
  return false;
}

void TweenEngine::Complete(Tween& tween) {
  // Marked first, so the completion may look at the engine (or kill the tween) consistently.
  tween.done_ = true;
  // A Kill from this callback no longer finds the tween, so OnComplete still runs.
  Guarded(tween.id_, "OnUpdate", tween.onUpdate_);
  Guarded(tween.id_, "OnComplete", tween.onComplete_);
}

void TweenEngine::Kill(TweenId id, bool complete) {
  Tween* tween = Find(id);
  if (!tween) return;
  GameObject* target = tween->target_.get();
  // A plain kill only marks, so a tween may kill itself from its own callback while Advance still
  // holds a reference to it.
  if (!complete || !target) {
    tween->done_ = true;
    return;
  }
  try {
    // A tween still waiting for its delay has no start values yet; one already running is left as
    // it is.
    tween->Start(*target);
    tween->ApplyFinal(*target);
  } catch (const std::exception& e) {
    Log::Error("tween " + std::to_string(id) + " failed: " + e.what());
    tween->done_ = true;
    return;
  }
  Complete(*tween);
}

void TweenEngine::KillAll(GameObject& target, bool complete) {
  // Only the tweens there now: completions may add new ones (and reallocate the lists).
  std::vector<TweenId> ids;
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->done_ && t->target_.get() == &target) ids.push_back(t->id_);
  // An id finished or killed by an earlier completion in this loop is no longer found, and Kill
  // ignores it.
  for (TweenId id : ids) Kill(id, complete);
}

bool TweenEngine::IsTweening(const GameObject& target) const {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->done_ && t->target_.get() == &target) return true;
  return false;
}

size_t TweenEngine::activeCount() const {
  size_t n = 0;
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list)
      if (!t->done_ && t->target_) ++n;
  return n;
}

void TweenEngine::Advance(Tween& tween, float dt) {
  // Killed earlier in this pass by another tween's callback.
  if (tween.done_) return;
  GameObject* target = tween.target_.get();
  if (!target) {
    tween.done_ = true;  // its object is gone: no callbacks
    return;
  }
  // Added before the delay is tested, so the surplus is used: a delay of 0.5 with frames of 0.2
  // starts on the third frame, already 0.1 s in.
  tween.elapsed_ += dt;
  const double position = tween.elapsed_ - tween.delay_;
  if (position + kTimeEpsilon < 0) return;  // still waiting
  bool finished = false;
  try {
    tween.Start(*target);
    // The position may be a hair below zero here, since the test above lets the epsilon through.
    finished = tween.ApplyPosition(*target, std::max(0.0, position));
  } catch (const std::exception& e) {
    Log::Error("tween " + std::to_string(tween.id_) + " failed: " + e.what());
    tween.done_ = true;
    return;
  }
  if (finished) {
    Complete(tween);
    return;
  }
  Guarded(tween.id_, "OnUpdate", tween.onUpdate_);
}

void TweenEngine::Update(float dt) {
  // A nested pass would advance tweens twice in a frame, and its Compact would erase entries the
  // outer loop is still indexing.
  if (updating_) {
    Log::Error("TweenEngine::Update called from a tween callback; ignored");
    return;
  }
  // A zero step still starts tweens and completes those of zero length.
  if (!(dt >= 0)) dt = 0;  // also NaN
  updating_ = true;
  for (auto& t : pending_) active_.push_back(std::move(t));
  pending_.clear();
  // Tweens created from here on go to pending_, so active_ keeps its size during the pass.
  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) Advance(*active_[i], dt);
  updating_ = false;
  Compact();
}

// Frees the tweens, so references from Find or the creating calls may dangle from here on. Objects
// removed during the pass are caught by the target test, without a mark.
void TweenEngine::Compact() {
  auto dead = [](const std::unique_ptr<Tween>& t) { return t->done_ || !t->target_; };
  std::erase_if(active_, dead);
  std::erase_if(pending_, dead);
}

void TweenEngine::Clear() {
  for (auto* list : {&active_, &pending_})
    for (auto& t : *list) t->done_ = true;
  // Inside a pass the loop still indexes active_, so the marked tweens are left to Compact. A
  // tween created after this call in the same callback is unmarked and survives.
  if (!updating_) {
    active_.clear();
    pending_.clear();
  }
}

}  // namespace fw::engine

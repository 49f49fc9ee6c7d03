#pragma once
// Resumable routines on C++20 coroutines. A routine is started on a behaviour (its host), runs at
// once up to its first wait, and is resumed by the engine in step 5 of a later frame when its wait
// has ended. Waits count game time. A routine dies with its host object.
//
//   Routine Blink(Sprite* s) {
//     for (;;) { s->alpha = 0; co_await WaitForSeconds{0.5}; s->alpha = 1; co_await NextFrame{}; }
//   }
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace fw::engine {

struct WaitForSeconds {
  double seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Frame, Until };
    Wait wait = Wait::None;
    double resumeAt = 0;          // game time at which a Seconds wait ends
    int64_t suspendedFrame = 0;   // frame in which the routine last suspended
    std::function<bool()> until;  // condition of an Until wait
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitUntil w);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// Identifies a started routine so it can be stopped; an id of a finished routine stops nothing.
using RoutineId = uint64_t;

}  // namespace fw::engine

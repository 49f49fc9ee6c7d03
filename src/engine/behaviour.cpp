/*
 * Holds the enable state of behaviours and passes routine calls on to their World. Without a
 * world, starting returns id 0 and stopping does nothing.
 */
#include "engine/behaviour.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/world.h"

namespace fw::engine {

Behaviour::~Behaviour() {
  if (world_) world_->Unregister(*this);
}

void Behaviour::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // The flag is already stored, but before Awake or on an inactive object no handler is called
  // here.
  if (!awoken_ || removed() || !gameObject().activeInHierarchy()) return;
  if (e && !enabledCalled_) {
    // Set before the call, so OnEnable and OnDisable still alternate when a handler calls
    // SetEnabled itself.
    enabledCalled_ = true;
    OnEnable();
  } else if (!e && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && !removed() && gameObject().activeInHierarchy();
}

RoutineId Behaviour::StartCoroutine(Routine routine) {
  if (!world_) return 0;
  return world_->StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineId id) {
  if (world_) world_->StopRoutine(id);
}

void Behaviour::StopAllCoroutines() {
  if (world_) world_->StopRoutinesOf(*this);
}

std::string Behaviour::DebugName() const {
  std::string n = removed() ? std::string("(removed)") : gameObject().name;
  int status = 0;
  // The demangled name is allocated with malloc, so std::free must release it.
  std::unique_ptr<char, void (*)(void*)> type(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                              std::free);
  return n + " (" + (status == 0 && type ? type.get() : typeid(*this).name()) + ")";
}

}  // namespace fw::engine

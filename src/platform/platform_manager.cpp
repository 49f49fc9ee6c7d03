/*
 * Finds the native activity registered under a class name and passes calls between it and the
 * game. Awake keeps one manager and runs Init, which fills the static activity pointer from the
 * registry, so an activity has to be registered before the first manager wakes. CallExitAd goes
 * out through that pointer, and the answer comes back through ShowQuitPopup to the stored
 * question.
 */
#include "platform/platform_manager.h"

#include <map>
#include <sstream>

#include "base/log.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace fw {

using engine::Log;

PlatformManager* PlatformManager::_singleton = nullptr;
NativeActivity* PlatformManager::activity = nullptr;
std::string PlatformManager::_className = "com.fernwick.game.FernwickActivity";

namespace {
// Built on first use, so a registration made during static initialization already finds the map.
std::map<std::string, std::shared_ptr<NativeActivity>>& Classes() {
  static std::map<std::string, std::shared_ptr<NativeActivity>> classes;
  return classes;
}
std::function<void()>& QuitQuestion() {
  static std::function<void()> ask;
  return ask;
}
}  // namespace

void PlatformManager::RegisterActivityClass(const std::string& className, std::shared_ptr<NativeActivity> singleton) {
  Classes()[className] = std::move(singleton);
}

void PlatformManager::ClearActivityClasses() {
  Classes().clear();
  // The handle is a raw pointer to an object the registry owns, so it must be dropped together
  // with the entries.
  activity = nullptr;
}

PlatformManager& PlatformManager::Get() {
  if (!_singleton) {
    engine::GameObject& obj = engine::World::Get().CreateObject("[PlatformManager]");
    obj.AddComponent<PlatformManager>();
    // Awake sets _singleton, so it has to run before the dereference below.
    engine::World::Get().FlushAwake();
  }
  return *_singleton;
}

void PlatformManager::Awake() {
  if (_singleton && _singleton != this) {
    gameObject().Destroy();
    return;
  }
  _singleton = this;
  if (gameObject().parent() == &gameObject().world().sceneRoot()) gameObject().world().DontDestroyOnLoad(gameObject());
  Init();
}

void PlatformManager::OnDestroy() {
  if (_singleton == this) _singleton = nullptr;
}

PlatformManager::~PlatformManager() {
  if (_singleton == this) _singleton = nullptr;
}

void PlatformManager::Init() {
  std::ostringstream handle;
  handle << static_cast<const void*>(activity);
  Log::Info("activity : " + handle.str());
  // A handle already taken is kept when a later manager wakes. If no class matches, it stays null
  // and CallExitAd does nothing.
  if (activity) return;
  auto it = Classes().find(_className);
  if (it == Classes().end()) {
    Log::Warning("no native activity class " + _className);
    return;
  }
  activity = it->second.get();
}

void PlatformManager::CallExitAd() {
  if (!activity) return;
  activity->callExitAd();
}

void PlatformManager::ShowQuitPopup() {
  if (QuitQuestion()) QuitQuestion()();
}

void PlatformManager::SetQuitQuestion(std::function<void()> ask) { QuitQuestion() = std::move(ask); }

void DesktopActivity::callExitAd() {
  engine::World& world = engine::World::Get();
  engine::GameObject* target = world.Find("[PlatformManager]");
  if (!target) return;
  // The object may be destroyed before the delayed call runs; the Ref lets the lambda notice that,
  // where a plain pointer would dangle.
  engine::Ref<engine::GameObject> obj = target->ref();
  world.tweens().Delay(*target, 0, [obj] {
    if (!obj) return;
    if (auto* manager = obj->GetComponent<PlatformManager>()) manager->ShowQuitPopup();
  });
}

}  // namespace fw

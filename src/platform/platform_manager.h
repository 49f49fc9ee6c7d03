#pragma once
// The bridge to the app's native side. The game asks it for the exit advert (CallExitAd); the
// native side answers by calling ShowQuitPopup on the object named "[PlatformManager]", which asks
// the quit question of the scene that set one (the tree scene, while it is the current one). The native activity is looked up once by the class name of the
// setting `_className`; a desktop build registers its own activity under that name.
#include <functional>
#include <memory>
#include <string>

#include "engine/behaviour.h"

namespace fw {

// What the native activity offers the game.
class NativeActivity {
 public:
  virtual ~NativeActivity() = default;
  // "callExitAd": shows the exit advert, then calls the game's quit question.
  virtual void callExitAd() = 0;
};

class PlatformManager : public engine::Behaviour {
 public:
  static PlatformManager* _singleton;
  // The native activity handle, taken once.
  static NativeActivity* activity;
  // The fully qualified class name of the app's own activity.
  static std::string _className;
  std::string pushToken;

  static PlatformManager& Get();
  void Awake() override;
  void OnDestroy() override;
  ~PlatformManager() override;
  void Init();
  void CallExitAd();
  // Asks the quit question set by SetQuitQuestion; nothing when none is set.
  void ShowQuitPopup();
  // The quit question the native side's answer opens, set by the scene that asks it (empty: none).
  static void SetQuitQuestion(std::function<void()> ask);

  // The native side's class registry: the activity whose static "singleton" a class name names.
  static void RegisterActivityClass(const std::string& className, std::shared_ptr<NativeActivity> singleton);
  static void ClearActivityClasses();
};

// The desktop's native side: its exit advert is the quit question itself, asked on the next frame
// through the object named "[PlatformManager]", as a native caller would.
class DesktopActivity : public NativeActivity {
 public:
  void callExitAd() override;
};

}  // namespace fw

#pragma once
// Our own advertising service for the desktop. It has an advert ready for every placement and shows
// a full-screen house advert for Fernwick above everything: a count-down from 5 and a skip button
// "SkipAd". When the count-down ends the screen closes and the callback gets Finished; the skip
// button closes it with Skipped.
//
// The count-down counts frames (5 seconds' worth at the frame rate in force when the advert opens),
// so a headless run ends every advert in the same frame. The answer always comes exactly once,
// inside a later frame, never from inside Show.
//
// The screen survives scene changes: it is kept across scene loads and still answers over the new
// scene, as a platform's advert would that runs in front of the game.
//
// For scripted runs a mode says how the next requests are answered (it holds until changed):
//   Ready     adverts are ready, shown and watched to the end (Finished)
//   NotReady  no placement is ever ready
//   Fail      Show answers Failed in the next frame, without a screen
//   Skip      the advert shows and the player skips it after 1 second (Skipped)
//   VideoOnly only the fallback placement "video" is ready, and its advert is watched to the end;
//             "rewardedVideo" is never ready (asked anyway, it fails as in NotReady)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/object.h"
#include "engine/ui/ui_label.h"
#include "platform/advertisement.h"

namespace fw {

class AdvertStandInScreen;

class StandInAdvertising : public AdvertisingService {
 public:
  enum class Mode { Ready, NotReady, Fail, Skip, VideoOnly };

  // The fallback placement, the one ready in VideoOnly.
  static constexpr const char* kFallbackPlacement = "video";

  static constexpr int kCountdownSeconds = 5;
  static constexpr int kSkipAfterSeconds = 1;
  // Above every popup (their depths start at 4101 and grow by 100 per open popup).
  static constexpr int kScreenDepth = 100000;

  // "ready", "notready", "fail", "skip", "videoonly".
  static const char* ModeName(Mode mode);
  static std::optional<Mode> ParseMode(std::string_view name);
  // The installed service when it is the stand-in, else nullptr.
  static StandInAdvertising* Installed();

  Mode mode() const { return mode_; }
  void SetMode(Mode mode);

  bool isInitialized() const override { return true; }
  bool IsReady(const std::string& placement) override;
  void Show(const std::string& placement, ResultCallback resultCallback) override;
  void Show(const std::string& placement) override;
  // A screen (or the invisible answer of Fail) has not answered yet.
  bool isShowing() const override;

 private:
  void Open(const std::string& placement, ResultCallback resultCallback);
  Mode mode_ = Mode::Ready;
  std::vector<engine::Ref<AdvertStandInScreen>> screens_;
};

// The advert screen (or, in Fail mode, an invisible answer) of one Show. Its object is named
// "AdvertStandIn".
class AdvertStandInScreen : public engine::Behaviour {
 public:
  std::string placement;
  // Frames left on the count-down; the label shows them as whole seconds rounded up.
  int32_t framesLeft = 0;
  // Frames after which the scripted player presses skip; -1: never.
  int32_t skipAfterFrames = -1;
  // Answer Failed at once (no screen).
  bool failOnly = false;
  bool answered = false;
  engine::UILabel* label_countdown = nullptr;
  AdvertisingService::ResultCallback callback;

  FW_FIELDS(placement, framesLeft, skipAfterFrames, failOnly, answered)

  void Update() override;
  // Destroyed unanswered while the game runs: answers Failed.
  void OnDestroy() override;
  // The skip button.
  void OnSkip();

 private:
  friend class StandInAdvertising;
  void Answer(ShowResult result);
  void ShowCountdown();
  int64_t openedInFrame_ = 0;
  int32_t framesRun_ = 0;
  int32_t fps_ = 60;
};

}  // namespace fw

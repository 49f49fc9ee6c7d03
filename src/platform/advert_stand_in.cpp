/*
 * Answers each advert request with an object of its own that counts frames and then reports one
 * result. Open turns the current mode into that object's fields, so a later SetMode affects only
 * later requests and not a screen already running. From then on the screen works alone: Update
 * ends it by count-down, scripted skip or failure, and the button ends it through OnSkip. All of
 * these meet in Answer, where the answered flag is set, and the other methods test that flag so
 * that no second result follows. The service keeps references to the screens only to tell whether
 * one is still unanswered.
 */
#include "platform/advert_stand_in.h"

#include <exception>

#include "base/log.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

namespace {

// Layout of the advert screen, in layout units from the centre of the design area.
struct AdvertLayout {
  static constexpr float kCentreX = 270, kCentreY = 480;
  static constexpr float kDimAlpha = 0.9f;
  // The parts are stacked inside the card, whose half height is 350. The logo spans 90 to 290, the
  // text -120 to 80, the count-down -215 to -145 and the button -316 to -244, so a larger part or
  // a moved centre must be checked against its neighbours.
  static constexpr Vec2 kCard{500, 700};
  static constexpr Vec2 kLogo{460, 200};
  static constexpr float kLogoY = 190;
  static constexpr Vec2 kText{420, 200};
  static constexpr float kTextY = -20;
  static constexpr int kTextSize = 30;
  static constexpr Vec2 kCountdown{120, 70};
  static constexpr float kCountdownY = -180;
  static constexpr int kCountdownSize = 56;
  static constexpr Vec2 kSkip{180, 72};
  static constexpr float kSkipY = -280;
  static constexpr int kSkipTextSize = 30;
};

void BuildScreen(AdvertStandInScreen& screen) {
  GameObject& root = screen.gameObject();
  auto& panel = root.AddComponent<engine::UIPanel>();
  panel.depth = StandInAdvertising::kScreenDepth;
  panel.renderQueue = engine::UIPanel::RenderQueue::StartAt;
  panel.startingRenderQueue = StandInAdvertising::kScreenDepth;
  // The shade covers the whole screen and takes every touch meant for the game below.
  ui::Dim(root, AdvertLayout::kDimAlpha);
  ui::Sprite(root, "bg", "panel_popup", AdvertLayout::kCard, {0, 0});
  ui::Sprite(root, "logo", "logo_fernwick", AdvertLayout::kLogo, {0, AdvertLayout::kLogoY}, 1);
  ui::Label(root, "label_advert", Localization::Get().Text("UI_AD_HOUSE"), AdvertLayout::kTextSize,
            AdvertLayout::kText, {0, AdvertLayout::kTextY});
  screen.label_countdown = &ui::Label(root, "label_countdown", "", AdvertLayout::kCountdownSize,
                                      AdvertLayout::kCountdown, {0, AdvertLayout::kCountdownY},
                                      {0.45f, 0.3f, 0.18f, 1});
  // The handler holds the screen by reference. That works because the button hangs under the same
  // object that carries the screen component.
  auto& skip = ui::Button(root, "SkipAd", "btn_gray", AdvertLayout::kSkip, {0, AdvertLayout::kSkipY},
                          [&screen] { screen.OnSkip(); });
  ui::Label(skip.gameObject(), "label", Localization::Get().Text("UI_SKIP_AD"), AdvertLayout::kSkipTextSize,
            {170, 60}, {0, 0}, {0.36f, 0.24f, 0.16f, 1}, 5);
}

}  // namespace

// --- the service ---

const char* StandInAdvertising::ModeName(Mode mode) {
  switch (mode) {
    case Mode::Ready: return "ready";
    case Mode::NotReady: return "notready";
    case Mode::Fail: return "fail";
    case Mode::Skip: return "skip";
    case Mode::VideoOnly: return "videoonly";
  }
  return "ready";
}

std::optional<StandInAdvertising::Mode> StandInAdvertising::ParseMode(std::string_view name) {
  // Compares with ModeName, so the spelling is kept in one place and must match exactly, lower
  // case included. A new mode needs an entry in this list as well as a case there.
  for (Mode m : {Mode::Ready, Mode::NotReady, Mode::Fail, Mode::Skip, Mode::VideoOnly})
    if (name == ModeName(m)) return m;
  return std::nullopt;
}

StandInAdvertising* StandInAdvertising::Installed() {
  return dynamic_cast<StandInAdvertising*>(&Advertisement::Get());
}

void StandInAdvertising::SetMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Log::Info(std::string("Advertisement stand-in mode : ") + ModeName(mode));
}

bool StandInAdvertising::IsReady(const std::string& placement) {
  if (mode_ == Mode::VideoOnly) return placement == kFallbackPlacement;
  return mode_ != Mode::NotReady;
}

bool StandInAdvertising::isShowing() const {
  // A reference whose screen is gone gives null and is passed over. An answered screen no longer
  // counts, even while its object still exists.
  for (const auto& s : screens_)
    if (const AdvertStandInScreen* screen = s.get(); screen && !screen->answered) return true;
  return false;
}

void StandInAdvertising::Show(const std::string& placement, ResultCallback resultCallback) {
  Open(placement, std::move(resultCallback));
}

void StandInAdvertising::Show(const std::string& placement) { Open(placement, nullptr); }

void StandInAdvertising::Open(const std::string& placement, ResultCallback resultCallback) {
  engine::World* world = engine::World::Current();
  if (!world) {
    Log::Error("Advertisement Show : " + placement + " without a running game");
    return;
  }
  Log::Info("Advertisement Show : " + placement + " : " + ModeName(mode_));
  GameObject& root = world->CreateObject("AdvertStandIn");
  root.localPosition = {AdvertLayout::kCentreX, AdvertLayout::kCentreY, 0};
  world->DontDestroyOnLoad(root);
  auto& screen = root.AddComponent<AdvertStandInScreen>();
  // References to vanished screens are cleared on each opening, so the list does not grow over a
  // long run.
  std::erase_if(screens_, [](const engine::Ref<AdvertStandInScreen>& s) { return !s; });
  screens_.push_back(screen.ref<AdvertStandInScreen>());
  screen.placement = placement;
  screen.callback = std::move(resultCallback);
  screen.openedInFrame_ = world->frameCount();
  screen.fps_ = world->targetFrameRate();
  // A placement that is not ready fails as a platform's advert does when asked anyway.
  if (mode_ == Mode::Fail || mode_ == Mode::NotReady || !IsReady(placement)) {
    screen.failOnly = true;
  } else {
    // The frame rate is fixed here for the whole advert. At 60 frames per second the count-down is
    // 300 frames and the scripted skip comes after 60, with 240 still left.
    screen.framesLeft = kCountdownSeconds * screen.fps_;
    if (mode_ == Mode::Skip) screen.skipAfterFrames = kSkipAfterSeconds * screen.fps_;
    BuildScreen(screen);
    screen.ShowCountdown();
  }
  world->FlushAwake();
}

// --- the screen ---

void AdvertStandInScreen::Update() {
  // Waiting for a later frame keeps the callback out of the frame that called Show, even if this
  // object is updated in that same frame.
  if (answered || gameObject().world().frameCount() <= openedInFrame_) return;
  if (failOnly) {
    Answer(ShowResult::Failed);
    return;
  }
  ++framesRun_;
  --framesLeft;
  if (skipAfterFrames >= 0 && framesRun_ >= skipAfterFrames) {
    OnSkip();
    return;
  }
  if (framesLeft <= 0) {
    Answer(ShowResult::Finished);
    return;
  }
  ShowCountdown();
}

void AdvertStandInScreen::OnSkip() {
  if (answered || failOnly) return;
  Answer(ShowResult::Skipped);
}

void AdvertStandInScreen::OnDestroy() {
  if (answered) return;
  // Closed by someone else while the game runs: the advert did not play. When the whole game goes
  // away nobody is left to tell.
  if (gameObject().destroyRequested()) {
    Answer(ShowResult::Failed);
  } else {
    answered = true;
    Log::Warning("Advertisement result : " + placement + " dropped with the game");
  }
}

void AdvertStandInScreen::ShowCountdown() {
  if (!label_countdown) return;
  const int32_t fps = fps_ > 0 ? fps_ : 60;
  // Rounds up to whole seconds: at 60 frames per second, 300 and 241 frames left both show 5, and
  // 240 shows 4.
  label_countdown->text = std::to_string((framesLeft + fps - 1) / fps);
}

void AdvertStandInScreen::Answer(ShowResult result) {
  // Set before Destroy, because OnDestroy reports Failed for a screen that is destroyed
  // unanswered.
  answered = true;
  gameObject().Destroy();
  Log::Info("Advertisement result : " + placement + " : " + ShowResultName(result));
  // The callback is moved out and the member cleared before the call, so the screen no longer
  // holds it while it runs. An exception it throws is logged and goes no further than this method.
  auto cb = std::move(callback);
  callback = nullptr;
  if (!cb) return;
  try {
    cb(result);
  } catch (const std::exception& e) {
    Log::Error("Advertisement result : " + placement + " callback failed: " + e.what());
  } catch (...) {
    Log::Error("Advertisement result : " + placement + " callback failed");
  }
}

}  // namespace fw

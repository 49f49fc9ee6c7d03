/*
 * Turns the stored tick text of the last free box into a count-down, a button state and, on a
 * press, an advert request whose reward opens the box. RefreshTime derives the state from the
 * clock, while FixedUpdate counts down between refreshes and calls it again at zero. OpenBox sets
 * the busy flag and starts the advert routine. The popup's count-down, the fallback advert and a
 * finished rewarded advert all end in Grant, which restarts the hour.
 */
#include "boxes/panel_free_fabric_box.h"

#include <cmath>

#include "base/log.h"
#include "base/ticks.h"
#include "basket/scene_basket.h"
#include "boxes/box_draws.h"
#include "boxes/rewarded_ad.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/ui/ui_button.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;

namespace {

constexpr double kOneDaySeconds = 86'400;
const std::string kWaitingSprite = "btn_small_gray";

// Converts before dividing, so fractions of a second survive; a moment already past gives a
// negative result.
double Seconds(int64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(engine::kTicksPerSecond); }

}  // namespace

// --- BoxButtonAnimation ---

void BoxButtonAnimation::SetInteger(const std::string& name, int32_t value) {
  if (name != "show") {
    Log::Warning("BoxButtonAnimation : no parameter " + name);
    return;
  }
  show = value;
  // A phase of 0 makes the sine 0, so each pulse starts from the normal size.
  phase_ = 0;
  Apply();
}

void BoxButtonAnimation::Update() {
  if (show != 0) return;
  phase_ += engine::World::Get().deltaTime();
  Apply();
}

void BoxButtonAnimation::Apply() {
  // The scale swings between 0.95 and 1.05, one full swing taking about 1.57 s (2π / 4).
  const float s = show == 0 ? 1.f + 0.05f * static_cast<float>(std::sin(phase_ * 4.0)) : 1.f;
  gameObject().localScale = {s, s, 1};
  auto* sprite = gameObject().GetComponent<engine::UISprite>();
  if (!sprite) return;
  // Remembers the ready picture before grey first overwrites it; an empty name means it has not
  // been taken yet.
  if (readySprite_.empty()) readySprite_ = sprite->spriteName;
  const std::string& picture = show == 0 ? readySprite_ : kWaitingSprite;
  sprite->spriteName = picture;
  if (auto* button = gameObject().GetComponent<engine::UIButton>()) button->normalSprite = picture;
}

std::string HoursCountdownText(double seconds, int32_t extraHour) {
  // The cast drops the fraction: 7,199 s gives 1 and, with extraHour 1, shows 2, while 3,599 s
  // gives 0 and falls through to minutes and seconds.
  const auto h = static_cast<int64_t>(seconds / 3600);
  if (h >= 1) return Localization::Get().Format("UI_BOX_HOURS", {std::to_string(h + extraHour)});
  return Utility::CountdownText(seconds);
}

// --- Panel_FreeFebricBox ---

void Panel_FreeFebricBox::Start() {
  // From here on OnEnable refreshes too.
  pageStarted_ = true;
  RefreshTime();
}

void Panel_FreeFebricBox::OnApplicationFocus(bool focus) {
  if (focus) RefreshTime();
}

void Panel_FreeFebricBox::RefreshTime() {
  PlayerState& p = GameManager::Get().tplayer;
  const int64_t now = engine::World::Get().clock().NowTicks();
  auto stored = engine::TicksFromText(p.lastFreeFebricBoxTime);
  if (!stored || *stored < 0) {
    Log::Warning("lastFreeFebricBoxTime \"" + p.lastFreeFebricBoxTime +
                 "\" is not a tick count; the free fabric box counts as long ago");
    // Tick 0 puts the end of the wait far in the past, so unreadable text leaves the box free
    // rather than locked.
    stored = 0;
  }
  lastADtime = *stored + static_cast<int64_t>(kWaitSeconds) * engine::kTicksPerSecond;
  const double span = Seconds(lastADtime - now);
  if (span > 0) {
    waitForAD = true;
    deltaADTime = span;
  }
  // A normal wait is at most 3,600 s, so a span above 86,400 s means the stored time is over 23
  // hours ahead of the clock, as after the clock was set back. The span itself stays unchanged, so
  // the button still waits below.
  if (span > kOneDaySeconds) {
    Log::Warning("lastFreeFebricBoxTime lies more than a day ahead; the wait starts now");
    deltaADTime = kOneDaySeconds;
    p.lastFreeFebricBoxTime = engine::TicksToText(now);
  }
  if (label_timer) {
    Utility::SetActive(label_timer, true);
    label_timer->text = span <= 0 ? Localization::Get().Text("UI_BOX_FREE") : HoursCountdownText(deltaADTime, 0);
  }
  canWatchAD = span <= 0;
  if (eventBox_ani) eventBox_ani->SetInteger("show", canWatchAD ? 0 : 1);
}

void Panel_FreeFebricBox::FixedUpdate() {
  if (!waitForAD) return;
  deltaADTime -= engine::World::Get().fixedDeltaTime();
  if (label_timer) label_timer->text = HoursCountdownText(deltaADTime, 0);
  if (deltaADTime <= 0) {
    // Must be cleared before RefreshTime: this count adds up fixed steps and can run ahead of the
    // clock, and if the clock still shows time left, RefreshTime sets the flag again and the wait
    // resumes.
    waitForAD = false;
    if (label_timer) label_timer->text = Localization::Get().Text("UI_BOX_FREE");
    canWatchAD = true;
    RefreshTime();
  }
}

void Panel_FreeFebricBox::OpenBox() {
  const bool network = engine::Device::Get().IsNetworkReachable();
  if (!network || isAlreadyOpenAD || !canWatchAD) {
    // The first matching reason wins: no network, then a request under way, then the hour not yet
    // over.
    Refuse(!network ? RefusalKey::NO_NETWORK : isAlreadyOpenAD ? RefusalKey::VIDEO_LOADING : std::string_view("UI_REFUSE_FREE_BOX_WAIT"),
           eventBox_ani ? &eventBox_ani->gameObject() : nullptr);
    return;
  }
  canWatchAD = false;
  isAlreadyOpenAD = true;
  // The stored time has not changed yet, so this sets canWatchAD from the old opening again;
  // isAlreadyOpenAD is what refuses a second press during the request.
  RefreshTime();
  // The callbacks can run after the row is gone, so each one looks the panel up again through this
  // Ref and does nothing when it is empty.
  const engine::Ref<Panel_FreeFebricBox> self = ref<Panel_FreeFebricBox>();
  auto grant = [self] {
    if (Panel_FreeFebricBox* panel = self.get()) panel->Grant();
  };
  auto clearBusy = [self] {
    if (Panel_FreeFebricBox* panel = self.get()) panel->isAlreadyOpenAD = false;
  };
  RewardedAdRequest request = BusyFeatureRequest(IsAdAvailable, grant, clearBusy, [self](ShowResult result) {
    if (Panel_FreeFebricBox* panel = self.get()) panel->HandleShowResult(result);
  });
  // Taken before the request is moved into the routine.
  Loading = request.loading;
  engine::Audio::Get().PlayFX("se_base_btn");
  StartCoroutine(RewardedAdRoutine(std::move(request)));
}

void Panel_FreeFebricBox::HandleShowResult(ShowResult result) {
  if (AdvertFinished(result)) Grant();
}

void Panel_FreeFebricBox::Grant() {
  PlayerState& p = GameManager::Get().tplayer;
  // Stamped before the box opens, because OpenFebricBox saves the advert info first and should
  // save the new time. The refresh at the end then finds about 3,600 s left and greys the button.
  p.lastFreeFebricBoxTime = engine::TicksToText(engine::World::Get().clock().NowTicks());
  OpenFebricBox();
  isAlreadyOpenAD = false;
  p.SaveAdInfo();
  RefreshTime();
}

void Panel_FreeFebricBox::OpenFebricBox() {
  GameManager::Get().tplayer.SaveAdInfo();
  Box_Base* box = OpenGivenBox(BoxKind::Fabric, "FREE_FEBRICBOX");
  // With no box there is no closing to wait for, so the game is saved here.
  if (!box) {
    GameManager::Get().tplayer.SaveGameInfo();
    return;
  }
  // Closing places the held Puffs first, then saves the game.
  box->Insert_callback([] { GameManager::Get().tplayer.SaveGameInfo(); });
  boxFabric = box->ref<Box_Base>();
}

void Panel_FreeFebricBox::OpenWoodenBox() {
  if (Box_Base* box = OpenGivenBox(BoxKind::Wooden, "EVENT_WOODENBOX")) boxWooden = box->ref<Box_Base>();
}

// --- the row ---

Panel_FreeFebricBox& BuildPanelFreeFebricBox(GameObject& row) {
  auto& panel = row.AddComponent<Panel_FreeFebricBox>();
  panel.obj_panel = &row;
  // The handler holds a plain reference to the panel, so the button must not outlive it.
  auto& button = ui::Button(row, "OpenBox", "btn_small_pink", {120, 64}, {134, -10}, [&panel] { panel.OpenBox(); }, 5);
  ui::Sprite(button.gameObject(), "icon_video", "icon_video", {40, 40}, {0, 2}, 6);
  panel.eventBox_ani = &button.gameObject().AddComponent<BoxButtonAnimation>();
  // The count-down, or "Free", above the button.
  GameObject& time = ui::Child(row, "obj_timer", {134, 40});
  panel.label_timer = &ui::Label(time, "label_timer", "", 22, {120, 30}, {0, 0}, {0.36f, 0.24f, 0.16f, 1}, 6);
  panel.label_timer->fontStyle = engine::UILabel::FontStyle::Bold;
  return panel;
}

}  // namespace fw

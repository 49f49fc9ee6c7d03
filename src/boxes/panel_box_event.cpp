/*
 * Runs the event box's row: it shows the openings left, the event's period and the wait between
 * openings, and opens the box. CheckEventData and RefreshTime read the shared EventData and either
 * hide the row or set its labels and flags. FixedUpdate counts the wait down and calls RefreshTime
 * at its end. OpenBox uses up one opening, restarts the wait and hands over to the fabric or
 * wooden opening.
 */
#include "boxes/panel_box_event.h"

#include "base/log.h"
#include "base/ticks.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;
using engine::Log;

namespace {

constexpr double kOneDaySeconds = 86'400;

double Seconds(int64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(engine::kTicksPerSecond); }

// A stored time as ticks; nullopt (logged) when it is no tick count.
std::optional<int64_t> StoredTicks(const std::string& text, const char* what) {
  // A negative number is turned down like unreadable text, so callers get either nullopt or a
  // count of 0 or more.
  auto ticks = engine::TicksFromText(text);
  if (!ticks || *ticks < 0) {
    Log::Warning(std::string("EventData ") + what + " \"" + text + "\" is not a tick count");
    return std::nullopt;
  }
  return ticks;
}

}  // namespace

// Clearing both flags stops the count-down and makes OpenBox refuse, so nothing keeps running
// behind a hidden row.
void Panel_BoxEvent::Hide() {
  waitForEvent = false;
  canOpenEventBox = false;
  if (obj_panel && obj_panel->activeSelf()) obj_panel->SetActive(false);
}

void Panel_BoxEvent::CheckEventData() {
  const int32_t count = GameManager::Get().myEventData.openCount;
  // Zero is the normal state without an event and hides the row silently; only a negative count is
  // logged.
  if (count <= 0) {
    if (count < 0) Log::Warning("EventData openCount " + std::to_string(count) + " is negative; no event box");
    Hide();
    return;
  }
  RefreshTime();
}

void Panel_BoxEvent::RefreshTime() {
  EventData& event = GameManager::Get().myEventData;
  if (event.openCount <= 0) {
    if (event.openCount < 0) Log::Warning("EventData openCount " + std::to_string(event.openCount) + " is negative; no event box");
    Hide();
    return;
  }
  const auto end = StoredTicks(event.EventEndDate, "EventEndDate");
  // Without a readable end the event cannot be shown, whereas an unreadable last opening further
  // down merely counts as long ago and leaves the box ready.
  if (!end) {
    Hide();
    return;
  }
  const engine::DateTime endDate = engine::DateTimeFromTicks(*end);
  if (label_period)
    label_period->text =
        Localization::Get().Format("S00176", {std::to_string(endDate.month), std::to_string(endDate.day - 1)});
  const int64_t now = engine::World::Get().clock().NowTicks();
  // The end itself still belongs to the event; the row goes once the clock has passed it.
  if (*end < now) {
    Hide();
    return;
  }
  auto last = StoredTicks(event.lastOpenEventBoxTime, "lastOpenEventBoxTime");
  if (!last) last = 0;  // counts as long ago
  // Despite its name, the field holds the moment the next opening is allowed: the last one plus
  // the wait.
  lastOpenTime = *last + static_cast<int64_t>(kWaitSeconds) * engine::kTicksPerSecond;
  const double span = Seconds(lastOpenTime - now);
  if (span > 0) {
    waitForEvent = true;
    deltaEventTime = span;
  }
  if (span > kOneDaySeconds) {
    Log::Warning("EventData lastOpenEventBoxTime lies more than a day ahead; the wait starts now");
    deltaEventTime = kOneDaySeconds;
    event.lastOpenEventBoxTime = engine::TicksToText(now);
  }
  if (label_timer) {
    Utility::SetActive(label_timer, true);
    // deltaEventTime is read only while span is positive, when it has just been set above.
    label_timer->text = span <= 0 ? Localization::Get().Text("UI_BOX_OPEN") : HoursCountdownText(deltaEventTime, 1);
  }
  if (label_count) label_count->text = std::to_string(event.openCount);
  canOpenEventBox = span <= 0;
  if (eventBox_ani) eventBox_ani->SetInteger("show", span > 0 ? 1 : 0);
}

void Panel_BoxEvent::FixedUpdate() {
  if (!waitForEvent) return;
  deltaEventTime -= engine::World::Get().fixedDeltaTime();
  if (label_timer) label_timer->text = HoursCountdownText(deltaEventTime, 1);
  if (deltaEventTime <= 0) {
    // Cleared before RefreshTime, which checks the clock and starts the wait again if some of it
    // is left.
    waitForEvent = false;
    if (label_timer) label_timer->text = Localization::Get().Text("UI_BOX_OPEN");
    canOpenEventBox = true;
    RefreshTime();
  }
}

void Panel_BoxEvent::OpenBox() {
  if (!canOpenEventBox) {
    Refuse(std::string_view("UI_REFUSE_BOX_WAIT"), eventBox_ani ? &eventBox_ani->gameObject() : nullptr);
    return;
  }
  EventData& event = GameManager::Get().myEventData;
  // The count and time change before RefreshTime, so the row shows the new wait at once. On the
  // last opening the count goes from 1 to 0 and RefreshTime hides the row, yet the box below still
  // opens.
  canOpenEventBox = false;
  event.openCount -= 1;
  event.lastOpenEventBoxTime = engine::TicksToText(engine::World::Get().clock().NowTicks());
  RefreshTime();
  if (event.isWoodenBox) OpenWoodenBox();
  else OpenFebricBox();
}

void Panel_BoxEvent::OpenFebricBox() {
  // Keeps the previous reference when no popup could be made.
  if (Box_Base* box = OpenGivenBox(BoxKind::Fabric, "EVENT_FEBRICBOX")) boxFabric = box->ref<Box_Base>();
}

void Panel_BoxEvent::OpenWoodenBox() {
  if (Box_Base* box = OpenGivenBox(BoxKind::Wooden, "EVENT_WOODENBOX")) boxWooden = box->ref<Box_Base>();
}

// The row doubles as obj_panel, so Hide switches off the object that carries this component. The
// button's top edge is at y 22 and the timer spans 25 to 55, just above it.
Panel_BoxEvent& BuildPanelBoxEvent(GameObject& row) {
  auto& panel = row.AddComponent<Panel_BoxEvent>();
  panel.obj_panel = &row;
  auto& button = ui::Button(row, "OpenBox", "btn_small_yellow", {120, 64}, {134, -10}, [&panel] { panel.OpenBox(); }, 5);
  panel.label_count = &ui::Label(button.gameObject(), "label_count", "", 24, {100, 34}, {0, 2},
                                 {0.36f, 0.24f, 0.16f, 1}, 6);
  panel.label_count->fontStyle = engine::UILabel::FontStyle::Bold;
  panel.eventBox_ani = &button.gameObject().AddComponent<BoxButtonAnimation>();
  panel.label_timer = &ui::Label(row, "label_timer", "", 22, {120, 30}, {134, 40}, {0.36f, 0.24f, 0.16f, 1}, 6);
  panel.label_timer->fontStyle = engine::UILabel::FontStyle::Bold;
  auto& period = ui::Label(row, "label_period", "", 14, {150, 20}, {-62, -47}, {0.62f, 0.3f, 0.38f, 1}, 4);
  // With the left pivot, x -62 is the left edge, in line with the row's name and contents.
  period.pivot = engine::UIWidget::Pivot::Left;
  panel.label_period = &period;
  return panel;
}

}  // namespace fw

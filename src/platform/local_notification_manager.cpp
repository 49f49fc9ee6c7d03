/*
 * Turns the reminder plan into requests to the installed notification service and keeps that
 * service informed of the time. On start the old reminders are cancelled, new ones are planned if
 * switched on, and the watch object is made sure of. The plan and the watch read the same world
 * clock, so due times and polls agree.
 */
#include "platform/local_notification_manager.h"

#include "base/log.h"
#include "base/ticks.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "engine/random.h"
#include "engine/world.h"
#include "platform/reminder_schedule.h"
#include "platform/reminder_service.h"

namespace fw {

using engine::Log;

namespace {
constexpr int32_t kMaxIdentifier = 2147483647;
constexpr float kWatchInterval = 1;
}  // namespace

void LocalNotificationManager::Start() {
  // Must come before the scheduling, or it would cancel the new reminders as well. It also runs
  // with notifications switched off, which clears those left from earlier.
  ResetNotification();
  if (GameManager::Get()._sendPush == 1) AskScheduleNotification();
  ReminderWatch::Ensure();
}

void LocalNotificationManager::AskScheduleNotification() {
  const int64_t now = engine::World::Get().clock().NowTicks();
  const auto slots = PlanReminders(now, [] { return engine::Random::Game().Range(1, 5); });
  // The plan gives absolute moments, while SendNotification takes a delay and adds it to its own
  // reading of the clock.
  for (const PlannedSlot& slot : slots) SendNotification(slot.localTicks - now, slot.pair.title, slot.pair.message);
}

void LocalNotificationManager::SendNotification(int64_t _delay, const std::string& _title, const std::string& _msg) {
  ReminderService* service = ReminderService::Installed();
  if (!service) {
    Log::Warning("reminders: no notification service; " + _title + " not scheduled");
    return;
  }
  Localization& texts = Localization::Get();
  Reminder r;
  // The number is not kept here, as removal goes through CancelAll and needs no identifiers.
  r.identifier = engine::Random::Game().Range(0, kMaxIdentifier);
  r.localTicks = engine::World::Get().clock().NowTicks() + _delay;
  r.titleKey = _title;
  r.messageKey = _msg;
  r.title = texts.Text(_title);
  r.message = texts.Text(_msg);
  r.ticker = texts.Text(kReminderTicker);
  Log::Info("reminder " + std::to_string(r.identifier) + " at " + engine::FormatIsoDateTime(r.localTicks) + ": " +
            _title + "/" + _msg);
  service->Schedule(r);
}

void LocalNotificationManager::ResetNotification() {
  if (ReminderService* service = ReminderService::Installed()) service->CancelAll();
}

ReminderWatch* ReminderWatch::instance_ = nullptr;

void ReminderWatch::Ensure() {
  if (instance_) return;
  engine::World& world = engine::World::Get();
  engine::GameObject& obj = world.CreateObject("[ReminderWatch]");
  obj.AddComponent<ReminderWatch>();
  world.DontDestroyOnLoad(obj);
}

void ReminderWatch::Awake() {
  if (instance_ && instance_ != this) {
    gameObject().Destroy();
    return;
  }
  instance_ = this;
}

void ReminderWatch::OnDestroy() {
  // A duplicate that Awake destroyed must not clear the pointer to the watch that stays.
  if (instance_ == this) instance_ = nullptr;
}

ReminderWatch::~ReminderWatch() {
  if (instance_ == this) instance_ = nullptr;
}

void ReminderWatch::Update() {
  deltaTime -= engine::World::Get().deltaTime();
  if (deltaTime > 0) return;
  // Starting from 0, the first update polls at once. The countdown is set anew, not added to, so a
  // long frame leads to one poll and no burst of late ones.
  deltaTime = kWatchInterval;
  if (ReminderService* service = ReminderService::Installed()) service->Poll(engine::World::Get().clock().NowTicks());
}

}  // namespace fw

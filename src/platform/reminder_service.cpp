/*
 * Holds the process's single reminder service; a pointer from Installed() must not be kept across
 * a later Install, which destroys the previous service.
 */
#include "platform/reminder_service.h"

namespace fw {

namespace {
std::unique_ptr<ReminderService>& Slot() {
  static std::unique_ptr<ReminderService> service;
  return service;
}
}  // namespace

void ReminderService::Install(std::unique_ptr<ReminderService> service) { Slot() = std::move(service); }

ReminderService* ReminderService::Installed() { return Slot().get(); }

}  // namespace fw

/*
 * Writes one log line that names the event, the owning behaviour and the exception's text.
 */
#include "engine/ui/ui_listeners.h"

#include <string>

#include "base/log.h"

namespace fw::engine {

void ReportListenerFailure(const Behaviour& owner, std::string_view what, const std::exception& failure) {
  Log::Error(std::string(what) + " of " + owner.DebugName() + " failed: " + failure.what());
}

}  // namespace fw::engine

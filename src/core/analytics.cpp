/*
 * Hands each event to two independent receivers: a capture buffer, when switched on, and the
 * installed service, when there is one. Both live in function-local statics, built on first use,
 * and nothing here locks them.
 */
#include "core/analytics.h"

#include <chrono>
#include <deque>

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/log.h"

namespace fw {

namespace {
std::unique_ptr<AnalyticsService>& Installed() {
  static std::unique_ptr<AnalyticsService> s;
  return s;
}

constexpr size_t kMaxCaptured = 10'000;

struct Capture {
  bool on = false;
  std::deque<Analytics::Recorded> events;
};
Capture& Captured() {
  static Capture c;
  return c;
}
}  // namespace

void FileAnalytics::LogEvent(const std::string& name, const Params& params) {
  nlohmann::json line;
  line["time"] = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  line["event"] = name;
  // Set up front so that an event without parameters still writes an empty object.
  line["params"] = nlohmann::json::object();
  for (const auto& [k, v] : params) line["params"][k] = v;
  // Texts that are not UTF-8 are replaced rather than thrown over.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump escapes line breaks inside values, so one event stays on one line.
  if (!engine::AppendToFile(path_, text + "\n") && !failedOnce_) {
    failedOnce_ = true;  // said once; the game goes on without its analytics
    engine::Log::Warning("analytics: cannot write " + path_);
  }
}

void Analytics::LogEvent(const std::string& name, const AnalyticsService::Params& params) {
  if (Capture& c = Captured(); c.on) {
    c.events.push_back({name, params});
    // Trimmed after the push: event 10,001 drops the oldest.
    if (c.events.size() > kMaxCaptured) c.events.pop_front();
  }
  if (auto& s = Installed()) s->LogEvent(name, params);
}

void Analytics::Install(std::unique_ptr<AnalyticsService> service) { Installed() = std::move(service); }

AnalyticsService* Analytics::service() { return Installed().get(); }

void Analytics::SetCapture(bool on) {
  Captured().on = on;
  // Switching off discards events not yet taken, so call TakeCaptured first.
  if (!on) Captured().events.clear();
}

std::vector<Analytics::Recorded> Analytics::TakeCaptured() {
  // The swap empties the shared buffer at once; the texts are then moved out, not copied.
  std::deque<Recorded> events;
  events.swap(Captured().events);
  return {std::make_move_iterator(events.begin()), std::make_move_iterator(events.end())};
}

}  // namespace fw

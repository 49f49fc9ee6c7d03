/*
 * Puts the tag "[server] " before each line and passes it to the engine's log function of the same
 * level.
 */
#include "server/server_log.h"

#include <string>

#include "base/log.h"

namespace fw::server {

namespace {
std::string Marked(std::string_view line) {
  std::string out = "[server] ";
  out.append(line);
  return out;
}
}  // namespace

void LogInfo(std::string_view line) { engine::Log::Info(Marked(line)); }
void LogWarning(std::string_view line) { engine::Log::Warning(Marked(line)); }
void LogError(std::string_view line) { engine::Log::Error(Marked(line)); }

}  // namespace fw::server

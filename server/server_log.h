#pragma once
// The server's log lines, marked as the server's, through the engine's diagnostic log (thread-safe).
// Never log a session token, a key or a database password.
#include <string_view>

namespace fw::server {

void LogInfo(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

}  // namespace fw::server

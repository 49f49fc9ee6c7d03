#pragma once
// The diagnostic log. Lines keep the game's own texts, rich-text colour tags included. Every line
// goes to the sinks (stderr when echo is on) and to a capture buffer that the scenario driver reads.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // Echo every line to stderr (on for the windowed game, off headless unless asked).
  static void SetEcho(bool echo);
  // Also append every line to this file (empty path: none).
  static void SetFile(const std::string& path);

  // Lines written since the last call, in order; clears the capture buffer.
  static std::vector<std::string> TakeCaptured();
  // Number of lines currently captured (the buffer keeps at most the newest 10,000).
  static size_t CapturedCount();
};

}  // namespace fw::engine

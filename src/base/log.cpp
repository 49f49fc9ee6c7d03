#include "base/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "base/file_util.h"

namespace fw::engine {
namespace {

constexpr size_t kMaxCaptured = 10'000;

struct LogState {
  std::mutex mutex;
  std::deque<std::string> captured;
  bool echo = false;
  std::FILE* file = nullptr;
};

// Never destroyed: objects with static storage may still log while the process shuts down.
LogState& State() {
  static LogState* state = new LogState();
  return *state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Warning:
      return "W ";
    case LogLevel::Error:
      return "E ";
    case LogLevel::Info:
      break;
  }
  return "";
}

void WriteLine(std::FILE* out, LogLevel level, std::string_view line) {
  // One buffer and one fwrite so lines from two threads do not interleave inside a line.
  std::string text = Prefix(level);
  text.append(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

void CaptureLocked(LogState& s, std::string_view line) {
  s.captured.emplace_back(line);
  if (s.captured.size() > kMaxCaptured) s.captured.pop_front();
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  CaptureLocked(s, line);
  if (s.echo) WriteLine(stderr, level, line);
  if (s.file != nullptr) WriteLine(s.file, level, line);
}

void Log::SetEcho(bool echo) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.echo = echo;
}

void Log::SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file != nullptr) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return;
  s.file = OpenPrivateForAppend(path);  // the log names the player's files and ids: the user's alone
  if (s.file == nullptr) {
    // The log cannot report through the file it failed to open; the line still reaches the
    // capture buffer and stderr.
    std::string line = "Log: cannot open log file " + path + ": " + std::strerror(errno);
    CaptureLocked(s, line);
    if (s.echo) WriteLine(stderr, LogLevel::Error, line);
  }
}

std::vector<std::string> Log::TakeCaptured() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::string> lines(std::make_move_iterator(s.captured.begin()),
                                 std::make_move_iterator(s.captured.end()));
  s.captured.clear();
  return lines;
}

size_t Log::CapturedCount() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.captured.size();
}

}  // namespace fw::engine

#pragma once
// Sets the process's time zone for one test and puts the previous one back afterwards.
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fw::engine::testing {

inline bool HasZoneInfo(const std::string& zone) {
  return std::filesystem::exists("/usr/share/zoneinfo/" + zone);
}

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace fw::engine::testing

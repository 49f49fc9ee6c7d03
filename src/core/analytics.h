#pragma once
// Analytics: named events with parameters ("UPGRADE_PUFF", {"LEVEL": "7"}). The default service
// writes each event as one JSON line to a file in the data folder; a platform's service plugs in
// behind the same interface. Turned off, events go nowhere.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class AnalyticsService {
 public:
  using Params = std::map<std::string, std::string>;
  virtual ~AnalyticsService() = default;
  virtual void LogEvent(const std::string& name, const Params& params) = 0;
};

// Appends {"time": <unix seconds>, "event": NAME, "params": {...}} lines to a file.
class FileAnalytics : public AnalyticsService {
 public:
  explicit FileAnalytics(std::string path) : path_(std::move(path)) {}
  void LogEvent(const std::string& name, const Params& params) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool failedOnce_ = false;
};

class Analytics {
 public:
  // Records an event with the installed service; nothing when none is installed.
  static void LogEvent(const std::string& name, const AnalyticsService::Params& params = {});
  // Installs a service (nullptr: analytics off).
  static void Install(std::unique_ptr<AnalyticsService> service);
  static AnalyticsService* service();

  // While capturing is on (the scenario driver turns it on), every event the game records is also
  // kept, whether or not a service is installed; the buffer keeps the newest 10,000.
  struct Recorded {
    std::string name;
    AnalyticsService::Params params;
  };
  static void SetCapture(bool on);
  // The events kept since the last call, oldest first; clears the buffer.
  static std::vector<Recorded> TakeCaptured();
};

}  // namespace fw

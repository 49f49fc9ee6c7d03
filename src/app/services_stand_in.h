#pragma once
// A stand-in for the platform's game services in scripted runs: signed in or not as the script
// says, and, signed in, a score report that is recorded (for `services.reports`) and answered as
// the service answers a report that arrived: "Google Report Success" and isLoginGPGS.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/game_services.h"

namespace fw::app {

class DriverTable;

class StandInGameServices : public GooglePlayServiceManager {
 public:
  explicit StandInGameServices(bool signedIn) : signedIn_(signedIn) {}

  bool IsAuthenticated() const override { return signedIn_; }
  void Authenticate(std::function<void(bool)> done) override;
  void ReportScore(int64_t score, LeaderboardType type) override;

  // The reports made since the last call, "GODOFADVENTURE 123" each, oldest first (the reports of
  // every stand-in installed in this run).
  static std::vector<std::string> TakeReports();

 private:
  bool signedIn_;
};

// "GODOFPUFF", "GODOFADVENTURE".
const char* LeaderboardName(LeaderboardType type);

// The driver's rows: `services signin ok|fail` and the expression `services.reports`.
void AddServicesDriverRows(DriverTable& table);

}  // namespace fw::app

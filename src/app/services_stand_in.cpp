#include "app/services_stand_in.h"

#include <memory>
#include <utility>

#include "app/driver_table.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "engine/device.h"

namespace fw::app {

using engine::Log;

namespace {

std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

}  // namespace

const char* LeaderboardName(LeaderboardType type) {
  switch (type) {
    case LeaderboardType::GODOFPUFF: return "GODOFPUFF";
    case LeaderboardType::GODOFADVENTURE: return "GODOFADVENTURE";
  }
  return "UNKNOWN";
}

void StandInGameServices::Authenticate(std::function<void(bool)> done) {
  GameManager::Get().isLoginGPGS = signedIn_;
  if (done) done(signedIn_);
}

void StandInGameServices::ReportScore(int64_t score, LeaderboardType type) {
  // isWatchAD, whatever happens next.
  GooglePlayServiceManager::ReportScore(score, type);
  if (!engine::Device::Get().IsNetworkReachable()) return;
  if (!signedIn_) {
    GameManager::Get().isLoginGPGS = false;
    Log::Info("Google Report Failed");
    return;
  }
  Reports().push_back(std::string(LeaderboardName(type)) + " " + std::to_string(score));
  GameManager::Get().isLoginGPGS = true;
  Log::Info("Google Report Success");
}

std::vector<std::string> StandInGameServices::TakeReports() { return std::exchange(Reports(), {}); }

void AddServicesDriverRows(DriverTable& table) {
  table.Add({"services", "signin ok|fail",
             "the game services: a stand-in signed in (`ok`, which also sets gm.isLoginGPGS) or not (`fail`)",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               if (w.size() != 3 || w[1] != "signin" || (w[2] != "ok" && w[2] != "fail"))
                 return error = "services needs signin ok or signin fail", false;
               const bool ok = w[2] == "ok";
               GooglePlayServiceManager::Install(std::make_unique<StandInGameServices>(ok));
               GameManager::Get().isLoginGPGS = ok;
               return true;
             }});
  table.Add(DriverExpressionForm{
      "services.reports", "services.reports",
      "the score reports to the stand-in since the last reading: `GODOFADVENTURE 123`, joined with \" | \"", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
        value.clear();
        for (const std::string& r : StandInGameServices::TakeReports()) value += (value.empty() ? "" : " | ") + r;
        return true;
      }});
}

}  // namespace fw::app

#include "core/game_services.h"

#include "core/game_manager.h"

namespace fw {

namespace {
std::unique_ptr<GooglePlayServiceManager>& Instance() {
  static std::unique_ptr<GooglePlayServiceManager> m = std::make_unique<GooglePlayServiceManager>();
  return m;
}
}  // namespace

GooglePlayServiceManager& GooglePlayServiceManager::Get() { return *Instance(); }

void GooglePlayServiceManager::Install(std::unique_ptr<GooglePlayServiceManager> manager) {
  Instance() = manager ? std::move(manager) : std::make_unique<GooglePlayServiceManager>();
}

void GooglePlayServiceManager::ReportScore(int64_t, LeaderboardType) { GameManager::Get().isWatchAD = true; }

}  // namespace fw

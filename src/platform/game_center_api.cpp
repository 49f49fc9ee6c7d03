/*
 * Sends the player's two figures to the shared game-services client and asks it to show the
 * leaderboards. Start activates that client; both figures are read from GameManager's player state
 * at the moment of a report, so nothing is kept here.
 */
#include "platform/game_center_api.h"

#include <cstdint>

#include "base/log.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "player/player_state.h"

namespace fw {

using engine::Log;
using TYPE = GooglePlayServiceManager::TYPE;

void GameCenterAPI::Start() { GooglePlayServiceManager::Get().client().Activate(); }

// The two reports are independent: each has its own leaderboard and its own callback, which does
// no more than log the outcome. A best distance of 1234.9 is sent as 1234.
void GameCenterAPI::ReportScore() {
  const PlayerState& p = GameManager::Get().tplayer;
  GameServicesClient& client = GooglePlayServiceManager::Get().client();
  client.ReportScore(p.makepuff, GooglePlayServiceManager::LeaderboardId(TYPE::GODOFPUFF),
                     [](bool ok) { Log::Info(ok ? "Reports makepuff success" : "Reports makepuff fail"); });
  // The best distance in whole metres: the fraction is cut off.
  client.ReportScore(static_cast<int64_t>(p.highestdistance),
                     GooglePlayServiceManager::LeaderboardId(TYPE::GODOFADVENTURE),
                     [](bool ok) { Log::Info(ok ? "Reports adventure success" : "Reports adventure fail"); });
}

void GameCenterAPI::ShowLeaderboardUI() {
  ReportScore();
  Log::Info("ShowLeaderBoardUI");
  GameServicesClient& client = GooglePlayServiceManager::Get().client();
  if (!client.IsSignedIn()) {
    client.SignIn([](bool ok) {
      if (!ok) {
        Log::Info("AuthenticateFail");
        return;
      }
      Log::Info("SocialAuthenticateSuccess");
      GooglePlayServiceManager::Get().client().ShowLeaderboards();
    });
  }
  client.ShowLeaderboards();
}

}  // namespace fw

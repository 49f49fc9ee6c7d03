#pragma once
// The leaderboard button's component: it reports both scores (the Puffs-made level and the best
// adventure distance in whole metres) and opens the game services' leaderboard screen, signing in
// first when nobody is signed in. The reports' results only go to the log.
#include "engine/behaviour.h"

namespace fw {

class GameCenterAPI : public engine::Behaviour {
 public:
  // Makes the game-services client the platform's social service.
  void Start() override;
  void ReportScore();
  void ShowLeaderboardUI();
};

}  // namespace fw

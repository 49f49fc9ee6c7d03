#pragma once
// The base of the scenes in which the game is played (the tree, the basket, the adventure). On a
// focus change it stores the moment of the pause, reports the score on pause and, on return,
// credits what the time away produced (player/time_away.h), with a popup for the gold. Each scene
// adjusts the steps through the hooks below. The intro, where no game is played yet, is a plain
// Scene_Base and ignores the focus.
#include <cstdint>
#include <optional>

#include "core/scene_base.h"

namespace fw {

class Scene_Play : public Scene_Base {
 public:
  void OnApplicationFocus(bool focusStatus) override;
  bool MeasuresTimeAway() const override { return true; }

 protected:
  // Whether losing the focus reports the Puffs made to the leaderboard (not during a run).
  virtual bool ReportsScoreOnPause() const { return true; }
  // Whether the return credits the time away and moves "PAUSE_TIME" to now (not during a run: the
  // next return in the tree or the basket measures from the earlier value).
  virtual bool CreditsTimeAway() const { return true; }
  // Puffs grown on the tree while away: by default they join the tree's count at once (at most
  // `treeCap`); the tree scene grows them itself.
  virtual void CreditTreePuffs(int32_t count, int32_t treeCap);

 private:
  // Reports the Puffs made when the player is signed in to the game services.
  void ReportScore();
  // The seconds since "PAUSE_TIME", which moves to now; nullopt when nothing is to be credited (a
  // stored value that is not a tick count, a start outside the intro, a scene that credits nothing).
  std::optional<double> TakeTimeAway(engine::World& world);
  // Credits `away` seconds: Puffs on the tree, the basket's records and gold, with its popup.
  void GrantTimeAway(double away);
};

}  // namespace fw

#pragma once
// A stand-in game-services client for scripted runs, under the real gateway: signed in or not as
// the script says; a sign-in succeeds (`ok`, `noid`: without a user id) or fails (`fail`); score
// reports are recorded (for `services.reports`) and answered as the service answers a report that
// arrived; saved games live in memory; a leaderboard screen is only counted.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/game_services_client.h"

namespace fw::app {

class DriverTable;

class StandInGameServices : public GameServicesClient {
 public:
  enum class Mode { Ok, Fail, NoId };
  explicit StandInGameServices(Mode mode) : mode_(mode), signedIn_(mode != Mode::Fail) {}

  void Configure(const Configuration&) override {}
  void Initialize() override {}
  void SetDebugLog(bool) override {}
  void Activate() override {}
  bool IsSignedIn() const override { return signedIn_; }
  void SignIn(std::function<void(bool)> done) override;
  std::string UserId() const override;
  void ShowLeaderboards() override;
  void ShowAchievements() override;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void OpenSavedGame(const std::string& name, DataSource source, ConflictResolution resolution,
                     std::function<void(Status, const SavedGame&)> done) override;
  void ReadSavedGameData(const SavedGame& game, std::function<void(Status, const std::vector<uint8_t>&)> done) override;
  void CommitUpdate(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(Status, const SavedGame&)> done) override;

  // The reports made since the last call, "GODOFADVENTURE 123" each, oldest first (the reports of
  // every stand-in installed in this run).
  static std::vector<std::string> TakeReports();

 private:
  Mode mode_;
  bool signedIn_;
};

// After a `restart`: the stand-in the script chose, again (nothing when it chose none).
void ReinstallServicesStandIn();

// The driver's rows: `services signin ok|fail|noid` and the expressions `services.reports`,
// `services.userid`, `services.screens`, `services.best` and `services.saved`.
void AddServicesDriverRows(DriverTable& table);

}  // namespace fw::app

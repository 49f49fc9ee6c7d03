#pragma once
// The desktop's game-services client: everything stays on this machine, in the data folder.
// - Sign-in succeeds whenever a network is reachable; the user id is "L_" and a digest of this
//   machine's id with the desktop user's id (the machine id itself never shows).
// - Scores: the best score of each leaderboard in "leaderboards.json".
// - The leaderboard screen: the bests go to the log and the server's ranking popup opens.
// - Saved games: one file each in "saved_games/", holding the game's versions (its data and play
//   time); versions that conflict (a commit made while another copy of the game also committed)
//   are resolved at the next open: the one with the longest play time stays.
// Every file is replaced atomically and is the user's alone; a file that cannot be read is logged,
// left as it is, and the request that needed it fails.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/game_services_client.h"

namespace fw {

class LocalGameServices : public GameServicesClient {
 public:
  // `machineId`: the text that tells this machine from others (its machine id); `nowMs` counts
  // the play time between an open and its commit (a monotonic clock unless a test gives one).
  LocalGameServices(std::string dataDir, const std::string& machineId, std::function<int64_t()> nowMs = nullptr);

  // "L_" + the digest of the machine id and the desktop user's id.
  static std::string LocalUserId(const std::string& machineId, uint64_t desktopUser);

  void Configure(const Configuration& config) override;
  void Initialize() override;
  void SetDebugLog(bool on) override { debugLog_ = on; }
  void Activate() override;
  bool IsSignedIn() const override { return signedIn_; }
  void SignIn(std::function<void(bool)> done) override;
  std::string UserId() const override { return signedIn_ ? userId_ : ""; }
  void ShowLeaderboards() override;
  void ShowAchievements() override;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void OpenSavedGame(const std::string& name, DataSource source, ConflictResolution resolution,
                     std::function<void(Status, const SavedGame&)> done) override;
  void ReadSavedGameData(const SavedGame& game, std::function<void(Status, const std::vector<uint8_t>&)> done) override;
  void CommitUpdate(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(Status, const SavedGame&)> done) override;

  // The desktop's leaderboard screen: the game server's ranking popup, unless one is open already.
  static void ShowRankingPopup();

  // The best score of each leaderboard; nullopt when the file cannot be read.
  std::optional<std::map<std::string, int64_t>> Bests() const;
  std::string LeaderboardPath() const;
  std::string SavedGamePath(const std::string& name) const;

  // One stored version of a saved game.
  struct Version {
    int64_t revision = 0;
    int64_t playedTimeMs = 0;
    std::string description;
    std::vector<uint8_t> data;
  };

 private:
  std::optional<std::vector<Version>> ReadVersions(const std::string& name, std::string& error) const;
  bool WriteVersions(const std::string& name, const std::vector<Version>& versions, std::string& error) const;

  std::string dataDir_;
  std::string userId_;
  std::function<int64_t()> nowMs_;
  bool requestIdToken_ = false;
  bool debugLog_ = false;
  bool signedIn_ = false;
  // When each saved game was opened, to count its play time at the commit.
  std::map<std::string, int64_t> openedAtMs_;
};

}  // namespace fw

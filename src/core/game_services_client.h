#pragma once
// The platform's game-services client as the game's gateway (GooglePlayServiceManager) calls it:
// set-up, the local user, the leaderboard and achievement screens, score reports and saved games.
// A platform build plugs its client in through GooglePlayServiceManager::Install; results come back
// through the callbacks, on the game's main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw {

class GameServicesClient {
 public:
  virtual ~GameServicesClient() = default;

  // --- set-up ---
  struct Configuration {
    bool requestIdToken = false;  // the sign-in also asks for an ID token
  };
  virtual void Configure(const Configuration& config) = 0;
  virtual void Initialize() = 0;
  virtual void SetDebugLog(bool on) = 0;
  // Makes this client the platform's social service.
  virtual void Activate() = 0;

  // --- the local user ---
  virtual bool IsSignedIn() const = 0;
  virtual void SignIn(std::function<void(bool succeeded)> done) = 0;
  // The signed-in user's id; empty when nobody is signed in (or the platform gave none).
  virtual std::string UserId() const = 0;

  // --- screens and scores ---
  virtual void ShowLeaderboards() = 0;
  virtual void ShowAchievements() = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId,
                           std::function<void(bool succeeded)> done) = 0;

  // --- saved games ---
  enum class Status { Success, NotSignedIn, NotOpened, BadData, IoError, Failed };
  enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
  // Which version of a saved game an open keeps when several conflict.
  enum class ConflictResolution { UseLongestPlaytime };
  // An opened saved game: its name and what the client needs to commit an update to it.
  struct SavedGame {
    std::string name;
    int64_t playedTimeMs = 0;  // play time of the version that was opened
    int64_t revision = 0;      // the client's version of the game when it was opened
    bool open = false;
  };
  // A metadata change of a commit; an empty one keeps the description and lets the client count
  // the play time.
  struct SavedGameUpdate {
    bool setPlayedTime = false;
    int64_t playedTimeMs = 0;
    bool setDescription = false;
    std::string description;
  };
  virtual void OpenSavedGame(const std::string& name, DataSource source, ConflictResolution resolution,
                             std::function<void(Status, const SavedGame&)> done) = 0;
  virtual void ReadSavedGameData(const SavedGame& game,
                                 std::function<void(Status, const std::vector<uint8_t>&)> done) = 0;
  virtual void CommitUpdate(const SavedGame& game, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                            std::function<void(Status, const SavedGame&)> done) = 0;
};

// "Success", "NotSignedIn", ...: the status as the log shows it.
const char* StatusName(GameServicesClient::Status status);

}  // namespace fw

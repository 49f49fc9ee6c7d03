#pragma once
// The online game-services client: the player's cloud account (the same one the Drive backup
// uses) instead of this machine.
// - Sign-in is the cloud account's sign-in. The user id is "O_" + the account's OpenID subject, so
//   the same account on any computer is the same id (and so the same server player, through the
//   account binding), and it never looks like a guest's "G_" id nor a desktop's "L_" id.
// - Scores go to the game-services REST API: POST {games}/games/v1/leaderboards/{id}/scores?score=N.
// - Saved games are files of the saved game's name in the Drive application-data folder, each with
//   its play time in the file's appProperties ("playtimeMs"). Several files of one name (two
//   computers that each created it) are a conflict: an open keeps the longest played one (the
//   first listed of equal ones) and leaves the others as they are, since another computer may
//   still be writing to its file and nothing here can tell a stale copy from a live one; the kept
//   file's play time only grows with each commit, so the next open keeps it again.
// - The leaderboard screen is the game server's ranking popup, as on the local desktop client.
// An answer that needs the network comes back on the game thread in a later frame (one that does
// not, at once); an answer that arrives after the client was replaced touches only state the
// answer itself keeps alive.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_services_client.h"
#include "net/drive_files.h"

namespace fw {

class OnlineGameServices : public GameServicesClient {
 public:
  struct Endpoints {
    std::string gamesApiUrl;     // the base before "/games/v1/..."
    std::string driveApiUrl;     // the base before "/drive/v3/files"
    std::string driveUploadUrl;  // the base before "/upload/drive/v3/files"
    std::string userinfoUrl;     // the account's user-info endpoint, which names its subject
  };
  // `nowMs` counts the play time between an open and its commit (a monotonic clock unless a test
  // gives one).
  explicit OnlineGameServices(const Endpoints& endpoints, std::function<int64_t()> nowMs = nullptr);

  static constexpr const char* kUserIdPrefix = "O_";
  static constexpr const char* kPlaytimeProperty = "playtimeMs";
  static constexpr const char* kDescriptionProperty = "description";

  // "O_" + subject; empty for an empty subject.
  static std::string UserIdOf(const std::string& subject);
  // The address of a score report to leaderboard `leaderboardId`.
  static std::string ScoreUrl(const std::string& gamesApiUrl, const std::string& leaderboardId, int64_t score);
  // The play time a file carries; nullopt when it has none or it is not a count of milliseconds.
  static std::optional<int64_t> PlaytimeOf(const DriveFile& file);
  // Of the files of one saved game's name, the index of the one an open keeps: the longest play
  // time (a file without a readable one counts 0); of equal ones the first listed. nullopt: none.
  static std::optional<size_t> KeptFile(const std::vector<DriveFile>& files);

  void Configure(const Configuration& config) override;
  void Initialize() override;
  void SetDebugLog(bool on) override { debugLog_ = on; }
  void Activate() override;
  bool IsSignedIn() const override;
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

  // What an open learnt of a saved game: its Drive file (empty id: none yet, the commit creates
  // it) and when it was opened.
  struct Opened {
    std::string fileId;
    int64_t revision = 0;
    int64_t openedAtMs = 0;
    std::string description;
  };

 private:
  // Kept alive by every request in flight, so a late answer finds it after the client is gone.
  struct Shared {
    std::unique_ptr<DriveFiles> drive;
    std::map<std::string, Opened> opened;  // by saved game name
    int64_t lastRevision = 0;
  };

  // Reads the account's subject from the user-info endpoint (the account learns it too, but only
  // after its sign-in has already ended).
  void LearnSubject(std::function<void(bool)> done);
  std::string Subject() const;

  std::string gamesApiUrl_;
  std::string userinfoUrl_;
  // The subject read by LearnSubject, for as long as the account has not named its own.
  std::shared_ptr<std::string> learntSubject_ = std::make_shared<std::string>();
  std::function<int64_t()> nowMs_;
  std::shared_ptr<Shared> shared_;
  bool requestIdToken_ = false;
  bool debugLog_ = false;
};

}  // namespace fw

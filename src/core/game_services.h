#pragma once
// The game's one gateway to the platform's game services: it sets the client up, signs the player
// in, shows the leaderboards, reports the two scores and reads or writes a saved game as text. It
// lives for the whole process (a load waits for its saved game across scene changes). Without an
// installed client nobody is signed in and every sign-in fails.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game_services_client.h"

namespace fw {

class GooglePlayServiceManager {
 public:
  // The two leaderboards.
  enum class TYPE : int32_t { GODOFPUFF = 0, GODOFADVENTURE = 1 };
  // The two saved games.
  enum class SAVE_TYPE { PLAYER_DATA = 0, PUFF_Data = 1 };

  static GooglePlayServiceManager& Get();
  // Plugs in the platform's client (nullptr: none). The new client is set up at the next Login;
  // an operation of the old client that never ended is given up.
  static void Install(std::unique_ptr<GameServicesClient> client);
  GameServicesClient& client() { return *client_; }
  const GameServicesClient& client() const { return *client_; }

  // The leaderboard ids of the services' console (settings); an empty id is the type's name.
  static void SetLeaderboardIds(const std::string& puffsMade, const std::string& bestDistance);
  static std::string LeaderboardId(TYPE type);
  static const char* TypeName(TYPE type);
  // "player_save_data", "puff_save_data".
  static const char* SavedGameName(SAVE_TYPE type);

  // The client has been configured and activated.
  bool isAlreadyInit = false;
  // A saved-game operation is under way.
  bool isProcessing = false;
  // The text last read, or the text being written.
  std::string loadedData;

  // Configures and activates the client, then Login().
  void Initialize();
  // Signs in; the game manager's isLoginGPGS is set when the attempt has ended, whatever its end.
  void Login();
  // The local user is signed in.
  bool IsSignedIn() const;
  // The signed-in user's id, empty when none.
  std::string UserId() const;
  // The leaderboard screen, signing in first if needed.
  void ShowBoard();
  void ShowAchievement();
  // Sets the game manager's isWatchAD, then (with a network) reports the score to the leaderboard.
  void ReportScore(int64_t score, TYPE _type);
  // Reads the saved game and hands its text to afterLoadAction once it is read (or, after a
  // failure, the text held before). Signed out, or while another load runs: Login() instead, and
  // afterLoadAction is never called.
  void LoadFromCloud(std::function<void(const std::string&)> afterLoadAction, SAVE_TYPE type);
  // Writes the saved game; signed out: Login() instead.
  void SaveToCloud(const std::string& dataToSave, SAVE_TYPE _type);
  // Logs the end of a sign-in.
  void SignInCallback(bool _isSucceed);

  static std::vector<uint8_t> StringToBytes(const std::string& text);
  static std::string BytesToString(const std::vector<uint8_t>& bytes);

 private:
  GooglePlayServiceManager();
  void OpenSavedGame(SAVE_TYPE type, std::function<void(const GameServicesClient::SavedGame&)> opened);
  void StartLoadRoutine(std::function<void(const std::string&)> afterLoadAction, SAVE_TYPE type);

  std::unique_ptr<GameServicesClient> client_;
  // Bumped by Install, so a callback of a replaced client changes nothing.
  uint64_t generation_ = 0;
};

}  // namespace fw

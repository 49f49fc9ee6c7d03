/*
 * Runs sign-in, leaderboards, score reports and cloud saves through an exchangeable client, with a
 * do-nothing client when none is installed. Results arrive in callbacks, each of which carries the
 * generation number current at its start and does nothing if Install has changed the client since.
 * A cloud load or save sets isProcessing, passes its text through loadedData and clears the flag
 * when it ends. A load also starts a routine on a lasting host object, which waits for the flag
 * and then calls the caller's action.
 */
#include "core/game_services.h"

#include <exception>
#include <utility>

#include "base/log.h"
#include "core/game_manager.h"
#include "engine/behaviour.h"
#include "engine/device.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/world.h"

namespace fw {

using engine::Log;

namespace {

// The platform offers no game services: nobody is signed in, a sign-in fails, a report fails and
// no saved game opens.
class NoGameServices : public GameServicesClient {
 public:
  void Configure(const Configuration&) override {}
  void Initialize() override {}
  void SetDebugLog(bool) override {}
  void Activate() override {}
  bool IsSignedIn() const override { return false; }
  void SignIn(std::function<void(bool)> done) override {
    // The answer comes before SignIn returns. Callers must therefore have their state ready before
    // the call and cannot count on a later frame.
    if (done) done(false);
  }
  std::string UserId() const override { return {}; }
  void ShowLeaderboards() override { Log::Warning("no game services: no leaderboard screen"); }
  void ShowAchievements() override { Log::Warning("no game services: no achievements screen"); }
  void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
  void OpenSavedGame(const std::string& name, DataSource, ConflictResolution,
                     std::function<void(Status, const SavedGame&)> done) override {
    if (done) done(Status::NotSignedIn, SavedGame{name, 0, 0, false});
  }
  void ReadSavedGameData(const SavedGame&, std::function<void(Status, const std::vector<uint8_t>&)> done) override {
    if (done) done(Status::NotOpened, {});
  }
  void CommitUpdate(const SavedGame& game, const SavedGameUpdate&, const std::vector<uint8_t>&,
                    std::function<void(Status, const SavedGame&)> done) override {
    if (done) done(Status::NotOpened, game);
  }
};

// Returns a reference so that one function serves both reading and writing. The ids live outside
// the client, so they stay set when Install changes it.
std::string& LeaderboardIdSetting(GooglePlayServiceManager::TYPE type) {
  static std::string puffsMade, bestDistance;
  return type == GooglePlayServiceManager::TYPE::GODOFPUFF ? puffsMade : bestDistance;
}

// The object that hosts the cloud load's routine; it survives scene changes like the manager.
class GameServicesHost : public engine::Behaviour {};

engine::Ref<GameServicesHost>& HostRef() {
  static engine::Ref<GameServicesHost> host;
  return host;
}

// A host is reused only if it belongs to the current world; after a change of world a new one is
// made, since a routine on the old host would not run in the new world. Without a world the result
// is null.
GameServicesHost* Host() {
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  if (GameServicesHost* host = HostRef().get(); host && &host->gameObject().world() == world) return host;
  engine::GameObject& obj = world->CreateObject("[GooglePlayServiceManager]");
  world->DontDestroyOnLoad(obj);
  auto& host = obj.AddComponent<GameServicesHost>();
  world->FlushAwake();
  HostRef() = host.ref<GameServicesHost>();
  return &host;
}

bool NetworkReachable() { return engine::Device::Get().IsNetworkReachable(); }

}  // namespace

const char* StatusName(GameServicesClient::Status status) {
  using S = GameServicesClient::Status;
  switch (status) {
    case S::Success: return "Success";
    case S::NotSignedIn: return "NotSignedIn";
    case S::NotOpened: return "NotOpened";
    case S::BadData: return "BadData";
    case S::IoError: return "IoError";
    case S::Failed: return "Failed";
  }
  // Reached only by a value outside the listed statuses, such as a number cast by a client.
  return "Unknown";
}

// A client is present from the start, and Install puts one in place of null, so the methods use
// client_ without a null test.
GooglePlayServiceManager::GooglePlayServiceManager() : client_(std::make_unique<NoGameServices>()) {}

// The one manager lives until the program ends, so callbacks that captured this can still reach it
// when they come late.
GooglePlayServiceManager& GooglePlayServiceManager::Get() {
  static GooglePlayServiceManager manager;
  return manager;
}

// Raising the generation cuts off the old client: a load begun at generation 3 finds 4 in its late
// callback and returns without touching loadedData. Clearing isAlreadyInit makes the next Login
// set up the new client.
void GooglePlayServiceManager::Install(std::unique_ptr<GameServicesClient> client) {
  GooglePlayServiceManager& m = Get();
  m.client_ = client ? std::move(client) : std::make_unique<NoGameServices>();
  ++m.generation_;
  m.isAlreadyInit = false;
  // An operation of the old client will not end now: a load waiting for it hands over its text.
  m.isProcessing = false;
}

void GooglePlayServiceManager::SetLeaderboardIds(const std::string& puffsMade, const std::string& bestDistance) {
  LeaderboardIdSetting(TYPE::GODOFPUFF) = puffsMade;
  LeaderboardIdSetting(TYPE::GODOFADVENTURE) = bestDistance;
}

// Without a configured id the type's own name is sent, so the client gets a non-empty id in either
// case.
std::string GooglePlayServiceManager::LeaderboardId(TYPE type) {
  const std::string& id = LeaderboardIdSetting(type);
  return id.empty() ? TypeName(type) : id;
}

const char* GooglePlayServiceManager::TypeName(TYPE type) {
  return type == TYPE::GODOFPUFF ? "GODOFPUFF" : "GODOFADVENTURE";
}

// The names identify the stored saves; with a changed name, saves made earlier would no longer be
// found.
const char* GooglePlayServiceManager::SavedGameName(SAVE_TYPE type) {
  return type == SAVE_TYPE::PLAYER_DATA ? "player_save_data" : "puff_save_data";
}

// Copies byte for byte with no change of encoding, zero bytes included, so BytesToString gives
// back the same text.
std::vector<uint8_t> GooglePlayServiceManager::StringToBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string GooglePlayServiceManager::BytesToString(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Sets the client up even without a network; only the sign-in needs one. isAlreadyInit is set
// before Login, which would otherwise repeat the setup.
void GooglePlayServiceManager::Initialize() {
  client_->Configure(GameServicesClient::Configuration{true});
  client_->Initialize();
  client_->SetDebugLog(true);
  client_->Activate();
  isAlreadyInit = true;
  Login();
}

// Offline it does nothing, so setup is left for a later call. Otherwise it sets up a client that
// is not ready yet, and asks for a sign-in only when nobody is signed in.
void GooglePlayServiceManager::Login() {
  if (!NetworkReachable()) return;
  if (!isAlreadyInit) {
    client_->Configure(GameServicesClient::Configuration{true});
    client_->Initialize();
    client_->SetDebugLog(true);
    client_->Activate();
    isAlreadyInit = true;
  }
  if (client_->IsSignedIn()) {
    GameManager::Get().isLoginGPGS = true;
    Log::Info("You already loged in");
    return;
  }
  const uint64_t generation = generation_;
  client_->SignIn([this, generation](bool ok) {
    if (generation != generation_) return;
    GameManager::Get().isLoginGPGS = true;
    Log::Info(ok ? "Login" : "Login Fail !!");
  });
}

bool GooglePlayServiceManager::IsSignedIn() const { return client_->IsSignedIn(); }

std::string GooglePlayServiceManager::UserId() const { return client_->IsSignedIn() ? client_->UserId() : ""; }

// When nobody is signed in, the board opens from the sign-in callback, so it may appear later or,
// after a failed sign-in, not at all. On that path isLoginGPGS follows the result.
void GooglePlayServiceManager::ShowBoard() {
  if (!NetworkReachable()) return;
  GameManager::Get().isWatchAD = true;
  if (client_->IsSignedIn()) {
    client_->ShowLeaderboards();
    return;
  }
  const uint64_t generation = generation_;
  client_->SignIn([this, generation](bool ok) {
    if (generation != generation_) return;
    if (ok) {
      client_->ShowLeaderboards();
      GameManager::Get().isLoginGPGS = true;
      Log::Info("ShowLeaderBoard True");
    } else {
      GameManager::Get().isLoginGPGS = false;
      Log::Info("ShowLeaderBoard False");
    }
  });
}

void GooglePlayServiceManager::ShowAchievement() { client_->ShowAchievements(); }

// isWatchAD is set even when the missing network then stops the report. An offline score is not
// queued, so the caller must send it again. isLoginGPGS takes the outcome of the report.
void GooglePlayServiceManager::ReportScore(int64_t score, TYPE _type) {
  GameManager::Get().isWatchAD = true;
  if (!NetworkReachable()) return;
  const uint64_t generation = generation_;
  client_->ReportScore(score, LeaderboardId(_type), [this, generation](bool ok) {
    if (generation != generation_) return;
    GameManager::Get().isLoginGPGS = ok;
    Log::Info(ok ? "Google Report Success" : "Google Report Failed");
  });
}

void GooglePlayServiceManager::SignInCallback(bool _isSucceed) { Log::Info(_isSucceed ? "Login OK" : "Login Fail"); }

// Calls opened only on success, and then the caller's chain must clear isProcessing. On failure
// the flag is cleared here, because no later step will run and a waiting load would never end.
void GooglePlayServiceManager::OpenSavedGame(SAVE_TYPE type,
                                             std::function<void(const GameServicesClient::SavedGame&)> opened) {
  const uint64_t generation = generation_;
  const std::string name = SavedGameName(type);
  client_->OpenSavedGame(name, GameServicesClient::DataSource::ReadCacheOrNetwork,
                         GameServicesClient::ConflictResolution::UseLongestPlaytime,
                         [this, generation, name, opened = std::move(opened)](
                             GameServicesClient::Status status, const GameServicesClient::SavedGame& game) {
                           // A late answer from a replaced client must not clear isProcessing,
                           // which may by now belong to an operation of the new client.
                           if (generation != generation_) return;
                           if (status != GameServicesClient::Status::Success) {
                             Log::Warning("Saved game " + name + " did not open: " + StatusName(status));
                             isProcessing = false;
                             return;
                           }
                           opened(game);
                         });
}

namespace {

// Waits, a frame at a time, for the saved-game operation to end, then hands over the text.
engine::Routine AwaitLoad(GooglePlayServiceManager* m, std::function<void(const std::string&)> afterLoadAction) {
  while (m->isProcessing) co_await engine::NextFrame{};
  if (!afterLoadAction) co_return;
  // Whatever the action throws is logged here, so it does not leave the routine and reach the code
  // that drives it.
  try {
    afterLoadAction(m->loadedData);
  } catch (const std::exception& e) {
    Log::Error(std::string("cloud load: the after-load action failed: ") + e.what());
  } catch (...) {
    Log::Error("cloud load: the after-load action failed");
  }
}

}  // namespace

// When nobody is signed in or an operation is running, only a login is tried: the action is
// dropped without being called, and the caller must ask again.
void GooglePlayServiceManager::LoadFromCloud(std::function<void(const std::string&)> afterLoadAction, SAVE_TYPE type) {
  if (!client_->IsSignedIn() || isProcessing) {
    Login();
    return;
  }
  StartLoadRoutine(std::move(afterLoadAction), type);
}

void GooglePlayServiceManager::StartLoadRoutine(std::function<void(const std::string&)> afterLoadAction,
                                                SAVE_TYPE type) {
  // The host is sought before isProcessing is set, so an early return does not leave the flag on
  // and block later loads.
  GameServicesHost* host = Host();
  if (!host) {
    Log::Warning("Loading game progress from the cloud needs a running game; nothing loaded");
    return;
  }
  // Must come before the open call, since a client may answer at once. Set afterwards, it would
  // undo the clearing by the callback and the routine would wait for ever.
  isProcessing = true;
  Log::Info("Loading game progress from the cloud.");
  const uint64_t generation = generation_;
  OpenSavedGame(type, [this, generation](const GameServicesClient::SavedGame& game) {
    // The name is copied into the callback because game is only a reference and need not outlive
    // this call.
    client_->ReadSavedGameData(game, [this, generation, name = game.name](GameServicesClient::Status status,
                                                                         const std::vector<uint8_t>& data) {
      if (generation != generation_) return;
      if (status != GameServicesClient::Status::Success) {
        Log::Warning("Saved game " + name + " could not be read: " + StatusName(status));
      } else if (data.empty()) {
        Log::Info("No Data saved to the cloud");
      } else {
        loadedData = BytesToString(data);
      }
      // Cleared after an error, an empty save and a good read alike, and only after loadedData is
      // filled, since the routine reads the text as soon as the flag is off.
      isProcessing = false;
    });
  });
  // If the client has already answered, the flag is off and the routine's loop ends without
  // waiting a frame.
  host->StartCoroutine(AwaitLoad(this, std::move(afterLoadAction)));
}

void GooglePlayServiceManager::SaveToCloud(const std::string& dataToSave, SAVE_TYPE _type) {
  if (!client_->IsSignedIn()) {
    Login();
    return;
  }
  // The text is parked in the manager because dataToSave is the caller's and may be gone when the
  // saved game opens; the open callback takes the bytes to commit from here.
  loadedData = dataToSave;
  isProcessing = true;
  const uint64_t generation = generation_;
  OpenSavedGame(_type, [this, generation](const GameServicesClient::SavedGame& game) {
    client_->CommitUpdate(game, GameServicesClient::SavedGameUpdate{}, StringToBytes(loadedData),
                          [this, generation](GameServicesClient::Status status,
                                             const GameServicesClient::SavedGame& saved) {
                            if (generation != generation_) return;
                            if (status != GameServicesClient::Status::Success)
                              Log::Warning("Saved game " + saved.name + " was not committed: " + StatusName(status));
                            // A failed commit is only logged and not repeated; the flag is cleared
                            // either way so that later loads can start.
                            isProcessing = false;
                          });
  });
}

}  // namespace fw

#pragma once
// The first scene: restores the sound and timer settings, picks the display language, starts the
// title music, then reaches the tree scene by the local road (the save files on the device) or by
// the server road (network check, Init, version check, Login, first-login saves).
//
// A save file that cannot be read (nor its backup) loses its own record only: the records that
// read are kept, and the lost one is taken from the backup record file when that reads. Still
// lost with a platform id stored, the login fills only the lost records from the server's reply
// and the kept ones stay as read; with none stored, a lost record starts from a new player's
// values. The server road is taken for the whole state only when no record reads at all.
//
// A device whose account changed to one that another player already has (the options' account
// connection, preference "ACCOUNT_CHANGED" = 1) keeps the old player's save files: its next start
// takes the server road whatever files there are, logs in with the stored platform id and takes
// the whole state from the server. The files are written from it and only then is the mark
// cleared, so a start that does not reach the login keeps the files and tries again next time.
//
// While the intro waits for the reply to its Init or Login, a failure of that request (no
// connection, a time-out, an error of the server) shows the "cannot reach the server" message;
// its button tries again from the network check.
#include <cstdint>
#include <optional>

#include "core/scene_base.h"
#include "engine/routine.h"
#include "engine/ui/ui_label.h"
#include "player/local_data_manager.h"

namespace puff {
class Packet;
}

namespace fw {

class Scene_Intro : public Scene_Base {
 public:
  enum class GAME_STATUS : int32_t { UNKWNOWN = -1, SERVICE = 0, UPDATE = 1, MAINTENANCE = 2, APPROVAL = 3 };

  engine::UILabel* label_loading = nullptr;
  engine::UILabel* label_version = nullptr;
  engine::GameObject* httpObject = nullptr;
  engine::GameObject* googleObject = nullptr;

  // Preference (int, 1): the next start logs in as the stored account (see above).
  static constexpr const char* kAccountChangedKey = "ACCOUNT_CHANGED";

  static Scene_Intro* Get() { return instance_; }

  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void HandleEvent(const GameEvent& e) override;

 private:
  void NetworkCheck();
  void SendInit();
  engine::Routine Login();
  void OnInitResult(const puff::Packet& packet);
  void OnLoginResult(const puff::Packet& packet);
  // The request the intro waits for ended without a reply: tell the player, offer to retry.
  void OnServerUnreachable();
  // The local road: true when the tree scene is on its way. False for the server road; the
  // records that read are then kept for the login when some are lost.
  bool StartFromLocalFiles();
  // The platform id of the last login on this device; empty when none is stored.
  static std::string StoredPlatformId();
  void SetTutorialStep();
  // A confirm popup with the text of `key`; `then` runs when the player closes it.
  // `buttonKey`: the text of its button (none: the popup's own).
  void Confirm(const char* key, std::function<void()> then, const char* buttonKey = nullptr);
  void QuitApplication();

  // The records read from the local files, kept over the login that fills the lost ones.
  std::optional<SavedRecords> keptRecords_;
  // The reply the intro waits for now, whose request's failure it reports.
  enum class Waiting { Nothing, InitResult, LoginResult };
  Waiting waiting_ = Waiting::Nothing;

  static Scene_Intro* instance_;
};

// Builds the intro scene's objects.
void BuildSceneIntro(engine::World& world);

}  // namespace fw

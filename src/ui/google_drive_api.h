#pragma once
// The cloud backup panel of the options window: an upload button and a download button, each
// with a status icon ("icon_upload" / "icon_download" at rest, "icon_refresh" while busy,
// "icon_checked" when done). The backup is the combined record of the whole player state, one file
// "fernwick_player.dat" in the drive's application-data folder.
//
// Upload: the record is built from the player state and queued for its local file; the drive is
// searched for the backup; the first file found is updated, else a new one is created. The done
// icon comes only when the drive has answered that create or update with success; a failure
// brings the upload icon back with a short notice, and the log says why. When the search itself
// fails, the flow stops and the busy icon stays.
//
// Download: the drive is searched; nothing found (or a failed search) stops the flow with the busy
// icon. Else the first file's content is downloaded. It is outside input: it is read with the
// bounded reader and must hold a whole backup record (every member) before anything is touched. A
// good one rewrites the five local save files (each keeps its previous save as ".bak", so a bad
// restore can be undone by hand) and the game starts again at the intro, from those files. One
// that does not read changes nothing: the log says why and the download icon comes back.
//
// A press while the cloud account is not signed in starts the sign-in first; the flow goes on once
// it has succeeded. Every request is asynchronous: no frame waits for the drive.
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/ui_sprite.h"
#include "base/result.h"
#include "player/local_records.h"

namespace fw {

class GoogleDriveAPI : public engine::Behaviour {
 public:
  static constexpr const char* kBackupName = "fernwick_player.dat";
  static constexpr const char* kIconUpload = "icon_upload";
  static constexpr const char* kIconDownload = "icon_download";
  static constexpr const char* kIconBusy = "icon_refresh";
  static constexpr const char* kIconDone = "icon_checked";

  engine::UISprite* sprite_upload = nullptr;
  engine::UISprite* sprite_download = nullptr;
  // The notice of a failed upload (hidden until one fails).
  engine::GameObject* obj_uploadFailed = nullptr;

  // The drive's addresses: the bases before "/drive/v3/files" and "/upload/drive/v3/files".
  static void SetDriveAddresses(std::string apiBase, std::string uploadBase);

  // Shown: both icons at rest.
  void Start() override;

  void UploadGoogleDrive();
  void DownloadGoogleDrive();
  // The steps of the two flows. The bytes sent are those queued for the local file at
  // `savedDataPath`: encoded once, so the upload need not wait for the disk. Without a local
  // file (no data folder) nothing is sent and the upload fails.
  void CreateNewDriveFile(const std::string& savedDataPath, std::string bytes);
  void UpdateDriveFile(const std::string& fileId, const std::string& savedDataPath, std::string bytes);
  void DownloadFile(const std::string& fileId);
  // The downloaded content: restored when it holds a whole backup record.
  void SetResult(const std::string& bytes);

  // A whole backup record from outside bytes: it decodes and holds every member.
  static engine::Result<FernwickPlayerData> ReadBackup(const std::string& bytes);

 private:
  engine::Routine FindFileAndCreateOrUpdate(std::string savedDataPath, std::string bytes);
  engine::Routine FindAndDownloadFile();
  // Runs `then` once the cloud account is signed in; a failed sign-in logs why and runs `failed`.
  void WhenSignedIn(std::function<void()> then, std::function<void()> failed);
  void UploadFailed(const std::string& why);
  void SetIcon(engine::UISprite* sprite, const char* icon);
  engine::Ref<GoogleDriveAPI> self() { return ref<GoogleDriveAPI>(); }
};

// Builds the panel's two buttons and the failure notice under `place` (its object gets the
// panel's behaviour).
GoogleDriveAPI& BuildDriveBackupPanel(engine::GameObject& place);

}  // namespace fw

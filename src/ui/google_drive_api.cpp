/*
 * Backs the player's state up to a drive file and restores it from there, driven by two buttons.
 * Both directions first make sure of a sign-in, then search for the backup by name in a coroutine,
 * and then update, create or download the file. A restore replaces the local data and the live
 * state before it loads the intro scene. Network answers can arrive after the panel is gone, so
 * the callbacks hold a handle to it and test that before use. The button icons show the progress.
 */
#include "ui/google_drive_api.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/log.h"
#include "core/game_manager.h"
#include "core/language_switch.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/world.h"
#include "net/cloud_account.h"
#include "net/drive_files.h"
#include "player/local_data_manager.h"
#include "player/nrbf/nrbf_reader.h"
#include "player/player_state.h"
#include "player/player_state_local.h"

namespace fw {

using engine::Log;

namespace {

struct DriveAddresses {
  std::string api = "https://www.googleapis.com";
  std::string upload = "https://www.googleapis.com";
};

DriveAddresses& Addresses() {
  static DriveAddresses a;
  return a;
}

// Built anew for each request from the current addresses, so a call to SetDriveAddresses takes
// effect from the next request on.
DriveFiles Drive() { return DriveFiles(Addresses().api, Addresses().upload); }

// The answer to a search, filled by its callback and read by the routine that waits for it.
struct Search {
  bool answered = false;
  bool ok = false;
  std::vector<DriveFile> files;
  std::string why;
};

// The callback and the waiting routine share ownership of the result. If the routine ends early
// with its panel, the late answer still has valid memory to write to.
std::shared_ptr<Search> StartSearch() {
  auto search = std::make_shared<Search>();
  Drive().List(GoogleDriveAPI::kBackupName, [search](bool ok, std::vector<DriveFile> files, std::string why) {
    search->answered = true;
    search->ok = ok;
    search->files = std::move(files);
    search->why = std::move(why);
  });
  return search;
}

}  // namespace

void GoogleDriveAPI::SetDriveAddresses(std::string apiBase, std::string uploadBase) {
  Addresses() = {std::move(apiBase), std::move(uploadBase)};
}

void GoogleDriveAPI::Start() {
  SetIcon(sprite_upload, kIconUpload);
  SetIcon(sprite_download, kIconDownload);
  if (obj_uploadFailed) obj_uploadFailed->SetActive(false);
}

void GoogleDriveAPI::SetIcon(engine::UISprite* sprite, const char* icon) {
  if (sprite) sprite->spriteName = icon;
}

// Runs `then` at once when already signed in, otherwise after the sign-in answers. If the panel
// has gone by that time neither function runs, which is why callers can capture a plain `this` in
// both.
void GoogleDriveAPI::WhenSignedIn(std::function<void()> then, std::function<void()> failed) {
  CloudAccount& account = CloudAccount::Get();
  if (account.IsSignedIn()) return then();
  Log::Info("Signing in to the cloud account for the drive backup");
  account.SignIn([panel = self(), then = std::move(then), failed = std::move(failed)](bool ok, const std::string& why) {
    if (!panel) return;
    if (ok) return then();
    Log::Warning("The cloud account's sign-in did not succeed: " + why);
    failed();
  });
}

void GoogleDriveAPI::UploadGoogleDrive() {
  engine::Audio::Get().PlayFX("se_base_btn");
  SetIcon(sprite_upload, kIconBusy);
  if (obj_uploadFailed) obj_uploadFailed->SetActive(false);
  WhenSignedIn(
      [this] {
        // The backup record of the state as it is now, queued for its local file; the same bytes
        // are sent.
        const FernwickPlayerData record = MakeFernwickPlayerData(GameManager::Get().tplayer);
        const std::string& path = LocalDataManager::fernwickPlayerDataPath();
        if (!path.empty()) LocalDataManager::SaveData(record, path);
        // The record is encoded before the routine starts, so changes to the live state during the
        // search do not reach the bytes being sent.
        StartCoroutine(FindFileAndCreateOrUpdate(path, Encode(record, LocalDataManager::libraryName())));
      },
      [this] { UploadFailed("not signed in to the cloud account"); });
}

// Both strings are taken by value because the routine suspends while it waits: reference
// parameters could outlive the caller's strings. An existing backup is updated in place, and a new
// file is created only when the search succeeds with no match.
engine::Routine GoogleDriveAPI::FindFileAndCreateOrUpdate(std::string savedDataPath, std::string bytes) {
  auto search = StartSearch();
  while (!search->answered) co_await engine::NextFrame{};
  if (!search->ok) {
    Log::Warning("The search for the backup on the drive failed: " + search->why);
    co_return;
  }
  if (!search->files.empty()) {
    Log::Info("File is already exist. update existing file");
    // With several matches only the first one in the drive's answer is updated; the others stay as
    // they are.
    UpdateDriveFile(search->files.front().id, savedDataPath, std::move(bytes));
  } else {
    Log::Info("Couldn't find existing file. create new file");
    CreateNewDriveFile(savedDataPath, std::move(bytes));
  }
}

void GoogleDriveAPI::CreateNewDriveFile(const std::string& savedDataPath, std::string bytes) {
  // The path serves only as a check here, since the content comes from `bytes`. An empty path ends
  // the upload before any request is made.
  if (savedDataPath.empty()) return UploadFailed("there is no local backup file to send (no data folder)");
  Drive().Create(kBackupName, bytes, {}, [panel = self()](bool ok, DriveFile file, std::string why) {
    if (!ok) {
      if (panel) panel->UploadFailed("the drive did not create the backup: " + why);
      else Log::Warning("The drive did not create the backup: " + why);
      return;
    }
    Log::Info("The backup was created on the drive, file id is : " + file.id);
    if (panel) panel->SetIcon(panel->sprite_upload, kIconDone);
  });
}

void GoogleDriveAPI::UpdateDriveFile(const std::string& fileId, const std::string& savedDataPath, std::string bytes) {
  if (savedDataPath.empty()) return UploadFailed("there is no local backup file to send (no data folder)");
  // The file id is copied into the callback because the reference points into the search result,
  // which may be freed once the routine ends.
  Drive().Update(fileId, bytes, {}, [panel = self(), fileId](bool ok, DriveFile, std::string why) {
    // The outcome is logged whether or not the panel still exists; only the icon and the failure
    // notice depend on it.
    if (!ok) {
      if (panel) panel->UploadFailed("the drive did not update the backup " + fileId + ": " + why);
      else Log::Warning("The drive did not update the backup " + fileId + ": " + why);
      return;
    }
    Log::Info("The backup on the drive was updated, file id is : " + fileId);
    if (panel) panel->SetIcon(panel->sprite_upload, kIconDone);
  });
}

// Puts the upload icon back in place of the busy one and shows the notice, which stays until the
// next upload attempt hides it.
void GoogleDriveAPI::UploadFailed(const std::string& why) {
  Log::Warning("The backup upload failed: " + why);
  SetIcon(sprite_upload, kIconUpload);
  if (obj_uploadFailed) obj_uploadFailed->SetActive(true);
}

void GoogleDriveAPI::DownloadGoogleDrive() {
  engine::Audio::Get().PlayFX("se_base_btn");
  SetIcon(sprite_download, kIconBusy);
  // A failed sign-in only puts the download icon back; unlike an upload, a download has no notice
  // to show.
  WhenSignedIn([this] { StartCoroutine(FindAndDownloadFile()); },
               [this] { SetIcon(sprite_download, kIconDownload); });
}

engine::Routine GoogleDriveAPI::FindAndDownloadFile() {
  auto search = StartSearch();
  while (!search->answered) co_await engine::NextFrame{};
  if (!search->ok || search->files.empty()) {
    if (!search->ok) Log::Warning("The search for the backup on the drive failed: " + search->why);
    Log::Info("Request error or file is not exist");
    co_return;
  }
  // The id is copied out of the search result before it is passed on. As with an upload, the first
  // match is the one used.
  const std::string id = search->files.front().id;
  Log::Info("I found file!, file id is : " + id);
  DownloadFile(id);
}

void GoogleDriveAPI::DownloadFile(const std::string& fileId) {
  Log::Info("Starting to download :" + fileId);
  Drive().Download(fileId, [panel = self(), fileId](bool ok, std::string bytes, std::string why) {
    // Tested before the result, so even a successful download is dropped once the panel has gone,
    // and neither the local data nor the scene changes.
    if (!panel) {
      Log::Warning("The backup " + fileId + " arrived after the options window closed; nothing was changed");
      return;
    }
    if (!ok) {
      Log::Warning("The download of the backup " + fileId + " failed: " + why);
      panel->SetIcon(panel->sprite_download, kIconDownload);
      return;
    }
    panel->SetResult(bytes);
  });
}

// Reads the bytes twice: once decoded into a record, once as the raw class whose members can be
// looked up by name. The decoded record supplies the list of names that must be present, so a
// backup lacking even one is refused, with that member named in the error.
engine::Result<FernwickPlayerData> GoogleDriveAPI::ReadBackup(const std::string& bytes) {
  using R = engine::Result<FernwickPlayerData>;
  auto record = Decode<FernwickPlayerData>(bytes);
  if (!record) return record;
  // A member the stream lacks would silently take its start value: a backup must hold them all.
  auto root = nrbf::ReadRootClass(bytes);
  if (!root) return R::Fail(root.error());
  for (const auto& [name, text] : MemberTexts(*record))
    if (!(*root)->Find(name)) return R::Fail("FernwickPlayerData: member '" + name + "' is missing");
  return record;
}

// Nothing is written until the whole backup has passed ReadBackup, so a refused one leaves both
// the local data and the live state untouched. After that the order matters: local data first,
// then the live state, and the scene change last.
void GoogleDriveAPI::SetResult(const std::string& bytes) {
  auto record = ReadBackup(bytes);
  if (!record) {
    Log::Warning("The backup from the drive cannot be read (" + record.error() + "); nothing was changed");
    SetIcon(sprite_download, kIconDownload);
    return;
  }
  LocalDataManager::OverwriteLocalDataFromGdrive(*record);
  // The live state takes the restored values too, so a save that the current scene still makes
  // before the intro takes over writes them and not the state the restore replaced.
  SavedRecords restored;
  // All five parts come from the same record, so the live state is not a mix of restored and
  // earlier values.
  restored.player = LocalPlayerDataFrom(*record);
  restored.shop = LocalShopDataFrom(*record);
  restored.basket = LocalBasketDataFrom(*record);
  restored.adventure = LocalAdventureDataFrom(*record);
  restored.ads = LocalAdsDataFrom(*record);
  LocalDataManager::Apply(restored, GameManager::Get().tplayer);
  Log::Info("Player data was set from google drive binary data");
  SetIcon(sprite_download, kIconDone);
  // Loaded only after Apply, so the intro starts with the restored state already in place.
  engine::World::Get().LoadScene("Scene_Intro");
}

namespace {

// Positions are relative to the place the panel is built in. Buttons 200 wide, centred at -110 and
// 110, cover -210 to -10 and 10 to 210, which leaves a gap of 20 between them.
struct BackupLayout {
  static constexpr engine::Vec2 kButton{200, 52};
  static constexpr float kButtonX = 110, kButtonY = 8;
  static constexpr engine::Vec2 kIcon{38, 38};
  static constexpr float kIconX = -68;
  static constexpr engine::Vec2 kText{130, 44};
  static constexpr float kTextX = 24;
  static constexpr float kNoticeY = -30;
  static constexpr engine::Vec2 kNotice{440, 22};
  static constexpr engine::Color kAlertInk{0.72f, 0.2f, 0.18f, 1};
};

// Returns the icon's sprite and not the button, because the icon is what the panel later swaps to
// show idle, busy and done.
engine::UISprite& BackupButton(engine::GameObject& place, const char* handler, const char* sprite, float x,
                               const char* iconName, const char* icon, const char* key, std::function<void()> onClick) {
  auto& button = ui::Button(place, handler, sprite, BackupLayout::kButton, {x, BackupLayout::kButtonY},
                            std::move(onClick), 3);
  auto& picture = ui::Sprite(button.gameObject(), iconName, icon, BackupLayout::kIcon, {BackupLayout::kIconX, 2}, 4);
  // The label starts empty and gets its text through Localize from `key`.
  auto& label = Localize(ui::OutlinedLabel(button.gameObject(), "label", "", 22, BackupLayout::kText,
                                           {BackupLayout::kTextX, 3}, 4),
                         key);
  label.fontStyle = engine::UILabel::FontStyle::Bold;
  return picture;
}

}  // namespace

// Adds the component to `place` and hangs both buttons under the same object. The click handlers
// keep a plain pointer to the component, so the buttons must not be moved to an object that
// outlives it.
GoogleDriveAPI& BuildDriveBackupPanel(engine::GameObject& place) {
  auto& panel = place.AddComponent<GoogleDriveAPI>();
  GoogleDriveAPI* p = &panel;
  panel.sprite_upload = &BackupButton(place, "UploadGoogleDrive", "btn_blue", -BackupLayout::kButtonX, "sprite_upload",
                                      GoogleDriveAPI::kIconUpload, "UI_UPLOAD", [p] { p->UploadGoogleDrive(); });
  panel.sprite_download = &BackupButton(place, "DownloadGoogleDrive", "btn_yellow", BackupLayout::kButtonX,
                                        "sprite_download", GoogleDriveAPI::kIconDownload, "UI_DOWNLOAD",
                                        [p] { p->DownloadGoogleDrive(); });
  auto& notice = Localize(ui::Label(place, "obj_uploadFailed", "", 18, BackupLayout::kNotice,
                                    {0, BackupLayout::kNoticeY}, BackupLayout::kAlertInk, 5),
                          "UI_BACKUP_FAILED");
  panel.obj_uploadFailed = &notice.gameObject();
  // Hidden already here, and not only in Start, so the failure notice does not depend on Start
  // having run.
  panel.obj_uploadFailed->SetActive(false);
  return panel;
}

}  // namespace fw

#include "app/game.h"
#include "app/app_paths.h"
#include "app/window.h"

#include <cstdlib>

#include "adventure/scene_explore.h"
#include "base/file_util.h"
#include "base/log.h"
#include "basket/scene_basket.h"
#include "core/analytics.h"
#include "core/back_key.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/popup_base.h"
#include "core/scene_base.h"
#include "core/utility.h"
#include "engine/device.h"
#include "engine/paths.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"
#include "net/cloud_account.h"
#include "net/http_connection.h"
#include "net/online_game_services.h"
#include "net/progress_upload.h"
#include "net/scene_intro.h"
#include "platform/advert_stand_in.h"
#include "platform/desktop_reminders.h"
#include "platform/local_game_services.h"
#include "platform/platform_manager.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"
#include "server/embedded.h"
#include "shop/popup_shop.h"
#include "tree/scene_tree.h"
#include "ui/google_drive_api.h"
#include "ui/my_cross_promotion.h"
#include "ui/popup_book.h"
#include "ui/popup_mailbox.h"
#include "ui/popup_option.h"
#include "ui/popup_rank.h"

namespace fw::app {

using engine::GameObject;
using engine::Log;
using engine::World;

const char* BuildVersionText() { return FW_VERSION_TEXT; }

namespace {
// The text that tells this machine from others: its machine id, else the data folder's path.
std::string MachineIdText() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    if (auto text = engine::ReadFile(path); text && !text->empty()) return *text;
  return DefaultDataDir();
}
}  // namespace

std::unique_ptr<GameServicesClient> MakeGameServicesClient(const Settings& settings, const std::string& dataDir,
                                                           const std::string& machineId) {
  if (settings.gameServices == "online")
    return std::make_unique<OnlineGameServices>(OnlineGameServices::Endpoints{
        settings.gamesApiUrl, settings.driveApiUrl, settings.driveUploadUrl, settings.accountUserinfoUrl});
  if (settings.gameServices != "local")
    Log::Error("game services: \"" + settings.gameServices + "\" is neither local nor online; the local ones are used");
  return std::make_unique<LocalGameServices>(dataDir, machineId);
}

std::string DeviceUniqueId() {
  // The machine's id never leaves the machine as it is: the server sees a salted digest of it.
  return Utility::MD5("fernwick-device:" + MachineIdText());
}

std::string SystemLanguageFromLocale() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string locale;
  for (const char* n : names)
    if (const char* v = std::getenv(n); v && *v) {
      locale = v;
      break;
    }
  const std::string lang = locale.substr(0, 2);
  if (lang == "ko") return "Korean";
  if (lang == "ja") return "Japanese";
  if (lang == "th") return "Thai";
  return "English";
}

void RegisterGameContent(World& world) {
  // The manager's player is a type of a layer above the manager's: the game's start names it.
  GameManager::SetPlayerMaker([] { return std::make_shared<PlayerState>(); });
  world.RegisterScene("Scene_Intro", BuildSceneIntro);
  world.RegisterScene("Scene_Tree", BuildSceneTree);
  world.RegisterScene("Scene_Basket", BuildSceneBasket);
  world.RegisterScene("Scene_Explore", BuildSceneExplore);
  RegisterGeneralPopups();
  RegisterShopPopup();
  RegisterBookPopup();
  RegisterRankPopup();
  RegisterMailboxPopups();
  RegisterCrossPromotion();
  RegisterOptionPopup();
}

Game::Game(GameOptions options) : options_(std::move(options)), world_(std::make_unique<World>()) {
  if (options_.versionText.empty()) options_.versionText = BuildVersionText();
  engine::Device::Get().versionText = options_.versionText;
  if (!options_.headless) {
    engine::Device::Get().systemLanguage = SystemLanguageFromLocale();
    engine::Device::Get().uniqueId = DeviceUniqueId();
  }
  engine::Resources::Get().SetDataDir(options_.shippedDataDir);
  engine::Paths::SetDataDir(options_.dataDir);
  // The data folder is the user's alone; files an older version left readable by others are
  // narrowed to the user here, before anything reads or writes them.
  for (const std::string& dir : {options_.dataDir, engine::Paths::PersistentDataPath()})
    if (auto st = engine::MakePrivateFolder(dir); !st) Log::Error("data folder: " + st.error());
  engine::Preferences::Get().Open(options_.dataDir + "/prefs.json");
  LocalDataManager::SetLibraryName(options_.settings.saveLibraryName);
  RegisterGameContent(*world_);
  InstallProgressUpload();
  // The native side of the platform glue: on the desktop, the quit question is the exit advert.
  PlatformManager::_className = options_.settings.activityClass;
  PlatformManager::ClearActivityClasses();
  PlatformManager::RegisterActivityClass(PlatformManager::_className, std::make_shared<DesktopActivity>());
  // Reminders: planned in the data folder; the windowed game hands them to the desktop as well.
  DesktopReminders::Options reminders;
  reminders.planPath = options_.dataDir + "/reminders.json";
  if (!options_.headless) {
    reminders.run = SpawnAndWait;
    if (const std::string assets = FindAssetsDir(); !assets.empty() && engine::FileExists(assets + "/sprites/app_icon.png"))
      reminders.icon = assets + "/sprites/app_icon.png";
  }
  ReminderService::Install(std::make_unique<DesktopReminders>(std::move(reminders)));
  // The maker's other app that the tree's banner promotes.
  My_CrossPromotion::SetApp(options_.settings.promotedAppPackage, options_.settings.promotedAppStoreUrl);
  // The game services: the settings choose the desktop's local client, keeping scores and saved
  // games in the data folder (headless runs take the driver's device id, so they do not depend on
  // the machine), or the online one of the player's cloud account.
  GooglePlayServiceManager::SetLeaderboardIds(options_.settings.leaderboardPuffsMade,
                                              options_.settings.leaderboardBestDistance);
  GooglePlayServiceManager::Install(MakeGameServicesClient(
      options_.settings, options_.dataDir, options_.headless ? engine::Device::Get().uniqueId : MachineIdText()));
  // The advertising account's ids, which the shop keeps for its advert requests.
  Popup_shop::SetAdvertIds("", options_.settings.adsAppKey);
  // Rewarded adverts on the desktop: our own stand-in screen.
  Advertisement::Install(std::make_unique<StandInAdvertising>());
  // The back key does nothing while an advert is in front of the game.
  BackKey::HoldWhile([] { return Advertisement::Get().isShowing(); });
  // Analytics events go to a file in the data folder unless the settings turn them off.
  Analytics::Install(options_.settings.analytics ? std::make_unique<FileAnalytics>(options_.dataDir + "/analytics.jsonl")
                                                 : nullptr);
  // Every request ends within the time-outs of the settings.
  HttpConnection::SetTimeouts({options_.settings.connectTimeoutSeconds, options_.settings.requestTimeoutSeconds});
  // The player's cloud account, which trusts the same authority file as the server link; its
  // refresh token is read back from the data folder.
  CloudAccount::Configure({options_.settings.accountClientId, options_.settings.accountClientSecret,
                           options_.settings.accountAuthUrl, options_.settings.accountTokenUrl,
                           options_.settings.accountUserinfoUrl, options_.settings.caFile},
                          options_.dataDir);
  // Where the drive backup's files requests go.
  GoogleDriveAPI::SetDriveAddresses(options_.settings.driveApiUrl, options_.settings.driveUploadUrl);
  // The server: the one the settings name, else the embedded one, started on the first request.
  if (!options_.settings.serverUrl.empty()) {
    HttpConnection::UseServer(options_.settings.serverUrl, options_.settings.caFile);
  } else {
    const std::string dataDir = options_.dataDir;
    HttpConnection::SetEmbeddedServerStarter([dataDir]() -> engine::Result<ServerAddress> {
      auto started = server::StartEmbeddedServer(dataDir);
      if (!started) return engine::Result<ServerAddress>::Fail(started.error());
      return ServerAddress{started->url, started->caFile};
    });
    HttpConnection::UseEmbeddedServer();
  }
}

namespace {

// Closing the game in the tree or the basket keeps what was earned since the last save: the gold
// of the last seconds, a time-away credit, the Puffs just harvested. Not in the intro (the state
// is not loaded yet), nor in the adventure, whose run saves when it ends.
void SaveOnClose(World& world) {
  if (!GameManager::Exists()) return;
  const std::string scene = world.activeSceneName();
  // An adventure run saves nothing while it flies; once its result board is open, what it gave
  // the player is theirs and is kept as leaving the board would keep it.
  if (Scene_Explore* run = Scene_Explore::Get(); scene == "Scene_Explore" && run && run->ResultShown()) {
    Log::Info("Save on close");
    run->SaveRunResult();
    return;
  }
  if (scene != "Scene_Tree" && scene != "Scene_Basket") return;
  GameManager& gm = GameManager::Get();
  if (!gm.isFromIntro) return;
  // The board is the basket once it is built; while it is being built the player's list is.
  if (Scene_Basket* basket = Scene_Basket::Get(); basket && !gm.DontSaveLoad) basket->SavePuffData();
  Log::Info("Save on close");
  LocalDataManager::Save(gm.tplayer,
                         {SaveFile::Player, SaveFile::Adventure, SaveFile::Shop, SaveFile::Ads, SaveFile::Basket});
}

}  // namespace

Game::~Game() {
  // Every way out (the quit question, closing the window, the end of a headless run) ends here:
  // the moment the game closes is what the next start measures the time away from.
  Scene_Base::StorePauseTime(*world_);
  SaveOnClose(*world_);
  // Scenes go before the game manager they report to.
  PlayerState::afterAdventureSave = nullptr;
  Analytics::Install(nullptr);
  GooglePlayServiceManager::Install(nullptr);
  world_.reset();
  GameManager::Reset();
  LocalDataManager::Flush();  // every save reaches the disk before the game ends
}

void Game::Start() {
  GameManager::Get();
  started_ = true;
  world_->LoadSceneNow("Scene_Intro");
}

void Game::StepFrame() { world_->Frame(1.0 / world_->targetFrameRate()); }

}  // namespace fw::app

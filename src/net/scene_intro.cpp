/*
 * Takes the game from launch to Scene_Tree, either from the save files on the device or through an
 * Init and Login exchange with the server. Start applies the stored settings and tries
 * StartFromLocalFiles; when that declines, NetworkCheck sends Init, and the replies, arriving as
 * game events, lead through OnInitResult to Login and through OnLoginResult to the next scene.
 * waiting_ tells which reply is outstanding, and keptRecords_ carries locally read records across
 * the login. BuildSceneIntro assembles the objects and labels used on the way.
 */
#include "net/scene_intro.h"

#include "base/log.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/preferences.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "net/player_records.h"
#include "platform/local_notification_manager.h"
#include "player/older_data.h"
#include "player/player_state.h"

namespace fw {

using engine::Log;
using engine::Preferences;

Scene_Intro* Scene_Intro::instance_ = nullptr;

namespace {
constexpr const char* kStartTickText = "636188256000000000";  // 2017-01-01 00:00
}

void Scene_Intro::Awake() {
  instance_ = this;
  Register();
}

void Scene_Intro::OnDestroy() {
  // Another intro may have set the pointer in its own Awake by now; that one must stay.
  if (instance_ == this) instance_ = nullptr;
  Scene_Base::OnDestroy();
}

void Scene_Intro::Start() {
  GameManager& gm = GameManager::Get();
  Preferences& prefs = Preferences::Get();
  gm.isFromIntro = true;
  gm.isreservedPoop = true;

  gm._bgmVolume = prefs.GetFloat("VolumeBGM", 1.f);
  gm._fxVolume = prefs.GetFloat("VolumeFX", 1.f);
  gm._sendPush = prefs.GetInt("PUSH", 1);
  engine::Audio::Get().SetVolume("BGM", gm._bgmVolume);
  engine::Audio::Get().SetVolume("FX", gm._fxVolume);

  gm.lastNutrientTime = prefs.GetString("NUTRIENT", kStartTickText);
  gm.lastNutrientX4Time = prefs.GetString("NUTRIENTX4", kStartTickText);

  if (label_version) label_version->text = FormatText("v{0}", {engine::Device::Get().versionText});

  // Only these three exact names are taken over; "French", for example, falls back to English.
  const std::string& system = engine::Device::Get().systemLanguage;
  Localization::Get().SetLanguage(system == "Japanese" || system == "Korean" || system == "Thai" ? system
                                                                                                 : "English");

  auto& audio = engine::Audio::Get();
  // A filled playlist means the music was already set up, so entering the intro again does not
  // restart it.
  if (audio.playlist.empty()) {
    audio.playlist = {"bgm_main"};
    CoroutineManager::PerformWithDelay([] { engine::Audio::Get().PlayBGM("bgm_main"); }, 0.5f);
  }

  if (StartFromLocalFiles()) return;
  // These objects are built switched off, except for a transport taken over from an earlier intro.
  // They are switched on only when a login is needed, and before NetworkCheck sends anything.
  if (httpObject) httpObject->SetActive(true);
  if (googleObject) googleObject->SetActive(true);
  NetworkCheck();
}

// OnLoginResult stores this id after a successful login; an empty string is treated as a first
// login.
std::string Scene_Intro::StoredPlatformId() {
  return Preferences::Get().GetString(HttpConnection::kPlatformIdKey, "");
}

// Returns true once the next scene is being loaded from local records, and false when Start must
// go on to the login. A false return may leave records in keptRecords_ for OnLoginResult to merge.
bool Scene_Intro::StartFromLocalFiles() {
  // The mark counts only together with an id to log in as; without one the local files are still
  // tried.
  if (Preferences::Get().GetInt(kAccountChangedKey, 0) == 1 && !StoredPlatformId().empty()) {
    Log::Info("the account of this device changed: the start logs in as " + StoredPlatformId());
    return false;
  }
  if (!LocalDataManager::AnySaveOnDevice()) return false;  // a new installation: the first login
  SavedRecords records = LocalDataManager::LoadAll();
  // The backup record is tried before anything else, and Lost() is asked again afterwards because
  // it may have filled some of the gaps.
  if (!records.Lost().empty()) LocalDataManager::FillFromBackupRecord(records);
  if (const std::vector<SaveFile> lost = records.Lost(); !lost.empty()) {
    std::string names;
    for (SaveFile f : lost) names += std::string(names.empty() ? "" : ", ") + SaveFileName(f);
    if (!StoredPlatformId().empty()) {
      // The server keeps a copy of the account: it fills the lost records, the rest stays as read.
      Log::Warning("lost save records (" + names + ") are taken from the server at login; the others stay as read");
      keptRecords_ = std::move(records);
      return false;
    }
    // No platform id is stored from here on, so the server has no known account to restore from.
    // If at least one record was read, the lost ones get start values and the game goes on
    // offline.
    if (!records.AnyKnown()) {
      Log::Error("no save file can be read and no platform id is stored; logging in as a new player");
      return false;
    }
    LocalDataManager::FillWithStartValues(records);
  }
  // Must come before SetTutorialStep, which reads totalmadepuff from the applied records.
  LocalDataManager::Apply(records, GameManager::Get().tplayer);
  SetTutorialStep();
  engine::World::Get().LoadScene("Scene_Tree");
  return true;
}

// Derives the step instead of loading it: a totalmadepuff of 0 gives 0, any other value gives 10.
// Call it after the player record is in tplayer.
void Scene_Intro::SetTutorialStep() {
  PlayerState& p = GameManager::Get().tplayer;
  p.tutorial = p.totalmadepuff != 0 ? 10 : 0;
}

// Shows a popup and runs then when it is answered, whatever number the popup passes. Without a
// buttonKey the button keeps its own text. If the popup cannot be shown, then is not run.
void Scene_Intro::Confirm(const char* key, std::function<void()> then, const char* buttonKey) {
  auto* popup = dynamic_cast<Popup_Confirm*>(GameManager::Get().ShowPopup("Popup_Confirm"));
  if (!popup) return;
  if (popup->label_text) popup->label_text->text = Localization::Get().Text(key);
  if (buttonKey && popup->label_yes) popup->label_yes->text = Localization::Get().Text(buttonKey);
  popup->Insert_callback([then = std::move(then)](int32_t) {
    if (then) then();
  });
}

void Scene_Intro::QuitApplication() {
  Log::Info("Application.Quit");
  engine::World::Get().Quit();
}

void Scene_Intro::NetworkCheck() {
  if (engine::Device::Get().IsNetworkReachable()) {
    SendInit();
    return;
  }
  if (label_loading) label_loading->text = Localization::Get().Text("S00203");
  // The popup may be answered after this scene is gone, so the callback tests self first. Each
  // answer checks the network again, and the popup returns for as long as it is unreachable.
  engine::Ref<Scene_Intro> self = ref<Scene_Intro>();
  Confirm("S00203", [self] {
    if (self) self->NetworkCheck();
  });
}

void Scene_Intro::SendInit() {
  puff::Packet packet;
  packet.set_type(puff::Packet::Init);
  PacketUtility::AppendValue(packet, puff::Init());
  // Set before sending, so that HandleEvent can match a failure to this request whenever it is
  // reported.
  waiting_ = Waiting::InitResult;
  if (label_loading) label_loading->text = Localization::Get().Text("S00202");
  HttpConnection::Get().SendPacket(packet);
}

// Sends the login and ends; the answer comes through HandleEvent. The id sent is empty on a first
// login, and the one in the server's reply is stored by OnLoginResult.
engine::Routine Scene_Intro::Login() {
  puff::Packet packet;
  packet.set_type(puff::Packet::Login);
  puff::Login login;
  login.set_clientos(puff::ANDROID);
  login.set_deviceuid(engine::Device::Get().uniqueId);
  login.set_platformid(StoredPlatformId());
  PacketUtility::AppendValue(packet, login);
  Log::Info("Login platformID : " + login.platformid() + " : " +
            GameManager::Get().tplayer.platformID.value_or(""));
  waiting_ = Waiting::LoginResult;
  if (label_loading) label_loading->text = "Logging in...";
  HttpConnection::Get().SendPacket(packet);
  // No work follows: the co_await is what makes this function a coroutine that StartCoroutine can
  // take.
  co_await engine::NextFrame{};
}

void Scene_Intro::HandleEvent(const GameEvent& e) {
  if (const RequestFailure* failure = FailureOf(e)) {
    // A failure counts only if it belongs to the request being waited for. While Login is
    // outstanding, a failed Init or any other packet is ignored and opens no popup.
    const bool waited = (waiting_ == Waiting::InitResult && failure->type == puff::Packet::Init) ||
                        (waiting_ == Waiting::LoginResult && failure->type == puff::Packet::Login);
    if (!waited) return;
    Log::Warning("the server did not answer " + PacketUtility::TypeName(failure->type) + " (" +
                 FailureReasonName(failure->reason) + ": " + failure->detail + ")");
    OnServerUnreachable();
    return;
  }
  if (e.type != GameEventType::SOCKET_GOT_PACKET) return;
  const puff::Packet* packet = PacketOf(e);
  if (!packet) return;
  if (packet->type() == puff::Packet::InitResult) {
    // Cleared only for the matching wait, so an InitResult arriving during Login does not cancel
    // the wait for LoginResult.
    if (waiting_ == Waiting::InitResult) waiting_ = Waiting::Nothing;
    OnInitResult(*packet);
  } else if (packet->type() == puff::Packet::LoginResult) {
    if (waiting_ == Waiting::LoginResult) waiting_ = Waiting::Nothing;
    OnLoginResult(*packet);
  }
}

void Scene_Intro::OnServerUnreachable() {
  // With the wait cleared, a second failure report for the same request is ignored and opens no
  // further popup.
  waiting_ = Waiting::Nothing;
  if (label_loading) label_loading->text = Localization::Get().Text("UI_SERVER_UNREACHABLE");
  engine::Ref<Scene_Intro> self = ref<Scene_Intro>();
  // Nothing is sent again until the player asks: the retry starts the road to the login anew.
  Confirm(
      "UI_SERVER_UNREACHABLE",
      [self] {
        if (self) self->NetworkCheck();
      },
      "UI_RETRY");
}

// Picks the next step from the server's status: SERVICE logs in, MAINTENANCE tells the player and
// quits, and UPDATE compares versions first.
void Scene_Intro::OnInitResult(const puff::Packet& packet) {
  auto result = PacketUtility::GetExtensible<puff::InitResult>(packet);
  if (!result) {
    Log::Error("InitResult without its payload");
    return;
  }
  const puff::TCommon& common = result->common();
  switch (static_cast<GAME_STATUS>(common.status())) {
    case GAME_STATUS::SERVICE: StartCoroutine(Login()); return;
    case GAME_STATUS::MAINTENANCE: {
      engine::Ref<Scene_Intro> self = ref<Scene_Intro>();
      Confirm("S00201", [self] {
        if (self) self->QuitApplication();
      });
      return;
    }
    case GAME_STATUS::UPDATE: {
      const int64_t latest = common.latestandroidversion();
      const int32_t mine = Utility::GetVersionInt(engine::Device::Get().versionText);
      Log::Info("latestAndroidVersion : " + std::to_string(latest) + " : my version : " + std::to_string(mine));
      if (latest < 1) return;
      // With a latest version of 12, a build numbered 11 gets the update popup, which opens the
      // link and quits; one numbered 12 or higher logs in.
      if (mine < static_cast<int32_t>(latest)) {
        engine::Ref<Scene_Intro> self = ref<Scene_Intro>();
        // Copied because the popup's callback can run after the result it comes from has been
        // destroyed.
        const std::string link = common.androidlink();
        Confirm("S00200", [self, link] {
          engine::Device::Get().OpenURL(link);
          if (self) self->QuitApplication();
        });
        return;
      }
      StartCoroutine(Login());
      return;
    }
    default: return;  // unknown and approval: nothing follows
  }
}

// Fills the player state record by record, saves it where the account is new to this device, and
// loads the next scene. Any status other than SUCCESS leads to a popup that quits, with the player
// state untouched.
void Scene_Intro::OnLoginResult(const puff::Packet& packet) {
  auto result = PacketUtility::GetExtensible<puff::LoginResult>(packet);
  if (!result) {
    Log::Error("LoginResult without its payload");
    return;
  }
  if (result->status() != puff::SUCCESS) {
    const char* key = result->status() == puff::ALREADY_CONNECTED ? "S00199"
                      : result->status() == puff::NOT_FOUND       ? "S00198"
                                                                  : "S00197";
    engine::Ref<Scene_Intro> self = ref<Scene_Intro>();
    Confirm(key, [self] {
      if (self) self->QuitApplication();
    });
    return;
  }
  if (label_loading) label_loading->text = "Loading data...";
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  // Records kept from the local files stay as read; the server's copy fills the others.
  const SavedRecords kept = keptRecords_.value_or(SavedRecords{});
  if (keptRecords_)
    for (SaveFile f : kept.Lost())
      Log::Warning(std::string("save file ") + SaveFileName(f) + " was lost: its record is the server's copy");
  if (kept.ads) p.SetLocalAdsData(*kept.ads);
  else p.SetADInfo(FromProto(result->ad()));
  if (kept.adventure) p.SetLocalAdventureData(*kept.adventure);
  else p.SetAdventureInfo(FromProto(result->adventure()));
  if (kept.basket) p.SetLocalBasketData(*kept.basket);
  else p.SetBasketInfo(FromProto(result->basket()));
  if (kept.player) p.SetLocalPlayerData(*kept.player);
  else p.SetPlayerInfo(FromProto(result->player()));
  if (kept.shop) p.SetLocalShopData(*kept.shop);
  else p.SetShopInfo(FromProto(result->shop()));
  // Dropped once used, so that a later LoginResult would not apply these records again.
  keptRecords_.reset();

  Preferences& prefs = Preferences::Get();
  // Must be read before the id is stored below, or no login would count as the first.
  const bool firstLogin = StoredPlatformId().empty();
  const bool accountChanged = !firstLogin && prefs.GetInt(kAccountChangedKey, 0) == 1;
  if (firstLogin) Load_UserData(gm);
  prefs.SetString(HttpConnection::kPlatformIdKey, result->player().platformid());
  // Needs the player record set above, whether local or from the server.
  SetTutorialStep();
  // A login that only filled in lost records saves nothing here.
  if (firstLogin || accountChanged) {
    p.SaveAdventureInfo();
    p.SaveShopInfo();
    p.SaveGameInfo();
    p.SaveAdInfo();
  }
  if (accountChanged) {
    // The old player's files are replaced by the account's before the mark goes.
    if (LocalDataManager::Flush()) prefs.DeleteKey(kAccountChangedKey);
  }
  engine::World::Get().LoadScene("Scene_Tree");
}

void BuildSceneIntro(engine::World& world) {
  using engine::GameObject;
  GameObject& root = world.CreateObject("Scene_Intro");
  // Half of the 540 by 960 background, so child positions count from the centre: label_loading at
  // y -300 ends up at 480 - 300 = 180.
  root.localPosition = {270, 480, 0};
  root.AddComponent<engine::UIPanel>();
  auto& intro = root.AddComponent<Scene_Intro>();
  // Once per start of the game, after the intro has read "PUSH" and picked the language of the
  // texts: the reminders are planned again from now.
  root.AddComponent<LocalNotificationManager>();
  ui::Sprite(root, "bg", "bg_intro", {540, 960}, {0, 0}, -5);
  ui::Sprite(root, "logo", "logo_fernwick", {420, 200}, {0, 170}, 0);
  intro.label_loading = &ui::Label(root, "label_loading", "", 26, {460, 60}, {0, -300}, {1, 1, 1, 1});
  intro.label_version = &ui::Label(root, "label_version", "", 18, {200, 30}, {160, -450}, {1, 1, 1, 0.8f});
  if (HttpConnection* running = HttpConnection::Instance(); running && running->gameObject().activeSelf()) {
    // An intro entered again keeps the transport that survives from the last one: a second would
    // become the instance while the first kept its connections and its requests to itself.
    intro.httpObject = &running->gameObject();
  } else {
    GameObject& http = root.AddChild("httpObject");
    http.AddComponent<HttpConnection>();
    // Stays off until Start finds that a login is needed.
    http.SetActive(false);
    intro.httpObject = &http;
  }
  GameObject& google = root.AddChild("googleObject");
  google.SetActive(false);
  intro.googleObject = &google;
}

}  // namespace fw

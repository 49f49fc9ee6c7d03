/*
 * Runs the settings window, where three kinds of action meet. The switches take effect at once and
 * write the choice to the stored preferences and the GameManager. Nickname and account changes go
 * to the server: the wanted value waits in a pending member until HandleEvent passes on the answer
 * that decides whether it is stored. Short notices share FadeOut. The account connection is the
 * longest path, from ConnectSocialAccount through ConnectRoutine to OnAccountResult, with
 * connecting_ telling a further press how far it has got.
 */
#include "ui/popup_option.h"

#include <utility>

#include "base/log.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/language_switch.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "net/scene_intro.h"
#include "platform/local_notification_manager.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Preferences;

// Keeps the order of kLanguageMarks, because Start indexes it with a position from that table.
// Each entry must also contain its mark, or LanguageOfEntry cannot find it.
const char* const Popup_Option::kLanguageEntries[4] = {"한국어", "English", "ภาษาไทย (Thai)", "日本語"};

namespace {

constexpr float kAlertSeconds = 1.f;
constexpr float kCopiedFadeSeconds = 1.8f;
// Slightly longer than the 1.8 s fade, so the notice is already invisible when it is switched off.
constexpr float kCopiedShownSeconds = 2.f;
constexpr float kSecretSeconds = 2.f;
constexpr float kSignInPollSeconds = 0.5f;
constexpr int32_t kProductionTaps = 10;

// The language entries' marks, in the order of the player's Language, and the localization
// language each one picks.
struct LanguageMark {
  const char* mark;
  const char* localization;
};
// The position in this table is the number kept in the player's Language. The loops over it and
// kLanguageEntries have the size 4 written out, so a new language needs changes there too.
constexpr LanguageMark kLanguageMarks[] = {
    {"한국어", "Korean"}, {"English", "English"}, {"Thai", "Thai"}, {"日本語", "Japanese"}};

int32_t LanguageOfLocalization(const std::string& language) {
  for (int32_t i = 0; i < 4; ++i)
    if (language == kLanguageMarks[i].localization) return i;
  return 1;
}

const char* Toggle(bool on) { return on ? Popup_Option::kToggleOn : Popup_Option::kToggleOff; }

void SetActive(GameObject* obj, bool on) {
  if (obj) obj->SetActive(on);
}

void ShowConfirm(const std::string& text, std::function<void()> then = nullptr) {
  // The cast gives null when no popup came up or it is of another type, and `then` is dropped in
  // that case. The number passed to the callback is ignored, so `then` runs whatever the popup
  // reports.
  auto* popup = dynamic_cast<Popup_Confirm*>(GameManager::Get().ShowPopup("Popup_Confirm"));
  if (!popup) return;
  if (popup->label_text) popup->label_text->text = text;
  if (then)
    popup->Insert_callback([then = std::move(then)](int32_t) { then(); });
}

}  // namespace

int32_t Popup_Option::LanguageOfEntry(const std::string& entry) {
  // Looks for the mark inside the entry instead of comparing the whole: "ภาษาไทย (Thai)" contains
  // "Thai" and gives 2. An entry without a mark gives -1, which OnLanguage ignores.
  for (int32_t i = 0; i < 4; ++i)
    if (entry.find(kLanguageMarks[i].mark) != std::string::npos) return i;
  return -1;
}

void Popup_Option::Start() {
  GameManager& gm = GameManager::Get();
  PlayerState& player = gm.tplayer;
  SetActive(obj_copied, false);
  SetActive(obj_credit, false);
  SetActive(obj_alert, false);
  SetActive(description_backup, false);
  SetActive(obj_option, true);
  currentLang = player.Language;
  if (popupList) popupList->value = kLanguageEntries[LanguageOfLocalization(Localization::Get().language())];
  // Exactly 1 counts as on. A volume of 0.5 shows as off, and the first click then raises it to 1.
  if (sprite_music) sprite_music->spriteName = Toggle(gm._bgmVolume == 1.f);
  if (sprite_sfx) sprite_sfx->spriteName = Toggle(gm._fxVolume == 1.f);
  if (sprite_push) sprite_push->spriteName = Toggle(gm._sendPush == 1);
  RefreshConnectCover();
  if (label_csCode) label_csCode->text = player.csCode.value_or("");
  if (label_nickname) label_nickname->SetValue(player.nickName.value_or(""));
  SetActive(label_isSavedLocal, LocalDataManager::isSavedAllLocal());
}

void Popup_Option::RefreshConnectCover() {
  const std::optional<std::string>& id = GameManager::Get().tplayer.platformID;
  // rfind with position 0 tests just the start of the id: "G_12" gives 0 and does not count as
  // connected, while "12G_" gives npos and does, provided the sign-in flag is set.
  const bool bound = GameManager::Get().isLoginGPGS && id && !id->empty() && id->rfind("G_", 0) != 0;
  SetActive(obj_connect_disable, bound);
}

// --- switches ---

void Popup_Option::ClickMusic() {
  engine::Audio::Get().PlayFX("se_base_btn");
  GameManager& gm = GameManager::Get();
  const float volume = gm._bgmVolume != 1.f ? 1.f : 0.f;
  if (sprite_music) sprite_music->spriteName = Toggle(volume == 1.f);
  engine::Audio::Get().SetVolume("BGM", volume);
  Preferences::Get().SetFloat("VolumeBGM", volume);
  gm._bgmVolume = volume;
}

void Popup_Option::ClickSFX() {
  // The click sound starts before the volume changes, so the press that mutes the effects still
  // begins its sound at the old volume.
  engine::Audio::Get().PlayFX("se_base_btn");
  GameManager& gm = GameManager::Get();
  const float volume = gm._fxVolume != 1.f ? 1.f : 0.f;
  if (sprite_sfx) sprite_sfx->spriteName = Toggle(volume == 1.f);
  engine::Audio::Get().SetVolume("FX", volume);
  Preferences::Get().SetFloat("VolumeFX", volume);
  gm._fxVolume = volume;
}

void Popup_Option::ClickPush() {
  engine::Audio::Get().PlayFX("se_base_btn");
  GameManager& gm = GameManager::Get();
  const bool on = gm._sendPush != 1;
  if (sprite_push) sprite_push->spriteName = Toggle(on);
  Preferences::Get().SetInt("PUSH", on ? 1 : 0);
  gm._sendPush = on ? 1 : 0;
  // Switched on, nothing is scheduled here: the reminders are planned at the game's next start.
  if (!on) LocalNotificationManager::ResetNotification();
}

// --- language ---

void Popup_Option::OnLanguage() {
  if (!popupList) return;
  const int32_t language = LanguageOfEntry(popupList->value);
  if (language < 0) return;
  GameManager::Get().tplayer.Language = language;
  SwitchLanguage(gameObject().world(), kLanguageMarks[language].localization);
}

// --- nickname ---

void Popup_Option::CheckNickName() {
  if (!label_nickname) return;
  const std::string text = label_nickname->value;
  PlayerState& player = GameManager::Get().tplayer;
  if (text == player.nickName.value_or("")) return;
  puff::Packet packet;
  packet.set_type(puff::Packet::NickNameChange);
  puff::NickNameChange request;
  request.set_playerid(player.id);
  request.set_nickname(text);
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    // Text that cannot go into a message (not UTF-8) is no nickname either.
    Log::Error("NickNameChange : " + s.error());
    if (obj_alert) FadeOut(*obj_alert, kAlertSeconds);
    return;
  }
  // The reply is read for its status alone, so the name is remembered here for OnNickNameResult to
  // store. It is set before sending, so it is in place whenever the answer comes.
  pendingNickname_ = text;
  HttpConnection::Get().SendPacket(packet);
}

void Popup_Option::OnNickNameResult(const puff::NickNameChangeResult& reply) {
  if (reply.status() == puff::SUCCESS) {
    GameManager::Get().tplayer.nickName = pendingNickname_;
    return;
  }
  if (obj_alert) FadeOut(*obj_alert, kAlertSeconds);
}

// --- support code ---

void Popup_Option::OnCopyMyCscode() {
  // The visible notice doubles as a lock: for 2 s, until the delayed call below switches it off,
  // further presses do nothing.
  if (!obj_copied || obj_copied->activeSelf()) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  Utility::SetClipboard(GameManager::Get().tplayer.csCode.value_or(""));
  FadeOut(*obj_copied, kCopiedFadeSeconds);
  engine::Ref<GameObject> copied = obj_copied->ref();
  CoroutineManager::PerformWithDelay(
      [copied] {
        if (copied) copied->SetActive(false);
      },
      kCopiedShownSeconds);
}

// --- credits ---

void Popup_Option::ShowCredit() {
  engine::Audio::Get().PlayFX("se_base_btn");
  SetActive(obj_option, false);
  SetActive(obj_credit, true);
}

void Popup_Option::CloseCredit() {
  engine::Audio::Get().PlayFX("se_base_btn");
  SetActive(obj_credit, false);
  SetActive(obj_option, true);
}

void Popup_Option::ClickProduction() {
  // After a hit the counter stands at 10, so ten taps count it down to 0 and the eleventh shows
  // the hidden object and sets it back to 10.
  if (counter > 0) {
    --counter;
    return;
  }
  counter = kProductionTaps;
  if (!obj_scret) return;
  GameObject& secret = *obj_scret;
  FadeOut(secret, kSecretSeconds, [obj = secret.ref()] {
    if (obj) obj->SetActive(false);
  });
}

// --- backup description ---

void Popup_Option::ToggleBackupDescription() {
  if (description_backup) description_backup->SetActive(!description_backup->activeSelf());
}

void Popup_Option::HideBackupDescription() { SetActive(description_backup, false); }

// --- saved game ---

void Popup_Option::LoadDataFromCloud() {
  // The saved game is the player's data: the log says only how much of it came.
  GooglePlayServiceManager::Get().LoadFromCloud(
      [](const std::string& text) { Log::Info("<color=blue> LOAD CLOUD DATA :" + std::to_string(text.size())); },
      GooglePlayServiceManager::SAVE_TYPE::PUFF_Data);
}

// --- account connection ---

void Popup_Option::ConnectSocialAccount() {
  if (obj_connect_disable && obj_connect_disable->activeSelf()) return;
  switch (connecting_) {
    // A request is already on its way; a second one would overwrite pendingAccount_ before the
    // first is answered.
    case Connecting::Server: return;
    // ConnectRoutine is still polling, so a fresh Login is enough. A second routine would see the
    // same flag and send the account again.
    case Connecting::SignIn: GooglePlayServiceManager::Get().Login(); return;
    case Connecting::No: break;
  }
  connecting_ = Connecting::SignIn;
  StartCoroutine(ConnectRoutine());
}

engine::Routine Popup_Option::ConnectRoutine() {
  GameManager& gm = GameManager::Get();
  // Lowered first because the loop below waits for it: a flag left over from an earlier sign-in
  // would end the wait at once.
  gm.isLoginGPGS = false;
  GooglePlayServiceManager::Get().Login();
  // The sign-in sets the flag when its attempt has ended, whatever the end; without a network no
  // attempt starts and the wait goes on while the window is open.
  while (!GameManager::Get().isLoginGPGS) co_await engine::WaitForSeconds{kSignInPollSeconds};
  engine::Audio::Get().PlayFX("se_btn_basic");
  const std::string userId = GooglePlayServiceManager::Get().UserId();
  // The flag says that the attempt ended, not that it succeeded; an empty id is the case without
  // an account. Going back to No lets the next press start over.
  if (userId.empty()) {
    connecting_ = Connecting::No;
    ShowConfirm(Localization::Get().Text("UI_ACCOUNT_CHECK_FAILED"));
    co_return;
  }
  puff::Packet packet;
  packet.set_type(puff::Packet::AccountChange);
  puff::AccountChange request;
  request.set_platformid(userId);
  request.set_playerid(GameManager::Get().tplayer.id);
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    Log::Error("AccountChange : " + s.error());
    connecting_ = Connecting::No;
    co_return;
  }
  // Both members are set before sending, so the handlers find them however soon the answer comes.
  connecting_ = Connecting::Server;
  pendingAccount_ = userId;
  HttpConnection::Get().SendPacket(packet);
}

void Popup_Option::OnAccountResult(const puff::AccountChangeResult& reply) {
  connecting_ = Connecting::No;
  // Takes the id and clears it in one step, so a repeated result finds it empty and stores
  // nothing.
  const std::string userId = std::exchange(pendingAccount_, std::string());
  if (reply.status() != puff::SUCCESS && reply.status() != puff::EXIST) return;
  if (userId.empty()) {
    Log::Warning("AccountChangeResult for no account this window asked for; nothing is stored");
    return;
  }
  GameManager::Get().tplayer.platformID = userId;
  Preferences& prefs = Preferences::Get();
  prefs.SetString(HttpConnection::kPlatformIdKey, userId);
  if (reply.status() == puff::SUCCESS) {
    SetActive(obj_connect_disable, true);
    return;
  }
  // The account is another player's: this device becomes that player's at the next start, which
  // logs in with the stored id and takes the whole state from the server.
  prefs.SetInt(Scene_Intro::kAccountChangedKey, 1);
  ShowConfirm(Localization::Get().Text("S00195"), [] {
    Log::Info("Application.Quit");
    // Flush has to come before Quit, which ends the game.
    LocalDataManager::Flush();
    engine::World::Get().Quit();
  });
}

void Popup_Option::HandleEvent(const GameEvent& e) {
  if (const RequestFailure* failure = FailureOf(e)) {
    if (failure->type == puff::Packet::AccountChange) {
      // Without a reply OnAccountResult does not run, so the state is reset here; left at Server,
      // it would make the connect button ignore further presses. With the id cleared as well, a
      // late result ends in the warning there and stores nothing.
      connecting_ = Connecting::No;
      pendingAccount_.clear();
    }
    return;
  }
  const puff::Packet* packet = PacketOf(e);
  if (!packet) return;
  if (packet->type() == puff::Packet::NickNameChangeResult) {
    if (auto reply = PacketUtility::GetExtensible<puff::NickNameChangeResult>(*packet)) OnNickNameResult(*reply);
  } else if (packet->type() == puff::Packet::AccountChangeResult) {
    if (auto reply = PacketUtility::GetExtensible<puff::AccountChangeResult>(*packet)) OnAccountResult(*reply);
  }
}

// --- closing ---

void Popup_Option::ClickClose() {
  // A second press while the window is hiding would otherwise run the callback again.
  if (hiding()) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  Hide();
  if (callback) callback(0);
}

// --- helpers ---

void Popup_Option::FadeOut(GameObject& obj, float seconds, std::function<void()> then) {
  // Old tweens go before the reset to 1, so that they cannot lower the alpha again afterwards. The
  // linear ease puts a fade of 1.8 s at 0.5 after 0.9 s. Without `then` the object stays active at
  // alpha 0, and the caller has to switch it off if that matters.
  obj.SetActive(true);
  auto& tweens = obj.world().tweens();
  tweens.KillAll(obj);
  engine::UISetAlpha(obj, 1.f);
  engine::Ref<GameObject> ref = obj.ref();
  auto& tween = tweens.Float(obj, 1.f, 0.f, seconds, [ref](float a) {
                       if (ref) engine::UISetAlpha(*ref, a);
                     })
                     .SetEase(engine::Ease::Linear);
  if (then) tween.OnComplete(std::move(then));
}

bool Popup_Option::GetField(const std::string& name, std::string& out) const {
  // Gives the window's state as text by name; an unknown name returns false and leaves `out`
  // untouched.
  if (name == "counter") out = std::to_string(counter);
  else if (name == "currentLang") out = std::to_string(currentLang);
  else if (name == "connecting")
    out = connecting_ == Connecting::SignIn ? "signin" : connecting_ == Connecting::Server ? "server" : "no";
  else return false;
  return true;
}

void RegisterOptionPopup() { engine::Resources::Get().RegisterTemplate("Popups/Popup_Option", BuildOptionPopup); }

}  // namespace fw

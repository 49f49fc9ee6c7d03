#pragma once
// The options window: the music, effects and notification switches, the language, the nickname,
// the support code, the credits page, the game-services account connection, a load of the saved
// game and the cloud backup's description. The switches are kept in the preferences and the game
// manager; the nickname and the account go to the server, which decides whether they are taken.
//
// Account connection: the window starts a game-services sign-in and waits for its end, then asks
// the server to bind the signed-in account to the player. An account that another player already
// has makes this device that player's: the account's id is stored, the game quits, and the next
// start logs in as that account and takes its whole state from the server.
#include <cstdint>
#include <functional>
#include <string>

#include "core/popup_base.h"
#include "engine/routine.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_popup_list.h"
#include "engine/ui/ui_sprite.h"

namespace puff {
class NickNameChangeResult;
class AccountChangeResult;
}  // namespace puff

namespace fw {

class Popup_Option : public Popup_Base {
 public:
  static constexpr const char* kToggleOn = "option_toggle_on";
  static constexpr const char* kToggleOff = "option_toggle_off";
  // The language list's entries, in the order of the player's Language (0 to 3).
  static const char* const kLanguageEntries[4];

  engine::GameObject* obj_option = nullptr;
  engine::GameObject* obj_credit = nullptr;
  engine::UISprite* sprite_music = nullptr;
  engine::UISprite* sprite_sfx = nullptr;
  engine::UISprite* sprite_push = nullptr;
  engine::UILabel* label_csCode = nullptr;
  engine::GameObject* obj_copied = nullptr;
  engine::UIInput* label_nickname = nullptr;
  engine::GameObject* obj_alert = nullptr;
  engine::UIPopupList* popupList = nullptr;
  int32_t currentLang = 0;
  engine::GameObject* obj_connect_disable = nullptr;
  engine::UISprite* sprite_social = nullptr;
  engine::GameObject* description_backup = nullptr;
  engine::GameObject* label_isSavedLocal = nullptr;
  int32_t counter = 10;
  engine::GameObject* obj_scret = nullptr;

  // Opening: the options page with the player's values.
  void Start() override;

  void ClickMusic();
  void ClickSFX();
  void ClickPush();
  // The language list's choice changed.
  void OnLanguage();
  // The nickname field was submitted.
  void CheckNickName();
  void OnCopyMyCscode();
  void ShowCredit();
  void CloseCredit();
  // A tap on the credits' production line: the eleventh shows the hidden picture.
  void ClickProduction();
  void ToggleBackupDescription();
  void HideBackupDescription();
  void ConnectSocialAccount();
  void LoadDataFromCloud();
  void ClickClose();
  void OnBackKey() override { ClickClose(); }

  void HandleEvent(const GameEvent& e) override;
  bool GetField(const std::string& name, std::string& out) const override;

  // The language entry that holds the player's Language for `entry`, or -1 when none does.
  static int32_t LanguageOfEntry(const std::string& entry);

 private:
  engine::Routine ConnectRoutine();
  void OnNickNameResult(const puff::NickNameChangeResult& reply);
  void OnAccountResult(const puff::AccountChangeResult& reply);
  // Shows the connect cover when the account is bound: signed in, and a platform id that is no
  // guest's.
  void RefreshConnectCover();
  // Fades `obj` evenly from visible to invisible over `seconds`; `then` runs when it is gone.
  static void FadeOut(engine::GameObject& obj, float seconds, std::function<void()> then = nullptr);

  // The nickname sent and not answered yet.
  std::string pendingNickname_;
  // The account id sent to the server and not answered yet.
  std::string pendingAccount_;
  // Where the account connection stands: a press while the sign-in is awaited asks for the sign-in
  // again (the first may have found no network), one while the server's answer is awaited waits.
  enum class Connecting { No, SignIn, Server };
  Connecting connecting_ = Connecting::No;
};

// Registers the template "Popups/Popup_Option".
void RegisterOptionPopup();
// Builds the window under `parent` (popup_option_build.cpp).
engine::GameObject& BuildOptionPopup(engine::GameObject& parent);

}  // namespace fw

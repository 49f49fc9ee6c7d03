#pragma once
// The general popups: a message with one button, a yes/no question, the waiting popup with its
// count-down, and the notice. Their templates are registered by RegisterGeneralPopups.
#include <cstdint>
#include <optional>
#include <string>

#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"

namespace fw {

class Popup_Confirm : public Popup_Base {
 public:
  engine::UILabel* label_text = nullptr;
  engine::UILabel* label_yes = nullptr;

  // Back answers as its one button.
  void OnBackKey() override { OnOK(); }
};

class Popup_YESNO : public Popup_Base {
 public:
  engine::UILabel* label_text = nullptr;
  uint64_t price = 0;
  bool isSellingItem = false;
  bool isGold = false;

  void Insert_callback(ResultCallback cb) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  // The answer callback of the question, kept apart from the base's result callback.
  ResultCallback answer_;
};

class Popup_Loading2D : public Popup_Base {
 public:
  double deltaTime = 0;
  bool TimeSet = false;
  FW_FIELDS_AND(Popup_Base, deltaTime, TimeSet)

  // Starts the count-down for a time above 0; nothing otherwise.
  void SetTime(double time);
  // Drops the callback, stops the count-down and slides out: nobody is told.
  void StopTime();
  void FixedUpdate() override;

  // The back key waits with the player: it neither closes the wait nor reaches what is below.
  bool HoldsBackKey() const override { return true; }
  void OnBackKey() override {}
};

// The notice: the game's news, the text of kNewsKey in the display language. There is no news when
// the table has no text for the key (no row, or empty cells) or only blanks; the tree then shows no
// notice.
class Popup_Update : public Popup_Base {
 public:
  static constexpr const char* kNewsKey = "NOTICE_NEWS";
  static std::optional<std::string> News();

  engine::UILabel* contents = nullptr;
  engine::GameObject* neverShowAgain = nullptr;
  engine::GameObject* confirm = nullptr;

  void OnOK() override;
  void OnNeverShowAgain();
  // Back answers as its OK (the notice shows again next time).
  void OnBackKey() override { OnOK(); }
};

// Registers "Popups/Popup_Confirm", "Popups/Popup_YESNO", "Popups/Popup_Loading2D" and
// "Popups/Popup_Update".
void RegisterGeneralPopups();

}  // namespace fw

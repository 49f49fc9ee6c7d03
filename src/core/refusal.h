#pragma once
// Telling the player why an action was refused: the error sound and a short message in the
// player's language that rises and fades out beside what was tapped, above the scene and every
// popup. One message shows at a time; a new refusal takes the place of the one still showing.
#include <string>
#include <string_view>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

// The localization keys of the refusal messages.
struct RefusalKey {
  static constexpr std::string_view NOT_ENOUGH_GOLD = "UI_REFUSE_GOLD";
  static constexpr std::string_view NOT_ENOUGH_LEAVES = "UI_REFUSE_LEAF";
  static constexpr std::string_view BASKET_FULL = "UI_REFUSE_BASKET_FULL";
  static constexpr std::string_view NUTRIENT_RUNNING = "UI_REFUSE_NUTRIENT_RUNNING";
  static constexpr std::string_view HIGHEST_LEVEL = "UI_REFUSE_MAX_LEVEL";
  static constexpr std::string_view NOT_FOR_SALE = "UI_REFUSE_NOT_FOR_SALE";
  static constexpr std::string_view NO_NETWORK = "UI_REFUSE_NO_NETWORK";
  static constexpr std::string_view FREE_LEAF_WAITING = "UI_REFUSE_FREE_LEAF_WAIT";
  static constexpr std::string_view VIDEO_LOADING = "UI_REFUSE_VIDEO_LOADING";
};

// The message itself: a cream plate with the text, on its own panel above all popups. It rises a
// little and fades out, then removes itself.
class Toast_Refusal : public engine::Behaviour {
 public:
  static constexpr float kSeconds = 2.0f;

  std::string key;
  float elapsed = 0;
  engine::UILabel* label_toast = nullptr;
  engine::UISprite* sprite_plate = nullptr;

  FW_FIELDS(key, elapsed)

  void Update() override;
  // Shows the text of `key` beside `near` (centred on the screen when there is none) and starts
  // the rise and fade from the beginning.
  void Show(std::string_view key, const engine::GameObject* near);

 private:
  void Apply();
  float baseY_ = 0;
};

// The error sound "se_btn_error" and the message of `key` beside `near`.
void Refuse(std::string_view key, const engine::GameObject* near = nullptr);
// The message alone, for refusals that have a sound of their own. Returns the message shown.
Toast_Refusal* ShowRefusalMessage(std::string_view key, const engine::GameObject* near = nullptr);

}  // namespace fw

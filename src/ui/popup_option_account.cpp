#include "ui/popup_option_account.h"

#include "core/language_switch.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "net/cloud_account.h"

namespace fw {

namespace {

constexpr engine::Vec2 kButton{116, 52};
// Beside the credits button at the foot of the page.
constexpr engine::Vec2 kButtonAt{174, -398};

// Shows the button while the account is signed in; it sits on the holder, which stays active,
// so it keeps looking while the button is hidden.
class SignOutVisibility : public engine::Behaviour {
 public:
  engine::GameObject* button = nullptr;
  void Start() override { Refresh(); }
  void Update() override { Refresh(); }

 private:
  void Refresh() {
    const bool shown = CloudAccount::Get().IsSignedIn();
    if (button && button->activeSelf() != shown) button->SetActive(shown);
  }
};

}  // namespace

void BuildSignOutButton(engine::GameObject& page) {
  engine::GameObject& holder = ui::Child(page, "obj_signOut", {0, 0});
  auto& button = ui::Button(holder, "SignOutAccount", "btn_small_gray", kButton, kButtonAt, [] {
    engine::Audio::Get().PlayFX("se_base_btn");
    CloudAccount::Get().SignOut();
  }, 3);
  auto& label = ui::OutlinedLabel(button.gameObject(), "label", "", 20, {kButton.x - 16, kButton.y - 14}, {0, 3}, 4);
  Localize(label, "UI_SIGN_OUT");
  label.fontStyle = engine::UILabel::FontStyle::Bold;
  auto& visibility = holder.AddComponent<SignOutVisibility>();
  visibility.button = &button.gameObject();
  button.gameObject().SetActive(CloudAccount::Get().IsSignedIn());
}

}  // namespace fw

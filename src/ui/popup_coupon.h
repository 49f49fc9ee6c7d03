#pragma once
// The coupon window: the player types a 12-character code and confirms; the server says whether it
// was accepted (what it grants arrives as gift boxes in the mailbox). A code of another length is
// not sent. Either outcome shows a message that fades out over a second.
#include <string>

#include "core/popup_base.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"

namespace fw {

class Popup_Coupon : public Popup_Base {
 public:
  static constexpr size_t kCodeLength = 12;

  // The text field the player types the code into.
  engine::UIInput* label_coupon = nullptr;
  // The message label that fades out.
  engine::UILabel* obj_alert = nullptr;

  void Start() override;
  // The confirm button (and Return in the field).
  void CheckCoupon();
  void HandleEvent(const GameEvent& e) override;

 private:
  void ShowAlert(const std::string& key);
};

engine::GameObject& BuildCouponPopup(engine::GameObject& parent);

}  // namespace fw

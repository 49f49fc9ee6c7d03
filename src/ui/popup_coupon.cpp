/*
 * Sends a typed coupon code to the server and shows the outcome as a message that fades away. The
 * confirm button and the field's submit both end in CheckCoupon, which either rejects the code at
 * once or sends it. The answer comes back later through HandleEvent, and both paths meet in
 * ShowAlert. BuildCouponPopup creates the object tree and hands the popup its field and message
 * label.
 */
#include "ui/popup_coupon.h"

#include "base/log.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/tween.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_text_layout.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {
constexpr float kAlertSeconds = 1.f;
}  // namespace

void Popup_Coupon::Start() {
  // The template leaves the label active, so it is switched off here until ShowAlert first needs
  // it.
  if (obj_alert) obj_alert->gameObject().SetActive(false);
}

void Popup_Coupon::CheckCoupon() {
  const std::string code = label_coupon ? label_coupon->value : std::string();
  // A missing field counts as an empty code of length 0 and gets the same message as a code the
  // server refuses. The length comes from UIUtf8Length and not from size(), which would count
  // bytes.
  if (engine::UIUtf8Length(code) != kCodeLength) {
    ShowAlert("S00181");
    return;
  }
  puff::Packet packet;
  packet.set_type(puff::Packet::Coupon);
  puff::Coupon request;
  request.set_playerid(GameManager::Get().tplayer.id);
  request.set_couponno(code);
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    // A code that is no valid text cannot be sent; it is not a coupon either.
    engine::Log::Error("Coupon : " + s.error());
    ShowAlert("S00181");
    return;
  }
  HttpConnection::Get().SendPacket(packet);
}

void Popup_Coupon::HandleEvent(const GameEvent& e) {
  const puff::Packet* packet = PacketOf(e);
  if (!packet || packet->type() != puff::Packet::CouponResult) return;
  auto reply = PacketUtility::GetExtensible<puff::CouponResult>(*packet);
  if (!reply) return;
  ShowAlert(reply->status() == puff::SUCCESS ? "S00182" : "S00181");
}

void Popup_Coupon::ShowAlert(const std::string& key) {
  if (!obj_alert) return;
  GameObject& alert = obj_alert->gameObject();
  alert.SetActive(true);
  obj_alert->text = Localization::Get().Text(key);
  auto& tweens = alert.world().tweens();
  // A second alert may come while the first still fades. The old tween has to go before alpha
  // returns to 1, or it would keep pulling the new message down. If the first began 0.5 s ago, the
  // message starts again at 1 and gets its full second.
  tweens.KillAll(alert);
  engine::UISetAlpha(alert, 1.f);
  // The fade can outlast the popup, so the callback holds a Ref and tests it at each step. After
  // the last step the label stays active at alpha 0.
  engine::Ref<GameObject> obj = alert.ref();
  tweens.Float(alert, 1.f, 0.f, kAlertSeconds, [obj](float a) {
    if (obj) engine::UISetAlpha(*obj, a);
  });
}

// --- template ---

namespace {

struct CouponLayout {
  static constexpr Vec2 kFrame{480, 420};
  static constexpr Vec2 kRibbon{300, 84};
  static constexpr Vec2 kRibbonAt{0, 200};
  // With the 480 x 420 frame centred on 0, its top right corner is at (240, 210), so the close
  // button's centre sits 30 in and 20 down from it.
  static constexpr Vec2 kCloseAt{210, 190};
  static constexpr Vec2 kField{380, 72};
  static constexpr Vec2 kFieldAt{0, 60};
  static constexpr Vec2 kAlertAt{0, -30};
  static constexpr Vec2 kOkAt{0, -120};
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
};

}  // namespace

GameObject& BuildCouponPopup(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Coupon");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  auto& popup = root.AddComponent<Popup_Coupon>();

  auto& frame = ui::Sprite(root, "frame", "panel_popup", CouponLayout::kFrame, {0, 0}, 0);
  frame.type = engine::UISprite::Type::Sliced;
  frame.border = {48, 48, 48, 48};
  ui::Sprite(root, "ribbon", "panel_title", CouponLayout::kRibbon, CouponLayout::kRibbonAt, 8);
  ui::OutlinedLabel(root, "label_title", Localization::Get().Text("UI_COUPON"), 32, {220, 44},
                    {CouponLayout::kRibbonAt.x, CouponLayout::kRibbonAt.y + 6}, 9)
      .fontStyle = engine::UILabel::FontStyle::Bold;
  ui::Button(root, "OnCancel", "btn_close", {64, 64}, CouponLayout::kCloseAt, [&popup] { popup.OnCancel(); }, 9);

  // The field: its picture, a touch area that selects it, and the label that shows what is typed.
  auto& field = ui::Sprite(root, "label_coupon", "input_field", CouponLayout::kField, CouponLayout::kFieldAt, 2);
  field.type = engine::UISprite::Type::Sliced;
  field.border = {20, 20, 20, 20};
  GameObject& fieldObj = field.gameObject();
  fieldObj.AddComponent<engine::UIBoxCollider>().size = CouponLayout::kField;
  auto& text = ui::Label(fieldObj, "label_text", "", 28, {350, 50}, {0, 0}, CouponLayout::kInk, 3);
  auto& input = fieldObj.AddComponent<engine::UIInput>();
  input.label = text.ref<engine::UILabel>();
  input.defaultText = Localization::Get().Text("UI_COUPON_HINT");
  input.onSubmit.push_back([&popup] { popup.CheckCoupon(); });
  // The popup keeps plain pointers into its own object tree; its methods test them for null before
  // use.
  popup.label_coupon = &input;

  popup.obj_alert = &ui::Label(root, "obj_alert", "", 22, {420, 60}, CouponLayout::kAlertAt, {0.72f, 0.2f, 0.18f, 1}, 4);

  auto& ok = ui::Button(root, "CheckCoupon", "btn_green", {220, 80}, CouponLayout::kOkAt, [&popup] { popup.CheckCoupon(); }, 5);
  ui::Label(ok.gameObject(), "label_ok", Localization::Get().Text("UI_OK"), 28, {180, 44}, {0, 3}, {1, 1, 1, 1}, 6)
      .fontStyle = engine::UILabel::FontStyle::Bold;
  return root;
}

}  // namespace fw

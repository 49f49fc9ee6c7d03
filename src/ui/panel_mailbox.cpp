/*
 * Asks the server for the gift-box list and turns the first readable reply into a badge. Awake
 * registers the panel for events before Start sends the request, and the answer comes back through
 * HandleEvent. AlreadyLoad separates the first list from later ones.
 */
#include "ui/panel_mailbox.h"

#include "base/log.h"
#include "core/game_manager.h"
#include "core/ui_build.h"
#include "engine/tween.h"
#include "engine/ui/ui_button.h"
#include "engine/world.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/player_state.h"

namespace fw {

void Panel_MailBox::Awake() {
  // The base registers with the publisher and starts a popup's slide-in, which a badge does not do.
  const engine::Vec3 at = gameObject().localPosition;
  // The position is saved before this call and put back after the tween is killed, because the
  // base's slide-in may already have moved the object.
  Popup_Base::Awake();
  gameObject().world().tweens().KillAll(gameObject());
  gameObject().localPosition = at;
  DisableAlert();
}

void Panel_MailBox::Start() { RequestMailboxInfo(); }

void Panel_MailBox::RequestMailboxInfo() {
  puff::Packet packet;
  packet.set_type(puff::Packet::LoadGiftBox);
  puff::LoadGiftBox request;
  request.set_playerid(GameManager::Get().tplayer.id);
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    engine::Log::Error("LoadGiftBox : " + s.error());
    return;
  }
  HttpConnection::Get().SendPacket(packet);
}

void Panel_MailBox::HandleEvent(const GameEvent& e) {
  const puff::Packet* packet = PacketOf(e);
  if (!packet || packet->type() != puff::Packet::LoadGiftBoxResult) return;
  auto reply = PacketUtility::GetExtensible<puff::LoadGiftBoxResult>(*packet);
  // An unreadable reply leaves AlreadyLoad unset, so the next readable list still counts as the
  // first. An empty list does set it, and a later list with boxes then shows no badge.
  if (!reply) return;
  const bool show = reply->giftboxes_size() > 0 && !AlreadyLoad;
  if (obj_newMsg) obj_newMsg->SetActive(show);
  AlreadyLoad = true;
}

void Panel_MailBox::DisableAlert() {
  if (obj_newMsg) obj_newMsg->SetActive(false);
}

engine::GameObject& BuildPanelMailBox(engine::GameObject& parent) {
  engine::GameObject& root = parent.AddChild("Panel_MailBox");
  auto& panel = root.AddComponent<Panel_MailBox>();
  panel.obj_newMsg = &ui::Sprite(root, "obj_newMsg", "badge_new", {36, 36}, {26, 26}, 4).gameObject();
  panel.obj_newMsg->SetActive(false);
  // Held by a button (the tree's mailbox button), the badge goes as soon as the button is tapped.
  if (auto* button = parent.GetComponent<engine::UIButton>()) {
    // The click handler belongs to the button, which can outlive the panel, so it holds a Ref and
    // tests it instead of keeping a plain pointer.
    engine::Ref<Panel_MailBox> self = panel.ref<Panel_MailBox>();
    button->onClick.push_back([self] {
      if (self) self->DisableAlert();
    });
  }
  return root;
}

}  // namespace fw

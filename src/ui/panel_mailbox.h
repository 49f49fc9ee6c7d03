#pragma once
// The badge on the tree's mailbox button: it shows that gift boxes are waiting. The panel asks
// for the list once when it starts; the badge shows when the first list that reaches it holds a
// box and hides for every later one, so opening the mailbox (whose own list reaches the panel too)
// takes it away.
#include <string>

#include "core/popup_base.h"
#include "engine/field_reflection.h"

namespace fw {

class Panel_MailBox : public Popup_Base {
 public:
  static constexpr const char* kTemplate = "Panels/Panel_MailBox";

  engine::GameObject* obj_newMsg = nullptr;
  // A gift-box list has been received.
  bool AlreadyLoad = false;

  FW_FIELDS_AND(Popup_Base, AlreadyLoad)

  // Registers with the publisher and hides the badge; the panel stays where the scene put it.
  void Awake() override;
  void Start() override;
  void RequestMailboxInfo();
  void HandleEvent(const GameEvent& e) override;
  void DisableAlert();
};

// The badge panel's template: an object holding the panel and its hidden badge "obj_newMsg". Under a
// button, a click of the button hides the badge at once.
engine::GameObject& BuildPanelMailBox(engine::GameObject& parent);

}  // namespace fw

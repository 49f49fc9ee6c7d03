#pragma once
// The mailbox: the gift boxes the server keeps for the player, one row each, claimed one by one.
// The server confirms each claim; the game then credits the reward (leaves directly, gold through
// the player's gold operation), marks the row as claimed and lets a "+N" marker rise from it.
//
// A claim locks the screen until its result arrives. When the transport reports instead that the
// claim's request ended without a reply (no connection, a time-out), the lock is released and the
// row stays claimable: the server pays a box once, so asking again cannot pay twice.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/popup_base.h"
#include "engine/routine.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "puff.pb.h"

namespace fw {

namespace engine {
class CUIListView;
}

class Popup_Mailbox;
using GiftBoxPtr = std::shared_ptr<const puff::TGiftBox>;

// One row of the mailbox.
class Cell_OneMailbox : public engine::Behaviour {
 public:
  GiftBoxPtr baseInfo;
  engine::Ref<Popup_Mailbox> parent;
  engine::UISprite* sprite_icon = nullptr;
  engine::UILabel* label_subject = nullptr;
  engine::UILabel* label_content = nullptr;
  engine::UILabel* label_timer = nullptr;
  // The claimed mark; while it shows, the row cannot be claimed.
  engine::GameObject* obj_disable = nullptr;

  // The row's claim button: plays the button sound, locks the screen and asks the server.
  void RequestReward();
  bool claimed() const;
};

class Popup_Mailbox : public Popup_Base {
 public:
  engine::CUIListView* listView = nullptr;
  // The boxes of the last list the server sent, in its order.
  std::vector<GiftBoxPtr> mailbox_list;
  // The boxes claimed while the popup is open (these very objects: a new list starts unmarked).
  std::vector<GiftBoxPtr> GotReward;
  // The reward markers' templates (kept hidden) and the text shown for an empty list.
  engine::GameObject* obj_gold = nullptr;
  engine::GameObject* obj_topaz = nullptr;
  engine::GameObject* obj_empty = nullptr;

  void Start() override;
  void RequestMailboxInfo();
  void HandleEvent(const GameEvent& e) override;
  // Closing writes the save files, then closes as every popup does.
  void OnCancel() override;
  // Fills row view `view` with box `index` of the list.
  void OnUpdateItem(int index, engine::GameObject& view);
  // The reward marker: "+amount" under `target` (the popup when there is none), rising to height
  // 80 and fading out over 2 s, then removed.
  void MakeRewards(int rewardType, int32_t amount, engine::GameObject* target);
  engine::Routine MakeReward(int rewardType, int32_t amount, engine::Ref<engine::GameObject> target);

  bool IsClaimed(const GiftBoxPtr& box) const;

 private:
  void OnGiftBoxList(const puff::LoadGiftBoxResult& reply);
  void OnClaimResult(const puff::GiftBoxRewardResult& reply);
};

// Registers the templates "Popups/Popup_Mailbox", "Popups/Popup_Coupon" and the tree's mailbox
// badge "Panels/Panel_MailBox".
void RegisterMailboxPopups();

}  // namespace fw

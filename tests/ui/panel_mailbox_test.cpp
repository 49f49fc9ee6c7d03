/*
 * Checks when the mailbox badge is shown and when the panel stops listening. Tests send events
 * through the game manager, which passes them to its listeners, the panel among them. The first
 * gift-box list decides whether the badge appears, and a later list hides it, so the order of
 * lists matters as much as their sizes.
 */
#include "ui/panel_mailbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/http_connection.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

class PanelMailBoxTest : public testing::GameFixture {
 protected:
  Panel_MailBox& MakePanel() {
    engine::GameObject& root = world->CreateObject("root");
    engine::GameObject& obj = BuildPanelMailBox(root);
    world->FlushAwake();
    return *obj.GetComponent<Panel_MailBox>();
  }
  // Publishes a gift-box list of `count` boxes as the transport does.
  void PublishList(int count) {
    // Calling mutable_loadgiftboxresult() on its own marks the result as present, so a count of 0
    // publishes an empty list and not a packet without one. Ids start at 1 in each call, so two
    // lists share ids.
    auto packet = std::make_shared<puff::Packet>();
    packet->set_type(puff::Packet::LoadGiftBoxResult);
    packet->mutable_loadgiftboxresult();
    for (int i = 0; i < count; ++i) packet->mutable_loadgiftboxresult()->add_giftboxes()->set_id(i + 1);
    // std::any gives its value back only for the exact type stored, hence the explicit shared_ptr
    // to a const Packet.
    gm().DispatchEvent(GameEvent(GameEventType::SOCKET_GOT_PACKET,
                                 std::any(std::shared_ptr<const puff::Packet>(packet)), std::any()));
  }
};

TEST_F(PanelMailBoxTest, BadgeShowsOnlyForAFirstListWithBoxes) {
  struct Case {
    std::vector<int> lists;  // the sizes of the lists in the order they arrive
    bool shown;              // the badge after the last
  };
  // In {0, 3} the empty list already counts as the first, so the three boxes that follow show
  // nothing. In {1, 1} the first list shows the badge and the second hides it.
  const Case cases[] = {
      {{}, false},     {{0}, false},       {{2}, true},     {{1, 1}, false},
      {{0, 3}, false}, {{2, 0}, false},    {{3, 3, 3}, false},
  };
  for (const Case& c : cases) {
    Panel_MailBox& panel = MakePanel();
    ASSERT_NE(panel.obj_newMsg, nullptr);
    EXPECT_FALSE(panel.obj_newMsg->activeSelf()) << "hidden when made";
    for (int n : c.lists) PublishList(n);
    std::string seq;
    for (int n : c.lists) seq += std::to_string(n) + " ";
    EXPECT_EQ(panel.obj_newMsg->activeSelf(), c.shown) << "lists: " << seq;
    EXPECT_EQ(panel.AlreadyLoad, !c.lists.empty()) << "lists: " << seq;
    // The next case needs a panel that has seen no list. Destroying the parent takes this one
    // along, and the frame lets that finish before the next is made.
    panel.gameObject().parent()->Destroy();
    Frames(1);
  }
}

TEST_F(PanelMailBoxTest, OtherRepliesAndFailuresLeaveTheBadgeAlone) {
  Panel_MailBox& panel = MakePanel();
  PublishList(1);
  ASSERT_TRUE(panel.obj_newMsg->activeSelf());
  auto other = std::make_shared<puff::Packet>();
  other->set_type(puff::Packet::CouponResult);
  other->mutable_couponresult()->set_status(puff::SUCCESS);
  gm().DispatchEvent(
      GameEvent(GameEventType::SOCKET_GOT_PACKET, std::any(std::shared_ptr<const puff::Packet>(other)), std::any()));
  // The failed request is the gift-box load itself, so even a failure of the panel's own kind of
  // request must not hide the badge.
  gm().DispatchEvent(GameEvent(GameEventType::REQUEST_FAILED,
                               std::any(RequestFailure{puff::Packet::LoadGiftBox, FailureReason::TimedOut, "x"}),
                               std::any()));
  EXPECT_TRUE(panel.obj_newMsg->activeSelf());
  panel.DisableAlert();
  EXPECT_FALSE(panel.obj_newMsg->activeSelf());
}

TEST_F(PanelMailBoxTest, TheBadgeListensUntilItIsDestroyed) {
  Panel_MailBox& panel = MakePanel();
  // Held by reference, so the second search sees the list as it stands after the panel is
  // destroyed.
  const auto& listeners = gm().mListeners();
  EXPECT_NE(std::find(listeners.begin(), listeners.end(), &panel), listeners.end());
  panel.gameObject().Destroy();
  Frames(1);
  // Only the panel's address is compared here; the object is not read any more.
  EXPECT_EQ(std::find(listeners.begin(), listeners.end(), static_cast<EventListener*>(&panel)), listeners.end());
  // A list after the panel has gone reaches nobody (and nothing dangling).
  PublishList(1);
}

}  // namespace
}  // namespace fw

/*
 * Shows the server's gift boxes in a scrolling list and turns a confirmed claim into a credit for
 * the player. Start connects the list view to mailbox_list and asks for the boxes; the reply fills
 * the vector, and the view then pulls its rows through OnUpdateItem. A claim goes out from the
 * row's cell, but the answer comes to the popup's HandleEvent, which leads to the mark, the marker
 * and the credit. mailbox_list and GotReward share the same box objects, and IsClaimed depends on
 * that. The builders at the end assemble the templates.
 */
#include "ui/popup_mailbox.h"

#include <algorithm>

#include "base/log.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/resources.h"
#include "engine/tween.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/world.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/player_state.h"
#include "tree/tree_objects.h"
#include "ui/mailbox_texts.h"
#include "ui/panel_mailbox.h"
#include "ui/popup_coupon.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;

namespace {

constexpr float kMarkerRise = 80.f;
constexpr float kMarkerSeconds = 2.f;
constexpr float kMarkerIconScale = 0.5f;
constexpr int kMarkerDepth = 20;

}  // namespace

// --- Cell_OneMailbox ---

bool Cell_OneMailbox::claimed() const { return obj_disable && obj_disable->activeSelf(); }

void Cell_OneMailbox::RequestReward() {
  if (claimed() || !baseInfo) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  // Every way out after this must unlock: the failed append below does it itself, while a sent
  // claim relies on OnClaimResult or on the failure branch of Popup_Mailbox::HandleEvent.
  GameManager::Get().LockScreen();
  puff::Packet packet;
  packet.set_type(puff::Packet::GiftBoxReward);
  puff::GiftBoxReward request;
  request.set_id(baseInfo->id());
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    Log::Error("GiftBoxReward : " + s.error());
    GameManager::Get().UnlockScreen();
    return;
  }
  HttpConnection::Get().SendPacket(packet);
}

// --- Popup_Mailbox ---

void Popup_Mailbox::Start() {
  // Hidden until a reply proves the list empty, so the text does not show while the boxes are
  // still on their way.
  if (obj_empty) obj_empty->SetActive(false);
  if (listView) {
    // The handlers are set before Init, so a count or a row asked for during it is already
    // answered; the count is 0 at that point.
    listView->OnGetItemCount = [this] { return static_cast<int>(mailbox_list.size()); };
    listView->OnUpdateItem = [this](int index, GameObject& view) { OnUpdateItem(index, view); };
    listView->Init();
  }
  RequestMailboxInfo();
}

void Popup_Mailbox::RequestMailboxInfo() {
  puff::Packet packet;
  packet.set_type(puff::Packet::LoadGiftBox);
  puff::LoadGiftBox request;
  request.set_playerid(GameManager::Get().tplayer.id);
  if (auto s = PacketUtility::AppendValue(packet, request); !s) {
    Log::Error("LoadGiftBox : " + s.error());
    return;
  }
  HttpConnection::Get().SendPacket(packet);
}

void Popup_Mailbox::HandleEvent(const GameEvent& e) {
  if (const RequestFailure* failure = FailureOf(e)) {
    // A claim that ended without a reply: nothing was credited, and the row stays claimable.
    if (failure->type == puff::Packet::GiftBoxReward) {
      Log::Warning("GiftBoxReward ended without a reply (" + std::string(FailureReasonName(failure->reason)) +
                   "); the screen is unlocked");
      GameManager::Get().UnlockScreen();
    }
    return;
  }
  const puff::Packet* packet = PacketOf(e);
  if (!packet) return;
  if (packet->type() == puff::Packet::LoadGiftBoxResult) {
    if (auto reply = PacketUtility::GetExtensible<puff::LoadGiftBoxResult>(*packet)) OnGiftBoxList(*reply);
  } else if (packet->type() == puff::Packet::GiftBoxRewardResult) {
    if (auto reply = PacketUtility::GetExtensible<puff::GiftBoxRewardResult>(*packet)) OnClaimResult(*reply);
  }
}

void Popup_Mailbox::OnGiftBoxList(const puff::LoadGiftBoxResult& reply) {
  mailbox_list.clear();
  // Each box is copied into an object of its own, so rows and GotReward can keep it after the
  // reply is gone. As the pointers are new, IsClaimed answers false for the whole new list.
  for (const puff::TGiftBox& box : reply.giftboxes()) mailbox_list.push_back(std::make_shared<puff::TGiftBox>(box));
  GameManager::Get().UnlockScreen();
  if (listView) {
    listView->Reset();
    listView->SetFocus(0);
  }
  if (obj_empty) obj_empty->SetActive(mailbox_list.empty());
}

void Popup_Mailbox::OnClaimResult(const puff::GiftBoxRewardResult& reply) {
  const int64_t id = reply.id();
  // A repeated result must not credit twice. Of two results with id 7, the first puts the box into
  // GotReward and pays; the second finds id 7 there and just unlocks. The test goes by id, unlike
  // IsClaimed, so it also holds after the list was loaded again.
  const bool already = std::any_of(GotReward.begin(), GotReward.end(), [id](const GiftBoxPtr& b) { return b->id() == id; });
  if (reply.status() == puff::SUCCESS && !already) {
    auto it = std::find_if(mailbox_list.begin(), mailbox_list.end(), [id](const GiftBoxPtr& b) { return b->id() == id; });
    if (it != mailbox_list.end()) {
      const GiftBoxPtr box = *it;
      GotReward.push_back(box);
      if (listView)
        for (const engine::CListViewItem& item : listView->GetList()) {
          GameObject* view = item.m_GameObject.get();
          auto* cell = view ? view->GetComponent<Cell_OneMailbox>() : nullptr;
          // A view shows whichever box was last put into it, so the row is found by box id and not
          // by position. A box without a view gets no marker, yet it is still credited, because
          // that code stands outside the loop.
          if (!cell || !cell->baseInfo || cell->baseInfo->id() != id) continue;
          if (cell->obj_disable) cell->obj_disable->SetActive(true);
          MakeRewards(box->rewardtype(), box->rewardamount(),
                      cell->label_content ? &cell->label_content->gameObject() : nullptr);
        }
      PlayerState& player = GameManager::Get().tplayer;
      // Leaves and gold are added here; another reward type still gets its mark and marker but
      // changes no balance in this method.
      if (box->rewardtype() == puff::LEAF)
        player.AddLeaf(box->rewardamount());
      else if (box->rewardtype() == puff::GOLD)
        player.AddGold(box->rewardamount());
    }
  }
  GameManager::Get().UnlockScreen();
}

bool Popup_Mailbox::IsClaimed(const GiftBoxPtr& box) const {
  return std::find(GotReward.begin(), GotReward.end(), box) != GotReward.end();
}

void Popup_Mailbox::OnUpdateItem(int index, GameObject& view) {
  auto* cell = view.GetComponent<Cell_OneMailbox>();
  if (!cell || index < 0 || index >= static_cast<int>(mailbox_list.size())) return;
  const GiftBoxPtr& box = mailbox_list[static_cast<size_t>(index)];
  const MailboxRowTexts texts = MailboxRow(*box, engine::World::Get().clock().UtcNowTicks());
  if (cell->sprite_icon) cell->sprite_icon->spriteName = texts.icon;
  if (cell->label_subject) cell->label_subject->text = texts.subject;
  if (cell->label_content) cell->label_content->text = texts.content;
  if (cell->label_timer) cell->label_timer->text = texts.timer;
  // Set in both directions, since a reused view may still carry the mark of the box it showed
  // before.
  if (cell->obj_disable) cell->obj_disable->SetActive(IsClaimed(box));
  cell->baseInfo = box;
  cell->parent = ref<Popup_Mailbox>();
  view.SetActive(true);
}

void Popup_Mailbox::OnCancel() {
  GameManager::Get().tplayer.SaveGameInfo();
  Popup_Base::OnCancel();
}

void Popup_Mailbox::MakeRewards(int rewardType, int32_t amount, GameObject* target) {
  // The coroutine takes a Ref instead of the pointer so that it can tell when the target is gone.
  // A null target becomes an empty Ref, and the marker then goes under the popup itself.
  StartCoroutine(MakeReward(rewardType, amount, target ? target->ref() : engine::Ref<GameObject>()));
}

engine::Routine Popup_Mailbox::MakeReward(int rewardType, int32_t amount, engine::Ref<GameObject> target) {
  GameObject& parentObj = target ? *target : gameObject();
  // The markers are made with the builder of their templates, obj_topaz for leaves, obj_gold else.
  const bool leaf = rewardType == puff::LEAF;
  GameObject& marker = tree::BuildRewardMarker(parentObj, leaf);
  marker.name = leaf ? "obj_topaz" : "obj_gold";
  marker.localPosition = {0, 0, 0};
  marker.localScale = {1, 1, 1};
  marker.SetActive(true);
  // Above the popup's own panels (its depth was raised when it opened, the marker's was not).
  if (auto* panel = marker.GetComponent<engine::UIPanel>())
    if (auto* own = gameObject().GetComponent<engine::UIPanel>()) panel->depth = own->depth + kMarkerDepth;
  if (auto* s = tree::InnerSprite(marker)) s->gameObject().localScale = {kMarkerIconScale, kMarkerIconScale, 1};
  if (auto* l = tree::InnerLabel(marker)) l->text = FormatText("+{0}", {std::to_string(amount)});
  engine::Ref<GameObject> obj = marker.ref();
  auto& tweens = marker.world().tweens();
  // The marker moves in its parent's coordinates, from y 0 to 80, so it follows the row when the
  // list scrolls. The move and the fade last the same 2 s, and the end of the move destroys the
  // marker; the fade tests its Ref because its last step may come after that.
  tweens.LocalMove(marker, {0, kMarkerRise, 0}, kMarkerSeconds).OnComplete([obj] {
    if (obj) obj->Destroy();
  });
  tweens.Float(marker, 1.f, 0.f, kMarkerSeconds, [obj](float a) {
    if (obj) engine::UISetAlpha(*obj, a);
  });
  // The tweens run on in the world without this routine. This one co_await is what makes the
  // function a coroutine, as its return type needs.
  co_await engine::NextFrame{};
}

// --- template ---

namespace {

// Layout of the mailbox, in layout units from the centre of the design area (540 x 960).
struct MailLayout {
  static constexpr Vec2 kFrame{480, 780};
  static constexpr Vec2 kRibbon{300, 84};
  static constexpr Vec2 kRibbonAt{0, 380};
  static constexpr Vec2 kCloseAt{210, 370};
  static constexpr Vec2 kListAt{0, -20};
  static constexpr Vec2 kList{430, 640};
  static constexpr Vec2 kRow{420, 104};
  static constexpr Vec2 kRowPadding{0, 8};
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
  static constexpr engine::Color kSoftInk{0.55f, 0.45f, 0.38f, 1};
};

// `at` is the centre of the box, so left-aligned texts share an edge only when at.x - box.x / 2
// agrees: the subject gives -15 - 105 = -120 and the content -10 - 110 = -120. The timer starts at
// -90 to leave room for the clock icon, whose own left edge is -120. Changing a width means moving
// the centre as well.
engine::UILabel& RowLabel(GameObject& row, const std::string& name, int size, Vec2 box, Vec2 at, engine::Color color) {
  auto& label = ui::Label(row, name, "", size, box, at, color, 3);
  label.alignment = engine::UIAlignment::Left;
  return label;
}

// Builds the first row and, through m_pfItemBuild, the further ones. Each call binds the button's
// lambda and the child pointers to the cell it has just made, so a button claims for its own row.
GameObject& BuildMailRow(GameObject& parent) {
  GameObject& row = parent.AddChild("item");
  auto& cell = row.AddComponent<Cell_OneMailbox>();
  auto& touch = row.AddComponent<engine::UIBoxCollider>();
  touch.size = MailLayout::kRow;
  // The row, the claim button and the claimed mark each get this component, so a drag that starts
  // on any of them can still scroll the list.
  row.AddComponent<engine::UIDragScrollView>();
  auto& back = ui::Sprite(row, "back", "panel_row", MailLayout::kRow, {0, 0}, 1);
  back.type = engine::UISprite::Type::Sliced;
  back.border = {24, 24, 24, 24};
  cell.sprite_icon = &ui::Sprite(row, "sprite_icon", "icon_puff", {72, 72}, {-162, 0}, 2);
  cell.label_subject = &RowLabel(row, "label_subject", 22, {210, 30}, {-15, 28}, MailLayout::kInk);
  cell.label_subject->fontStyle = engine::UILabel::FontStyle::Bold;
  cell.label_content = &RowLabel(row, "label_content", 22, {220, 30}, {-10, -2}, MailLayout::kInk);
  ui::Sprite(row, "icon_clock", "icon_clock", {22, 22}, {-109, -32}, 3);
  cell.label_timer = &RowLabel(row, "label_timer", 18, {190, 26}, {5, -32}, MailLayout::kSoftInk);
  auto& claim = ui::Button(row, "RequestReward", "btn_small_green", {112, 60}, {148, 0}, [&cell] { cell.RequestReward(); }, 4);
  claim.gameObject().AddComponent<engine::UIDragScrollView>();
  ui::Label(claim.gameObject(), "label_claim", Localization::Get().Text("UI_CLAIM"), 22, {96, 36}, {0, 2},
            {1, 1, 1, 1}, 5)
      .fontStyle = engine::UILabel::FontStyle::Bold;
  // The claimed mark covers the claim button, so a claimed row takes no second claim.
  GameObject& mark = row.AddChild("obj_disable");
  auto& cover = ui::Sprite(mark, "cover", "panel_row", MailLayout::kRow, {0, 0}, 6);
  cover.type = engine::UISprite::Type::Sliced;
  cover.border = {24, 24, 24, 24};
  cover.color = {0.45f, 0.38f, 0.34f, 0.45f};
  ui::Sprite(mark, "stamp", "mail_claimed", {96, 96}, {148, 0}, 7);
  auto& markTouch = mark.AddComponent<engine::UIBoxCollider>();
  // The mark's touch area spans x 83 to 213 and the full row height, the button 92 to 204. With
  // depths 6 and 7 above the button's 4 and 5, the mark lies over it on all sides.
  markTouch.size = {130, MailLayout::kRow.y};
  markTouch.center = {148, 0};
  mark.AddComponent<engine::UIDragScrollView>();
  cell.obj_disable = &mark;
  mark.SetActive(false);
  return row;
}

GameObject& BuildMailbox(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Mailbox");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  auto& popup = root.AddComponent<Popup_Mailbox>();

  auto& frame = ui::Sprite(root, "frame", "panel_popup", MailLayout::kFrame, {0, 0}, 0);
  frame.type = engine::UISprite::Type::Sliced;
  frame.border = {48, 48, 48, 48};
  ui::Sprite(root, "ribbon", "panel_title", MailLayout::kRibbon, MailLayout::kRibbonAt, 8);
  ui::OutlinedLabel(root, "label_title", Localization::Get().Text("UI_MAILBOX"), 32, {220, 44},
                    {MailLayout::kRibbonAt.x, MailLayout::kRibbonAt.y + 6}, 9)
      .fontStyle = engine::UILabel::FontStyle::Bold;
  ui::Button(root, "OnCancel", "btn_close", {64, 64}, MailLayout::kCloseAt, [&popup] { popup.OnCancel(); }, 9);

  // The list: a clipping panel with a vertical scroll view; the rows are its children.
  GameObject& list = ui::Child(root, "listView", MailLayout::kListAt);
  auto& panel = list.AddComponent<engine::UIPanel>();
  panel.depth = 1;
  panel.clipping = true;
  panel.baseClipRegion = {0, 0, MailLayout::kList.x, MailLayout::kList.y};
  auto& scroll = list.AddComponent<engine::UIScrollView>();
  scroll.movement = engine::UIScrollView::Movement::Vertical;
  auto& view = list.AddComponent<engine::CUIListView>();
  GameObject& item = BuildMailRow(list);
  view.m_scItemList = list.ref();
  view.m_pfItem = item.ref();
  view.m_pfItemBuild = [](GameObject& p) -> GameObject& { return BuildMailRow(p); };
  view.m_ItemPadding = MailLayout::kRowPadding;
  popup.listView = &view;

  GameObject& empty = ui::Child(root, "obj_empty", {0, 40});
  ui::Sprite(empty, "picture", "mail_empty", {160, 160}, {0, 40}, 3);
  ui::Label(empty, "label_empty", Localization::Get().Text("UI_MAILBOX_EMPTY"), 24, {360, 60}, {0, -70},
            MailLayout::kSoftInk, 3);
  popup.obj_empty = &empty;

  // The reward markers' templates; the popup makes each marker with the same builder.
  GameObject& markers = ui::Child(root, "templates", {0, 0});
  popup.obj_gold = &tree::BuildRewardMarker(markers, false);
  GameObject& topaz = tree::BuildRewardMarker(markers, true);
  topaz.name = "obj_topaz";
  popup.obj_topaz = &topaz;
  // Switching off the parent hides both templates at once. The markers from MakeReward hang under
  // a row or the popup, so this does not hide them.
  markers.SetActive(false);
  return root;
}

}  // namespace

// Hands over builders, not finished objects, so a popup's texts are looked up in the language in
// force when it is built.
void RegisterMailboxPopups() {
  engine::Resources::Get().RegisterTemplate("Popups/Popup_Mailbox", BuildMailbox);
  engine::Resources::Get().RegisterTemplate("Popups/Popup_Coupon", BuildCouponPopup);
  engine::Resources::Get().RegisterTemplate(Panel_MailBox::kTemplate, BuildPanelMailBox);
}

}  // namespace fw

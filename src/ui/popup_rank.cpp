/*
 * Shows the rankings of Puffs made and of adventure distance, either whole or the player's own,
 * and builds the window for them. Two values, the menu and the order, pick which of four stored
 * lists is on show; a tab click changes one of them, asks the server for a list that is still
 * empty and redraws. Rows arrive only as server answers in HandleEvent, and the scroll list pulls
 * them through two callbacks. Filling the last loaded row of a whole ranking asks for its next
 * page. The builder has to store the tabs and the list view before Start runs.
 */
#include "ui/popup_rank.h"

#include "base/log.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/resources.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_bar.h"
#include "engine/ui/ui_scroll_view.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/player_state.h"
#include "ui/cell_one_rank.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec2;
using engine::Vec3;

namespace {

// Read afresh on each call, so requests and row comparisons use the id the game manager holds at
// that moment.
int64_t MyServerId() { return GameManager::Get().tplayer.id; }

// Gives a tab's resting place and its pushed-out place, in the order PlaceTab indexes them. It
// must run before a tab is moved: measured from a selected tab, the shift would be added twice.
std::vector<Vec3> TabPlaces(const GameObject* tab, Vec3 shift) {
  const Vec3 at = tab ? tab->localPosition : Vec3{};
  return {at, at + shift};
}

void PlaceTab(GameObject* tab, const std::vector<Vec3>& places, bool selected) {
  // The size test also covers a call made before Start has measured the places.
  if (!tab || places.size() != 2) return;
  // Sets one of two fixed places instead of adding a shift, so selecting the same tab again does
  // not move it further.
  tab->localPosition = places[selected ? 1 : 0];
  if (auto* b = tab->GetComponent<engine::UIButton>())
    b->SetDefaultColor(selected ? engine::Color{1, 1, 1, 1} : engine::Color{0.8f, 0.78f, 0.76f, 1});
}

}  // namespace

// Measures the tabs, selects the whole ranking of Puffs made, connects the list and asks for the
// first page. The answer comes later through HandleEvent, so the window first draws with whatever
// the list holds, normally nothing.
void Popup_Rank::Start() {
  pPuffMade = TabPlaces(left_order[0], {0, 10, 0});
  pAdventure = TabPlaces(left_order[1], {0, 10, 0});
  pTotal = TabPlaces(left_menu[0], {10, 0, 0});
  pMy = TabPlaces(left_menu[1], {12, 0, 0});
  current_menu = MENU::TOTAL_RANK;
  current_order = ORDER::MADE_AMOUNT;
  if (listView) {
    // The callbacks keep a Ref instead of a bare this and test it on each call. If the popup is
    // gone, the count is 0 and a row is left as it is.
    const engine::Ref<Popup_Rank> self = ref<Popup_Rank>();
    listView->OnGetItemCount = [self] {
      const Popup_Rank* p = self.get();
      return p ? p->OnGetItemCount() : 0;
    };
    listView->OnUpdateItem = [self](int index, GameObject& view) {
      if (Popup_Rank* p = self.get()) p->OnUpdateItem(index, view);
    };
    // Both callbacks are set before Init, so the list can ask for its count and rows from the
    // start.
    listView->Init();
  }
  RequestMadeRank(false);
  Refresh_Menu();
}

// Handles all four tabs by name; the names must match the table in BuildRank. An order tab leaves
// the menu alone and a menu tab leaves the order alone. With the distance order shown, a click on
// My keeps WAVE_LEVEL and switches to the player's own distance list.
void Popup_Rank::Click_Left_Menu(const std::string& menu) {
  engine::Audio::Get().PlayFX("se_base_btn");
  if (menu == "Tab1") current_order = ORDER::WAVE_LEVEL;
  if (menu == "Tab2") current_order = ORDER::MADE_AMOUNT;
  if (menu == "Total") current_menu = MENU::TOTAL_RANK;
  if (menu == "My") current_menu = MENU::MY_RANK;
  // Lists are fetched when first needed and then kept. The whole ranking of Puffs made has no case
  // here because Start has already asked for it.
  if (menu != "My" && current_menu == MENU::TOTAL_RANK && current_order == ORDER::WAVE_LEVEL && waveRanking.empty())
    RequestWaveLevelRank(false);
  if (current_menu == MENU::MY_RANK && current_order == ORDER::WAVE_LEVEL && myWaveRanking.empty())
    RequestWaveLevelRank(true);
  else if (current_menu == MENU::MY_RANK && current_order == ORDER::MADE_AMOUNT && myMadeRanking.empty())
    RequestMadeRank(true);
  // Runs without waiting for an answer: the tabs move at once, and a list not loaded yet shows no
  // rows until HandleEvent fills it.
  Refresh_Menu();
}

// Builds and sends every ranking request of this window. The player's id goes in only for the
// player's own ranking.
void Popup_Rank::SendRanking(puff::RANKING_TYPE type, int32_t page, bool withPlayer) {
  puff::Packet packet;
  packet.set_type(puff::Packet::Ranking);
  puff::Ranking ranking;
  ranking.set_type(type);
  ranking.set_page(page);
  if (withPlayer) ranking.set_playerid(MyServerId());
  // A request that cannot be packed is logged and dropped, so no packet goes out without its
  // payload.
  if (auto put = PacketUtility::AppendValue(packet, ranking); !put) {
    Log::Error("Ranking request not built: " + put.error());
    return;
  }
  HttpConnection::Get().SendPacket(packet);
}

// The first page of the distance ranking, whole or the player's own. Later pages go through
// RequestNextPage.
void Popup_Rank::RequestWaveLevelRank(bool isMyrank) {
  SendRanking(isMyrank ? puff::ADVENTURE_LEVEL_ME : puff::ADVENTURE_LEVEL_TOT, 1, isMyrank);
}

void Popup_Rank::RequestMadeRank(bool isMyrank) {
  SendRanking(isMyrank ? puff::MADE_PUFF_ME : puff::MADE_PUFF_TOT, 1, isMyrank);
}

// Asks for the page number that OnUpdateItem has just put into the counter of the shown order. The
// player's own list is not paged, so the request is refused there.
void Popup_Rank::RequestNextPage() {
  if (current_menu == MENU::MY_RANK) return;
  if (current_order == ORDER::MADE_AMOUNT) SendRanking(puff::MADE_PUFF_TOT, CurrentPageNum_made, false);
  else SendRanking(puff::ADVENTURE_LEVEL_TOT, CurrentPageNum_wave, false);
}

// Takes in ranking answers and ignores every other event and packet.
void Popup_Rank::HandleEvent(const GameEvent& e) {
  if (e.type != GameEventType::SOCKET_GOT_PACKET) return;
  const puff::Packet* packet = PacketOf(e);
  if (!packet || packet->type() != puff::Packet::RankingResult) return;
  const auto result = PacketUtility::GetExtensible<puff::RankingResult>(*packet);
  if (!result) {
    Log::Warning("RankingResult without a readable payload");
    return;
  }
  // Adds a page to the end of a whole ranking. The total is taken over even when the page brings
  // no rows.
  auto appendWhole = [this, &result](std::vector<puff::TRanking>& list, int64_t& total) {
    total = result->totalcount();
    if (result->ranklist().empty()) return;
    const bool had = !list.empty();
    list.insert(list.end(), result->ranklist().begin(), result->ranklist().end());
    // A later page only refreshes the list view. The popup's own Refresh would set the focus back
    // to row 0 and throw the player out of the place scrolled to.
    if (had) {
      if (listView) listView->Refresh();
    } else {
      Refresh();
    }
  };
  // Takes the first answer that has rows and ignores later ones, so a repeated answer cannot
  // double the player's list.
  auto fillMine = [this, &result](std::vector<puff::TRanking>& list) {
    if (result->ranklist().empty() || !list.empty()) return;
    list.assign(result->ranklist().begin(), result->ranklist().end());
    Refresh();
  };
  // The answer's own type picks the list, not the tab on show. An answer that arrives after a tab
  // change still lands in the right list.
  switch (result->type()) {
    case puff::ADVENTURE_LEVEL_TOT: appendWhole(waveRanking, waveTotal); break;
    case puff::MADE_PUFF_TOT: appendWhole(madeRanking, madeTotal); break;
    case puff::ADVENTURE_LEVEL_ME: fillMine(myWaveRanking); break;
    case puff::MADE_PUFF_ME: fillMine(myMadeRanking); break;
    default: break;
  }
}

// The one place that maps menu and order to a list. Row count, row contents and focus all go
// through it, so they agree on what is shown.
const std::vector<puff::TRanking>& Popup_Rank::ShownList() const {
  const bool wave = current_order == ORDER::WAVE_LEVEL;
  if (current_menu == MENU::TOTAL_RANK) return wave ? waveRanking : madeRanking;
  return wave ? myWaveRanking : myMadeRanking;
}

int Popup_Rank::OnGetItemCount() const { return static_cast<int>(ShownList().size()); }

// Fills one row view for the list and, as a side effect, drives the paging of the whole rankings.
void Popup_Rank::OnUpdateItem(int index, GameObject& view) {
  const std::vector<puff::TRanking>& list = ShownList();
  const int count = static_cast<int>(list.size());
  if (current_menu == MENU::TOTAL_RANK && index + 1 == count && itemPerPage > 0) {
    // The last loaded row is being filled: ask for the page after it, once.
    const int page = count / itemPerPage + 1;
    // Each order has its own counter, so paging one ranking does not affect the other.
    int& counter = current_order == ORDER::MADE_AMOUNT ? CurrentPageNum_made : CurrentPageNum_wave;
    // With 20 rows to a page and 40 loaded, page is 40 / 20 + 1 = 3. The counter is raised to 3
    // before the request, so filling the same row again while the answer is on its way asks
    // nothing.
    if (counter < page) {
      counter = page;
      RequestNextPage();
    }
  }
  if (index < 0 || index >= count) return;
  const puff::TRanking& row = list[static_cast<size_t>(index)];
  const bool byDistance = current_order == ORDER::WAVE_LEVEL;
  const RankRowLook look = LookOfRankRow(row, byDistance, byDistance ? waveTotal : madeTotal, MyServerId());
  // Indexed by the row's badge number: 0 is the plain colour, 1 to 3 are the first three places.
  // LookOfRankRow must stay within 0 to 3.
  const engine::Color badges[] = {default_Color, first_Color, second_Color, third_Color};
  auto* cell = view.GetComponent<Cell_One_Rank>();
  if (!cell) return;
  cell->Show(look, look.mine ? my_back : basic_back, badges[look.badge]);
  cell->baseInfo = row;
  cell->parent = this;
  view.SetActive(true);
}

// Places all four tabs from the current state, so the tab that was selected before goes back
// without being remembered.
void Popup_Rank::Refresh_Menu() {
  PlaceTab(left_order[0], pPuffMade, current_order == ORDER::MADE_AMOUNT);
  PlaceTab(left_order[1], pAdventure, current_order == ORDER::WAVE_LEVEL);
  PlaceTab(left_menu[0], pTotal, current_menu == MENU::TOTAL_RANK);
  PlaceTab(left_menu[1], pMy, current_menu == MENU::MY_RANK);
  Refresh();
}

// Rebuilds the visible list after a change of tab or a first load. The whole ranking starts at the
// top; the player's own list is focused on the player's row.
void Popup_Rank::Refresh() {
  if (!listView) return;
  if (current_menu == MENU::TOTAL_RANK) {
    CurrentPageNum_made = 1;
    CurrentPageNum_wave = 1;
    listView->Reset();
    listView->SetFocus(0);
    return;
  }
  listView->Reset();
  const std::vector<puff::TRanking>& list = ShownList();
  // Stays -1 when the player's id is not in the list, as while the list is still empty, and
  // SetFocus then gets -1.
  int mine = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].playerid() == MyServerId()) {
      mine = static_cast<int>(i);
      break;
    }
  listView->SetFocus(mine);
}

void Popup_Rank::CloseWindow() {
  // A second tap during the closing would otherwise run OnCancel again.
  if (hiding()) return;
  OnCancel();
}

// --- template ---

namespace {

// Layout of the ranking window, in layout units from the centre of the design area (540 x 960).
struct RankLayout {
  static constexpr Vec2 kFrame{480, 880};
  // The frame is moved right by 14 to make room for the menu tabs: its left edge is at -226, while
  // the tabs run from -270 to -174 and overlap it.
  static constexpr Vec2 kFrameAt{14, -20};
  static constexpr Vec2 kRibbon{300, 84};
  static constexpr Vec2 kRibbonAt{14, 412};
  static constexpr Vec2 kCloseAt{222, 408};
  static constexpr Vec2 kOrderTab{200, 70};
  static constexpr float kOrderTabY = 326;
  // Two 200-wide tabs around these values leave 8 units between them, from 10 to 18.
  static constexpr float kOrderTabX[2] = {-90, 118};  // Puffs made, adventure
  static constexpr Vec2 kMenuTab{96, 120};
  static constexpr float kMenuTabX = -222;  // its left edge on the screen's (-270)
  static constexpr float kMenuTabY[2] = {200, 64};  // whole ranking, mine
  static constexpr Vec2 kListAt{30, -50};
  static constexpr Vec2 kList{400, 700};
  static constexpr Vec2 kRow{400, 92};
  static constexpr Vec2 kRowPadding{0, 8};
  // The 10-wide bar starts at 235, 5 units beyond the list's right edge at 230, and still ends
  // inside the frame, whose edge is at 254.
  static constexpr float kBarX = 240;
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
};

// Builds one row with its texts empty; Cell_One_Rank fills them when OnUpdateItem shows a ranking
// entry. The same function makes the list's template and serves as its row builder.
GameObject& BuildRankRow(GameObject& parent) {
  GameObject& row = parent.AddChild("Cell_One_Rank");
  auto& cell = row.AddComponent<Cell_One_Rank>();
  auto& back = ui::Sprite(row, "sprite_back", "rank_row_back", RankLayout::kRow, {0, 0}, 1);
  back.type = engine::UISprite::Type::Sliced;
  back.border = {24, 24, 24, 24};
  cell.sprite_back = &back;
  cell.sprite_rank = &ui::Sprite(row, "sprite_rank", "rank_badge", {68, 68}, {-150, 0}, 2);
  cell.label_rank = &ui::Label(row, "label_rank", "", 22, {64, 40}, {-150, 0}, {1, 1, 1, 1}, 3);
  cell.label_rank->fontStyle = engine::UILabel::FontStyle::Bold;
  ui::Outline(*cell.label_rank);
  cell.label_nickname = &ui::Label(row, "label_nickname", "", 24, {190, 40}, {-10, 12}, RankLayout::kInk, 3);
  cell.label_nickname->alignment = engine::UIAlignment::Left;
  cell.label_nickname->multiLine = false;
  // A nickname is the player's own text. With encoding off, colour codes typed into it appear as
  // plain characters.
  cell.label_nickname->supportEncoding = false;
  cell.label_playTime = &ui::Label(row, "label_playTime", "", 22, {190, 36}, {-10, -20}, {0.5f, 0.38f, 0.3f, 1}, 3);
  cell.label_playTime->alignment = engine::UIAlignment::Left;
  cell.label_totalMade = &ui::Label(row, "label_totalMade", "", 20, {90, 30}, {150, 0}, RankLayout::kInk, 3);
  cell.label_currentWave = &ui::Label(row, "label_currentWave", "", 20, {90, 30}, {150, -20}, RankLayout::kInk, 3);
  // The collider catches a touch on the row, and UIDragScrollView passes the drag on to the scroll
  // view, so the list can be dragged by its rows.
  auto& area = row.AddComponent<engine::UIBoxCollider>();
  area.size = RankLayout::kRow;
  row.AddComponent<engine::UIDragScrollView>();
  return row;
}

// Builds the window's template. The popup component comes before the controls because their
// callbacks capture it, and its colours are set here for OnUpdateItem to read.
GameObject& BuildRank(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Rank");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  auto& rank = root.AddComponent<Popup_Rank>();
  rank.first_Color = {1.0f, 0.78f, 0.2f, 1};
  rank.second_Color = {0.7f, 0.75f, 0.82f, 1};
  rank.third_Color = {0.82f, 0.52f, 0.3f, 1};
  rank.default_Color = {0.52f, 0.72f, 0.58f, 1};
  rank.basic_back = {1, 1, 1, 1};
  rank.my_back = {1.0f, 0.86f, 0.52f, 1};

  auto& frame = ui::Sprite(root, "frame", "panel_popup", RankLayout::kFrame, RankLayout::kFrameAt, 0);
  frame.type = engine::UISprite::Type::Sliced;
  frame.border = {48, 48, 48, 48};
  ui::Sprite(root, "ribbon", "panel_title", RankLayout::kRibbon, RankLayout::kRibbonAt, 8);
  auto& title = ui::Label(root, "label_title", Localization::Get().Text("UI_RANKING"), 32, {220, 44},
                          {RankLayout::kRibbonAt.x, RankLayout::kRibbonAt.y + 6}, {1, 1, 1, 1}, 9);
  title.fontStyle = engine::UILabel::FontStyle::Bold;
  title.effectStyle = engine::UILabel::Effect::Outline;
  title.effectColor = {0.62f, 0.3f, 0.38f, 1};
  ui::Button(root, "CloseWindow", "btn_close", {64, 64}, RankLayout::kCloseAt, [&rank] { rank.CloseWindow(); }, 9);

  // The order tabs on top, the menu tabs on the left edge.
  struct Tab {
    const char* name;
    const char* sprite;
    const char* text;
    Vec2 size, at;
    // Points to the popup's own field, so the loop below can store each button where Start and
    // Refresh_Menu look for it.
    GameObject** field;
  };
  // Tab2 comes before Tab1: the left tab is Puffs made and belongs to left_order[0]. Start and
  // Refresh_Menu count on this pairing of name and field.
  const Tab tabs[] = {
      {"Tab2", "btn_small_green", "UI_RANK_PUFFS", RankLayout::kOrderTab, {RankLayout::kOrderTabX[0], RankLayout::kOrderTabY},
       &rank.left_order[0]},
      {"Tab1", "btn_small_blue", "UI_RANK_DISTANCE", RankLayout::kOrderTab,
       {RankLayout::kOrderTabX[1], RankLayout::kOrderTabY}, &rank.left_order[1]},
      {"Total", "btn_small_yellow", "UI_RANK_TOTAL", RankLayout::kMenuTab, {RankLayout::kMenuTabX, RankLayout::kMenuTabY[0]},
       &rank.left_menu[0]},
      {"My", "btn_small_pink", "UI_RANK_MINE", RankLayout::kMenuTab, {RankLayout::kMenuTabX, RankLayout::kMenuTabY[1]},
       &rank.left_menu[1]},
  };
  for (const Tab& t : tabs) {
    const std::string name = t.name;
    // The name is captured by value because the string ends with this turn of the loop, while the
    // button is clicked much later.
    auto& button = ui::Button(root, name, t.sprite, t.size, t.at, [&rank, name] { rank.Click_Left_Menu(name); }, 7);
    button.gameObject().GetComponent<engine::UISprite>()->type = engine::UISprite::Type::Sliced;
    button.gameObject().GetComponent<engine::UISprite>()->border = {20, 20, 20, 20};
    // The text box is 16 narrower and 12 lower than its tab, so a 200 x 70 order tab gives its
    // text 184 x 58.
    auto& label = ui::Label(button.gameObject(), "label", Localization::Get().Text(t.text), 18,
                            {t.size.x - 16, t.size.y - 12}, {0, 2}, {1, 1, 1, 1}, 8);
    label.fontStyle = engine::UILabel::FontStyle::Bold;
    ui::Outline(label);
    *t.field = &button.gameObject();
  }

  // The list: a clipping panel with a vertical scroll view, and its item template.
  GameObject& list = ui::Child(root, "listView", RankLayout::kListAt);
  auto& panel = list.AddComponent<engine::UIPanel>();
  panel.depth = 1;
  panel.clipping = true;
  // Centred on the list object and as large as the view, so rows scrolled past its edges are cut
  // off there.
  panel.baseClipRegion = {0, 0, RankLayout::kList.x, RankLayout::kList.y};
  auto& scroll = list.AddComponent<engine::UIScrollView>();
  scroll.movement = engine::UIScrollView::Movement::Vertical;
  auto& lv = list.AddComponent<engine::CUIListView>();
  lv.m_scItemList = list.ref();
  lv.m_pfItem = BuildRankRow(list).ref();
  // Gives the list the builder as well as the finished row, so further rows get the same parts.
  lv.m_pfItemBuild = BuildRankRow;
  lv.m_ItemPadding = RankLayout::kRowPadding;
  rank.listView = &lv;

  // The list's scroll bar, for display: a track beside the list, as long as the view, and its thumb.
  auto& track = ui::Sprite(root, "scrollBar", "hp_bar_bg", {10, RankLayout::kList.y},
                           {RankLayout::kBarX, RankLayout::kListAt.y}, 2);
  // The thumb starts as long as the track, as if all rows fitted into the view.
  auto& thumb = ui::Sprite(track.gameObject(), "thumb", "hp_bar_fill", {10, RankLayout::kList.y}, {0, 0}, 3);
  auto& sb = track.gameObject().AddComponent<engine::UIScrollBar>();
  sb.fillDirection = engine::UIScrollBar::FillDirection::TopToBottom;
  sb.backgroundWidget = track.ref<engine::UIWidget>();
  sb.foregroundWidget = thumb.ref<engine::UIWidget>();
  lv.m_Scrollbar = sb.ref<engine::UIScrollBar>();
  return root;
}

}  // namespace

// Has to run before the ranking window is opened by this path.
void RegisterRankPopup() { engine::Resources::Get().RegisterTemplate("Popups/Popup_Rank", BuildRank); }

}  // namespace fw

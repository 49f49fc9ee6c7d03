/*
 * Runs the collection book: paging, the made or locked look of the cells, and the details of one
 * level. Start works out the page count from the design table, shows level 1 and fills the first
 * page. The eight cells are reused for each page, so Refresh rewrites them after a page button is
 * pressed. A tap goes from the cell to ShowDetailPuff through its parent pointer and leaves the
 * page as it is.
 */
#include "ui/popup_book.h"

#include <algorithm>

#include "base/log.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/tween.h"
#include "engine/world.h"
#include "player/one_basket_puff.h"
#include "player/player_state.h"

namespace fw {

using engine::Log;

namespace {

constexpr float kSlideX = -700;
constexpr float kSlideSeconds = 0.5f;

}  // namespace

// --- Cell_OneBook ---

void Cell_OneBook::ShowDetail() {
  // Lock sets char_value to -1, so this one test covers both levels not yet made and cells past
  // the end of the table.
  if (char_value <= 0) {
    engine::Audio::Get().PlayFX("se_btn_error");
    return;
  }
  engine::Audio::Get().PlayFX("se_base_btn");
  if (parent) parent->ShowDetailPuff(char_value);
}

void Cell_OneBook::Lock() {
  Utility::SetActive(sprite_puff, false);
  if (obj_locked) obj_locked->SetActive(true);
  char_value = -1;
}

void Cell_OneBook::Unlock(int32_t level) {
  if (obj_locked) obj_locked->SetActive(false);
  if (sprite_puff) {
    sprite_puff->spriteName = Popup_Book::PictureOf(level);
    Utility::SetActive(sprite_puff, true);
  }
  char_value = level;
}

// --- Popup_Book ---

bool Popup_Book::IsMade(int32_t level) {
  if (level == 1) return true;
  const auto& book = GameManager::Get().tplayer.myBookInfo;
  // The level is itself the index, and the test for a positive level must come before the cast,
  // which would turn a negative one into a huge index. Entry 79 of the same array holds the reward
  // flag of My_CrossPromotion.
  return level > 0 && static_cast<size_t>(level) < book.size() && book[static_cast<size_t>(level)];
}

std::string Popup_Book::PictureOf(int32_t level) { return std::to_string(level) + "@256"; }

void Popup_Book::Start() {
  if (sprite_main_char) sprite_main_char->spriteName = PictureOf(1);
  current_page = 1;
  const auto rows = static_cast<int32_t>(GameManager::Get().puffInfo.size());
  // Rounds up so that a partly filled last page counts: 20 rows give 27 / 8 = 3 pages, 16 rows
  // give 23 / 8 = 2.
  max_page = (rows + kCellsPerPage - 1) / kCellsPerPage;
  Log::Info("MAX PAGE : " + std::to_string(max_page));
  ShowDetailPuff(1);
  Refresh();
}

void Popup_Book::Refresh() {
  if (label_page) label_page->text = FormatText("{0} of {1}", {std::to_string(current_page), std::to_string(max_page)});
  // Locking the whole page first clears what the previous page left behind; cells that get no
  // level below simply stay locked.
  for (Cell_OneBook* cell : books)
    if (cell) cell->Lock();
  const GameManager& gm = GameManager::Get();
  Log::Info("HIGH PUFF: " + std::to_string(gm.tplayer.highestpufflevel));
  const auto rows = static_cast<int32_t>(gm.puffInfo.size());
  for (int32_t k = 0; k < kCellsPerPage; ++k) {
    // Levels start at 1: page 3 with k = 3 gives 2 * 8 + 3 + 1 = 20. With 20 rows, k = 4 ends the
    // loop.
    const int32_t level = (current_page - 1) * kCellsPerPage + k + 1;
    if (level > rows) break;
    Log::Info(std::to_string(level) + ":" + std::to_string(k));
    if (IsMade(level) && books[static_cast<size_t>(k)]) books[static_cast<size_t>(k)]->Unlock(level);
  }
}

void Popup_Book::ShowNextPage() {
  if (current_page < max_page) {
    engine::Audio::Get().PlayFX("se_base_btn");
    ++current_page;
  } else {
    engine::Audio::Get().PlayFX("se_btn_error");
  }
  Refresh();
}

void Popup_Book::ShowPreviousPage() {
  if (current_page < 2) {
    engine::Audio::Get().PlayFX("se_btn_error");
  } else {
    engine::Audio::Get().PlayFX("se_base_btn");
    --current_page;
  }
  Refresh();
}

void Popup_Book::ShowDetailPuff(int32_t level) {
  const GameManager& gm = GameManager::Get();
  const Puff_info* row = FindPuffInfo(gm.puffInfo, level);
  if (!row) {
    // The cells only offer levels of the table; anything else keeps the details as they are.
    Log::Error("ShowDetailPuff : no puff_info row for level " + std::to_string(level));
    return;
  }
  // Set only once the row is found, so shown_level matches the details on screen.
  shown_level = level;
  if (sprite_main_char) sprite_main_char->spriteName = PictureOf(level);
  if (label_index) label_index->text = FormatText("No.{0}", {std::to_string(level)});
  if (label_name) label_name->text = Localization::Get().Text(row->NAME);
  if (label_note) label_note->text = Localization::Get().Text(row->DESC);
  if (label_hp) label_hp->text = std::to_string(row->HP);
  // The table's own values: gold per drop, then the drop interval, both without upgrades. The
  // interval reads as the rest times do (7 significant digits: 5, 5.2).
  if (label_poop_value)
    label_poop_value->text = FormatText("{0}\n/{1}sec", {std::to_string(row->IN_COIN), FormatRestTime(row->IN_TIME)});
  const auto& basket = gm.tplayer.BasketPuff;
  // Counted when the details are shown; empty basket slots are skipped.
  const auto have = std::count_if(basket.begin(), basket.end(),
                                  [level](const BasketPuffPtr& p) { return p && p->char_value == level; });
  if (label_haveNum) label_haveNum->text = FormatText("{0}", {std::to_string(have)});
}

void Popup_Book::ClickClose() {
  // Without this test a second press during the slide would play the sound and call the callback
  // again.
  if (hiding()) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  Hide();
  // Runs as the slide begins, not when it ends.
  if (callback) callback(0);
}

void Popup_Book::Hide() {
  if (!BeginHiding()) return;
  auto& tweens = gameObject().world().tweens();
  // Stops a slide-in that may still be running; the position is then set to the centre so the way
  // out has the same length each time.
  tweens.KillAll(gameObject());
  gameObject().localPosition = {0, 0, 0};
  tweens.LocalMove(gameObject(), {kSlideX, 0, 0}, kSlideSeconds).OnComplete([this] { OnHideFinished(); });
}

}  // namespace fw

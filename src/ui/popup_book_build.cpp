// The template of the collection book: the details of the shown level at the top, the page of
// eight cells below, and the page buttons under them.
#include "ui/popup_book.h"

#include "core/localization.h"
#include "core/ui_build.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {

// Layout of the book, in layout units from the centre of the design area (540 x 960).
struct BookLayout {
  // The frame spans y from -404 to 426 and x from -242 to 242, which leaves 28 units on each side
  // of the 540 wide design area. The ribbon, from 370 to 454, deliberately overlaps its top edge.
  static constexpr Vec2 kFrame{484, 830};
  static constexpr Vec2 kFrameAt{0, 11};
  static constexpr Vec2 kRibbon{300, 84};
  static constexpr Vec2 kRibbonAt{0, 412};
  static constexpr Vec2 kCloseAt{206, 404};
  // The details: the large picture on the left, the numbers on the right, the description below.
  static constexpr Vec2 kMainFrame{220, 220};
  // The large picture's frame covers x from -216 to 4, so the 210 wide labels centred on kInfoX
  // begin at 9, just to its right. Its bottom edge at 124 stays 16 above the description panel,
  // whose top is at 108.
  static constexpr Vec2 kMainFrameAt{-106, 234};
  static constexpr Vec2 kMainPicture{190, 190};
  static constexpr float kInfoX = 114;
  static constexpr float kIndexY = 326, kNameY = 286, kHpY = 232, kPoopY = 172, kHaveY = 122;
  static constexpr float kIconX = 30, kValueX = 136;
  static constexpr Vec2 kNote{420, 112};
  static constexpr Vec2 kNoteAt{0, 52};
  // The page: four cells in each of two rows.
  static constexpr Vec2 kCell{104, 104};
  static constexpr Vec2 kCellPicture{90, 90};
  static constexpr Vec2 kLock{52, 52};
  // Columns are 110 apart for cells 104 wide, leaving gaps of 6; the rows are 114 apart, leaving
  // 10. The lower row ends at -262 and the page buttons begin at -286.
  static constexpr float kCellX[4] = {-165, -55, 55, 165};
  static constexpr float kCellY[2] = {-96, -210};
  static constexpr float kPageY = -322;
  static constexpr float kPageButtonX = 150;
  static constexpr Vec2 kPageButton{72, 72};
  static constexpr engine::Color kInk{0.36f, 0.24f, 0.16f, 1};
  static constexpr engine::Color kSoftInk{0.55f, 0.45f, 0.38f, 1};
};

// Makes an empty label at depth 4, above the frame and the picture. The text comes later from
// Popup_Book::ShowDetailPuff, so a label made here needs its pointer stored in the book to be
// filled.
engine::UILabel& InfoLabel(GameObject& root, const std::string& name, int size, Vec2 box, Vec2 at,
                           engine::Color ink = BookLayout::kInk) {
  return ui::Label(root, name, "", size, box, at, ink, 4);
}

// Creates the widgets of the detail area and stores in the book the pointers to those that change
// with the level. The book tests each pointer before use, so one left unset here would not fail
// but just stay blank.
void BuildDetails(GameObject& root, Popup_Book& book) {
  ui::Sprite(root, "main_frame", "book_main_frame", BookLayout::kMainFrame, BookLayout::kMainFrameAt, 2);
  book.sprite_main_char = &ui::Sprite(root, "sprite_main_char", Popup_Book::PictureOf(1), BookLayout::kMainPicture,
                                      BookLayout::kMainFrameAt, 3);

  const float x = BookLayout::kInfoX;
  book.label_index = &InfoLabel(root, "label_index", 24, {210, 34}, {x, BookLayout::kIndexY}, BookLayout::kSoftInk);
  book.label_name = &InfoLabel(root, "label_name", 28, {210, 40}, {x, BookLayout::kNameY});
  book.label_name->fontStyle = engine::UILabel::FontStyle::Bold;

  ui::Sprite(root, "icon_hp", "heart", {40, 40}, {BookLayout::kIconX, BookLayout::kHpY}, 4);
  book.label_hp = &InfoLabel(root, "label_hp", 26, {150, 36}, {BookLayout::kValueX, BookLayout::kHpY});
  ui::Sprite(root, "icon_poop", "gold", {40, 40}, {BookLayout::kIconX, BookLayout::kPoopY}, 4);
  book.label_poop_value = &InfoLabel(root, "label_poop_value", 24, {150, 64},
                                     {BookLayout::kValueX, BookLayout::kPoopY});
  ui::Label(root, "label_in_basket", Localization::Get().Text("UI_IN_BASKET"), 20, {130, 30},
            {BookLayout::kIconX + 46, BookLayout::kHaveY}, BookLayout::kSoftInk, 4);
  // The caption and the count share one line: the caption is centred at 30 + 46 = 76 and ends at
  // 141, and the count is centred at 136 + 62 = 198 and begins at 168.
  book.label_haveNum = &InfoLabel(root, "label_haveNum", 26, {60, 36}, {BookLayout::kValueX + 62, BookLayout::kHaveY});
  book.label_haveNum->fontStyle = engine::UILabel::FontStyle::Bold;

  auto& note = ui::Sprite(root, "note_back", "panel_inner", BookLayout::kNote, BookLayout::kNoteAt, 2);
  // Slicing keeps the 30 unit borders at their own size while the middle stretches to the panel's
  // 420 by 112.
  note.type = engine::UISprite::Type::Sliced;
  note.border = {30, 30, 30, 30};
  // The text box is 384 by 88, which keeps the description 18 units from the panel's sides and 12
  // from its top and bottom.
  book.label_note = &ui::Label(root, "label_note", "", 20, {BookLayout::kNote.x - 36, BookLayout::kNote.y - 24},
                               BookLayout::kNoteAt, BookLayout::kSoftInk, 4);
}

void BuildCells(GameObject& root, Popup_Book& book) {
  for (int k = 0; k < Popup_Book::kCellsPerPage; ++k) {
    // Fills row by row: k = 5 gives column 1 and row 1, so (-55, -210). The two position arrays
    // hold exactly 4 columns and 2 rows, so kCellsPerPage cannot grow beyond 8 without extending
    // them.
    const Vec2 at{BookLayout::kCellX[k % 4], BookLayout::kCellY[k / 4]};
    // The button is made without a handler because the cell component it should call sits on the
    // button's own object and does not exist yet; the handler is added two lines further on.
    auto& button = ui::Button(root, "ShowDetail:" + std::to_string(k), "book_cell", BookLayout::kCell, at, nullptr, 3);
    auto& cell = button.gameObject().AddComponent<Cell_OneBook>();
    button.onClick.push_back([&cell] { cell.ShowDetail(); });
    cell.parent = &book;
    cell.sprite_puff = &ui::Sprite(button.gameObject(), "sprite_puff", Popup_Book::PictureOf(1),
                                   BookLayout::kCellPicture, {0, 0}, 4);
    cell.obj_locked =
        &ui::Sprite(button.gameObject(), "obj_locked", "icon_lock", BookLayout::kLock, {0, 0}, 4).gameObject();
    // Picture and lock share the same place and depth, so only one may be visible. Locking hides
    // the level 1 picture used as a filler and clears the level until Refresh unlocks the cell.
    cell.Lock();
    // The slot must equal k, because Refresh works out a cell's level from its place in this
    // array.
    book.books[static_cast<size_t>(k)] = &cell;
  }
}

// The book component is added before the widgets because the button handlers and the two helpers
// need a reference to it. Depths run from 0 for the frame up to 9 for the title and the close
// button, which lie above the ribbon at 8.
GameObject& BuildBook(GameObject& parent) {
  GameObject& root = parent.AddChild("Popup_Book");
  root.AddComponent<engine::UIPanel>();
  ui::Dim(root);
  auto& book = root.AddComponent<Popup_Book>();

  auto& frame = ui::Sprite(root, "frame", "panel_popup", BookLayout::kFrame, BookLayout::kFrameAt, 0);
  frame.type = engine::UISprite::Type::Sliced;
  frame.border = {48, 48, 48, 48};
  ui::Sprite(root, "ribbon", "panel_title", BookLayout::kRibbon, BookLayout::kRibbonAt, 8);
  auto& title = ui::Label(root, "label_title", Localization::Get().Text("UI_BOOK"), 32, {240, 44},
                          {BookLayout::kRibbonAt.x, BookLayout::kRibbonAt.y + 6}, {1, 1, 1, 1}, 9);
  title.fontStyle = engine::UILabel::FontStyle::Bold;
  title.effectStyle = engine::UILabel::Effect::Outline;
  title.effectColor = {0.62f, 0.3f, 0.38f, 1};
  ui::Button(
      root, "ClickClose", "btn_close", {64, 64}, BookLayout::kCloseAt, [&book] { book.ClickClose(); }, 9);

  BuildDetails(root, book);
  BuildCells(root, book);

  ui::Button(
      root, "ShowPreviousPage", "btn_prev", BookLayout::kPageButton, {-BookLayout::kPageButtonX, BookLayout::kPageY},
      [&book] { book.ShowPreviousPage(); }, 3);
  ui::Button(
      root, "ShowNextPage", "btn_next", BookLayout::kPageButton, {BookLayout::kPageButtonX, BookLayout::kPageY},
      [&book] { book.ShowNextPage(); }, 3);
  // Stays empty until Refresh writes the page numbers into it.
  book.label_page = &ui::Label(root, "label_page", "", 26, {200, 40}, {0, BookLayout::kPageY}, BookLayout::kInk, 4);
  return root;
}

}  // namespace

void RegisterBookPopup() { engine::Resources::Get().RegisterTemplate("Popups/Popup_Book", BuildBook); }

}  // namespace fw

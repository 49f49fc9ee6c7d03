#pragma once
// The collection book: every Puff level of the design table, eight to a page. A level the player
// has made shows its picture (level 1 always counts as made); the others show a lock. Tapping a
// made level shows its details: picture, number, name, health, gold per drop and drop interval,
// description, and how many Puffs of that level the basket holds. It comes in from above and
// slides out to the left.
#include <array>
#include <cstdint>
#include <string>

#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

class Popup_Book;

// One cell of a book page.
class Cell_OneBook : public engine::Behaviour {
 public:
  Popup_Book* parent = nullptr;
  engine::UISprite* sprite_puff = nullptr;
  engine::GameObject* obj_locked = nullptr;
  // The level the cell shows; -1 while it is locked or empty.
  int32_t char_value = -1;

  FW_FIELDS(char_value)

  // The cell's tap: a locked or empty cell refuses with the error sound; a made level shows its
  // details in the book.
  void ShowDetail();
  // Locked look: the lock shown, no picture, no level.
  void Lock();
  // The made look of `level`: its picture, no lock.
  void Unlock(int32_t level);
};

class Popup_Book : public Popup_Base {
 public:
  static constexpr int32_t kCellsPerPage = 8;

  engine::UISprite* sprite_main_char = nullptr;
  engine::UILabel* label_index = nullptr;
  engine::UILabel* label_name = nullptr;
  engine::UILabel* label_hp = nullptr;
  engine::UILabel* label_poop_value = nullptr;
  engine::UILabel* label_haveNum = nullptr;
  engine::UILabel* label_note = nullptr;
  std::array<Cell_OneBook*, kCellsPerPage> books{};
  engine::UILabel* label_page = nullptr;
  int32_t current_page = 1;
  int32_t max_page = 1;
  // The level whose details are shown.
  int32_t shown_level = 0;

  FW_FIELDS(current_page, max_page, shown_level)

  // The details of level 1 and the first page.
  void Start() override;

  void Refresh();
  void ShowNextPage();
  void ShowPreviousPage();
  void ShowDetailPuff(int32_t level);
  // Plays the button sound, slides out to the left and reports 0 to the callback.
  void ClickClose();
  // Slides from (0, 0, 0) to (-700, 0, 0) over 0.5 s; the popup is destroyed when the slide ends.
  void Hide() override;
  // Back closes the book as its close button does.
  void OnBackKey() override { ClickClose(); }

  // Whether the player has made `level`: its book entry is set; level 1 always counts.
  static bool IsMade(int32_t level);
  // The picture of a level in the book: "{0}@256".
  static std::string PictureOf(int32_t level);
};

// Registers the template "Popups/Popup_Book".
void RegisterBookPopup();

}  // namespace fw

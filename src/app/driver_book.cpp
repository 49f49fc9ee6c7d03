// The driver's target `#book[K]`: cell K of the collection book's page.
#include "app/driver_game.h"
#include "app/driver_widgets.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "ui/popup_book.h"

namespace fw::app {

namespace {

// The book opened last that is still there.
Popup_Book* OpenBook() {
  if (!GameManager::Exists()) return nullptr;
  const auto& alerts = GameManager::Get().alerts;
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if (auto* book = dynamic_cast<Popup_Book*>(it->get())) return book;
  return nullptr;
}

}  // namespace

void RegisterBookDriverTarget() {
  RegisterDriverTarget("book", [](const std::string& arg) -> engine::GameObject* {
    Popup_Book* book = OpenBook();
    auto k = ParseInt32(arg);
    if (!book || !k || *k < 0 || *k >= Popup_Book::kCellsPerPage) return nullptr;
    Cell_OneBook* cell = book->books[static_cast<size_t>(*k)];
    return cell ? &cell->gameObject() : nullptr;
  });
}

}  // namespace fw::app

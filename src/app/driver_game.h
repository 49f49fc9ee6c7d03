#pragma once
// The driver's game-specific targets (`#cell[K]`, `#board[K]`); the game's rows of the command
// table (`ads`, `analytics`, `board`, `tree`, `sounds`) are added by AddGameDriverRows
// (driver_table.h).

namespace fw::app {

void RegisterGameDriverHooks();
// `#book[K]`: cell K of the open collection book's page (driver_book.cpp).
void RegisterBookDriverTarget();

}  // namespace fw::app

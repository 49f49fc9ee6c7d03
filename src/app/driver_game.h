#pragma once
// The driver's game-specific targets (`#cell[K]`, `#board[K]`); the game's rows of the command
// table (`ads`, `analytics`, `board`, `tree`, `sounds`) are added by AddGameDriverRows
// (driver_table.h).

namespace fw::app {

void RegisterGameDriverHooks();

}  // namespace fw::app

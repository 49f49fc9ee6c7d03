#pragma once
// Set-up shared by the fuzz targets that load player records: what the game's start does before
// any record is read.
#include <memory>

#include "core/game_manager.h"
#include "engine/resources.h"
#include "player/player_state.h"

namespace fw::fuzz {

// The shipped tables and the game manager's player, made once per process.
inline void ReadyAsGameStart() {
  static const bool ready = [] {
    fw::engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    fw::GameManager::SetPlayerMaker([] { return std::make_shared<fw::PlayerState>(); });
    return true;
  }();
  (void)ready;
}

}  // namespace fw::fuzz

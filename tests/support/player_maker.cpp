// Every test program's game manager holds a PlayerState, as the game's does: the game's start sets
// the maker (app/game.cpp); a test program sets it before its first test runs.
#include <memory>

#include "core/game_manager.h"
#include "player/player_state.h"

namespace {

[[maybe_unused]] const bool kPlayerMakerSet = [] {
  fw::GameManager::SetPlayerMaker([] { return std::make_shared<fw::PlayerState>(); });
  return true;
}();

}  // namespace

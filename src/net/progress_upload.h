#pragma once
// Keeps the server's copy of the adventure records current: after each save of the adventure
// file, a player who holds a session sends `SaveAdventure` with the player's records (no reply is
// awaited). Without it the rankings, which the server builds from these records, would never move.
#include "puff.pb.h"

namespace fw {

class PlayerState;

// Installs the upload after PlayerState::SaveAdventureInfo.
void InstallProgressUpload();
// The request the upload sends for this state.
puff::Packet MakeSaveAdventure(const PlayerState& state);

}  // namespace fw

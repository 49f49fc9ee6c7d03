/*
 * Builds a SaveAdventure packet from the player state and sends one through the state's
 * afterAdventureSave hook.
 */
#include "net/progress_upload.h"

#include "engine/preferences.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "net/player_records.h"
#include "player/player_state.h"

namespace fw {

puff::Packet MakeSaveAdventure(const PlayerState& p) {
  puff::Packet packet;
  // Must come before AppendValue, which picks the payload field by this type.
  packet.set_type(puff::Packet::SaveAdventure);
  puff::SaveAdventure save;
  ToProto(MakeTPlayer(p), *save.mutable_player());
  ToProto(MakeTPlayerAdventure(p), *save.mutable_adventure());
  PacketUtility::AppendValue(packet, save);
  return packet;
}

void InstallProgressUpload() {
  PlayerState::afterAdventureSave = [](const PlayerState& p) {
    // Without a player id or session token nothing is sent.
    if (p.id == 0 || !engine::Preferences::Get().HasKey(HttpConnection::kSessionTokenKey)) return;
    HttpConnection::Get().SendPacket(MakeSaveAdventure(p));
  };
}

}  // namespace fw

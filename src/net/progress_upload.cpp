#include "net/progress_upload.h"

#include "engine/preferences.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "player/player_state.h"

namespace fw {

puff::Packet MakeSaveAdventure(const PlayerState& p) {
  puff::Packet packet;
  packet.set_type(puff::Packet::SaveAdventure);
  puff::SaveAdventure save;
  puff::TPlayer* player = save.mutable_player();
  player->set_id(p.id);
  player->set_platformid(p.platformID.value_or(""));
  player->set_gold(p.gold);
  player->set_leaf(p.leaf);
  player->set_nickname(p.nickName.value_or(""));
  player->set_cscode(p.csCode.value_or(""));
  puff::TPlayerAdventure* adv = save.mutable_adventure();
  adv->set_highestdistance(p.highestdistance);
  adv->set_treepuffcount(p.treePuffCount);
  adv->set_totalmadepuff(p.totalmadepuff);
  adv->set_mybookinfo(p.SavePuffBookInfo());
  PacketUtility::AppendValue(packet, save);
  return packet;
}

void InstallProgressUpload() {
  PlayerState::afterAdventureSave = [](const PlayerState& p) {
    if (p.id == 0 || !engine::Preferences::Get().HasKey(HttpConnection::kSessionTokenKey)) return;
    HttpConnection::Get().SendPacket(MakeSaveAdventure(p));
  };
}

}  // namespace fw

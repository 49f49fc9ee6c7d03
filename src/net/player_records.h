#pragma once
// The protocol's player records as the player state takes them.
#include "player/server_records.h"
#include "puff.pb.h"

namespace fw {

TPlayer FromProto(const puff::TPlayer& p);
TPlayerBasket FromProto(const puff::TPlayerBasket& b);
TPlayerAdventure FromProto(const puff::TPlayerAdventure& a);
TPlayerShop FromProto(const puff::TPlayerShop& s);
TPlayerAd FromProto(const puff::TPlayerAd& a);

}  // namespace fw

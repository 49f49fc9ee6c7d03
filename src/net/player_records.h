#pragma once
// The protocol's player records as the player state takes them, and back.
#include "player/server_records.h"
#include "puff.pb.h"

namespace fw {

TPlayer FromProto(const puff::TPlayer& p);
TPlayerBasket FromProto(const puff::TPlayerBasket& b);
TPlayerAdventure FromProto(const puff::TPlayerAdventure& a);
TPlayerShop FromProto(const puff::TPlayerShop& s);
TPlayerAd FromProto(const puff::TPlayerAd& a);

// Sets every field of the protocol's record (the encoder leaves out those at their defaults).
void ToProto(const TPlayer& from, puff::TPlayer& to);
void ToProto(const TPlayerBasket& from, puff::TPlayerBasket& to);
void ToProto(const TPlayerAdventure& from, puff::TPlayerAdventure& to);
void ToProto(const TPlayerShop& from, puff::TPlayerShop& to);
void ToProto(const TPlayerAd& from, puff::TPlayerAd& to);

}  // namespace fw

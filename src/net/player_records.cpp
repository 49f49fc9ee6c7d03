#include "net/player_records.h"

namespace fw {

TPlayer FromProto(const puff::TPlayer& p) {
  return {p.id(), p.platformid(), p.gold(), p.leaf(), p.nickname(), p.cscode()};
}

TPlayerBasket FromProto(const puff::TPlayerBasket& b) { return {b.highestpufflevel(), b.basketpuff()}; }

TPlayerAdventure FromProto(const puff::TPlayerAdventure& a) {
  return {a.highestdistance(), a.treepuffcount(), a.totalmadepuff(), a.mybookinfo()};
}

TPlayerShop FromProto(const puff::TPlayerShop& s) {
  return {s.makepuff(),          s.automerge(),         s.treelevel(),        s.basketcap(),
          s.poopspeed(),         s.poopofftime(),       s.heartprobability(), s.leafprobability(),
          s.reduceblockdamage(), s.reduceplanedamage(), s.reducebirddamage(), s.plusheart(),
          s.deltaautomergetime()};
}

TPlayerAd FromProto(const puff::TPlayerAd& a) {
  return {a.lastfreepaperboxtime(), a.lastwatchadtime(), a.lastfreefebricboxtime(), a.freeadcount()};
}

}  // namespace fw

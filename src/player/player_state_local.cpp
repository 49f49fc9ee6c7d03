// Copies between the player state and the save records, both ways.
#include "player/player_state_local.h"

namespace fw {

namespace {

// The free-time stamps are always present in the state. A record whose stamp is null (a backup
// written by an earlier installation before the stamp was ever set) leaves the stamp as it is,
// which on a fresh state is the start value of 1 January 2017: "never taken". An empty text is
// a text and is copied as it stands.
void CopyStamp(std::string& to, const std::optional<std::string>& from) {
  if (from) to = *from;
}

}  // namespace

LocalPlayerData MakeLocalPlayerData(const PlayerState& s) {
  LocalPlayerData r;
  r.id = s.id;
  r.cs_code = s.csCode;
  r.gold = s.gold;
  r.leaf = s.leaf;
  r.platformId = s.platformID;
  r.nickname = s.nickName;
  return r;
}

LocalShopData MakeLocalShopData(const PlayerState& s) {
  LocalShopData r;
  r.makepuff = s.makepuff;
  r.automerge = s.automerge;
  r.treelevel = s.treelevel;
  r.basketcap = s.basketcap;
  r.poopspeed = s.poopspeed;
  r.poopofftime = s.poopofftime;
  r.heartprobability = s.heartprobability;
  r.leafprobability = s.leafprobability;
  r.reduceblockdamage = s.reduceblockdamage;
  r.reduceplanedamage = s.reduceplanedamage;
  r.reducebirddamage = s.reducebirddamage;
  r.plusheart = s.plusheart;
  r.deltaAutoMergeTime = s.deltaAutoMergeTime;
  return r;
}

LocalBasketData MakeLocalBasketData(const PlayerState& s) {
  LocalBasketData r;
  r.basketpuff_str = s.SaveBasketPuffInfo();
  r.highestpufflevel = s.highestpufflevel;
  return r;
}

LocalAdventureData MakeLocalAdventureData(const PlayerState& s) {
  LocalAdventureData r;
  r.highestdistance = s.highestdistance;
  r.totalmadepuff = s.totalmadepuff;
  r.treepuffcount = s.treePuffCount;
  r.mybookinfo = s.myBookInfo;
  return r;
}

LocalAdsData MakeLocalAdsData(const PlayerState& s) {
  LocalAdsData r;
  r.freeAdCount = s.FreeAdCount;
  r.lastFreeFabricBoxTime = s.lastFreeFebricBoxTime;
  r.lastFreePaperBoxTime = s.lastFreePaperBoxTime;
  r.lastWatchAdTime = s.lastWatchAdTime;
  return r;
}

FernwickPlayerData MakeFernwickPlayerData(const PlayerState& s) {
  return CombineLocalRecords(MakeLocalPlayerData(s), MakeLocalShopData(s), MakeLocalBasketData(s),
                             MakeLocalAdventureData(s), MakeLocalAdsData(s));
}

void PlayerState::SetLocalAdsData(const LocalAdsData& d) {
  FreeAdCount = d.freeAdCount;
  CopyStamp(lastFreeFebricBoxTime, d.lastFreeFabricBoxTime);
  CopyStamp(lastFreePaperBoxTime, d.lastFreePaperBoxTime);
  CopyStamp(lastWatchAdTime, d.lastWatchAdTime);
}

void PlayerState::SetLocalAdventureData(const LocalAdventureData& d) {
  highestdistance = d.highestdistance;
  totalmadepuff = d.totalmadepuff;
  treePuffCount = d.treepuffcount;
  myBookInfo = d.mybookinfo;
}

void PlayerState::SetLocalBasketData(const std::optional<std::string>& basketText, int32_t highestLevel) {
  LoadPuffInfo(basketText);
  highestpufflevel = highestLevel;
}

void PlayerState::SetLocalPlayerData(const LocalPlayerData& d) {
  id = d.id;
  csCode = d.cs_code;
  gold = d.gold;
  leaf = d.leaf;
  nickName = d.nickname;
  platformID = d.platformId;
}

void PlayerState::SetLocalShopData(const LocalShopData& d) {
  makepuff = d.makepuff;
  automerge = d.automerge;
  treelevel = d.treelevel;
  basketcap = d.basketcap;
  poopspeed = d.poopspeed;
  poopofftime = d.poopofftime;
  heartprobability = d.heartprobability;
  leafprobability = d.leafprobability;
  reduceblockdamage = d.reduceblockdamage;
  reduceplanedamage = d.reduceplanedamage;
  reducebirddamage = d.reducebirddamage;
  plusheart = d.plusheart;
  deltaAutoMergeTime = d.deltaAutoMergeTime;
}

void PlayerState::SetFernwickPlayerData(const FernwickPlayerData& d) {
  SetLocalPlayerData(LocalPlayerDataFrom(d));
  SetLocalShopData(LocalShopDataFrom(d));
  SetLocalBasketData(d.basketpuff_str, d.highestpufflevel);
  SetLocalAdventureData(LocalAdventureDataFrom(d));
  SetLocalAdsData(LocalAdsDataFrom(d));
}

}  // namespace fw

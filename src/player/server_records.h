#pragma once
// The player records the server sends in its login reply, as plain values. Their wire form is the
// protocol's; the transport converts between the two.
#include <cstdint>
#include <string>

namespace fw {

struct TPlayer {
  int64_t id = 0;
  std::string platformID;
  int64_t gold = 0;
  int64_t leaf = 0;
  std::string nickName;
  std::string csCode;
};

struct TPlayerBasket {
  int32_t highestPuffLevel = 0;
  std::string basketPuff;
};

struct TPlayerAdventure {
  double highestDistance = 0;
  int32_t treePuffCount = 0;
  int64_t totalMadePuff = 0;
  std::string myBookInfo;
};

struct TPlayerShop {
  int32_t makePuff = 0;
  int32_t autoMerge = 0;
  int32_t treeLevel = 0;
  int32_t basketCap = 0;
  int32_t poopSpeed = 0;
  int32_t poopOfftime = 0;
  int32_t heartProbability = 0;
  int32_t leafProbability = 0;
  int32_t reduceBlockDamage = 0;
  int32_t reducePlaneDamage = 0;
  int32_t reduceBirdDamage = 0;
  int32_t plusHeart = 0;
  int32_t deltaAutoMergeTime = 0;
};

struct TPlayerAd {
  std::string lastFreePaperBoxTime;
  std::string lastWatchAdTime;
  std::string lastFreeFebricBoxTime;
  int32_t freeAdCount = 0;
};

}  // namespace fw

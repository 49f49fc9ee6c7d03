#pragma once
// The player's whole live game state: account, currencies, upgrade levels, basket, adventure
// records, collection book, free-box and advert times, tutorial step.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "player/one_basket_puff.h"
#include "player/server_records.h"

namespace fw {

struct LocalPlayerData;
struct LocalShopData;
struct LocalAdventureData;
struct LocalAdsData;
struct FernwickPlayerData;

constexpr int kBookSize = 80;

class PlayerState {
 public:
  PlayerState();

  int64_t id = 0;
  std::optional<std::string> csCode;
  int64_t gold = 0;
  int64_t leaf = 0;
  std::optional<std::string> platformID;
  std::optional<std::string> nickName;
  int32_t makepuff = 1;
  int32_t automerge = 1;
  int32_t treelevel = 1;
  int32_t basketcap = 1;
  int32_t poopspeed = 1;
  int32_t poopofftime = 1;
  int32_t heartprobability = 1;
  int32_t leafprobability = 1;
  int32_t reduceblockdamage = 1;
  int32_t reduceplanedamage = 1;
  int32_t reducebirddamage = 1;
  int32_t plusheart = 1;
  float deltaAutoMergeTime = 0;
  int32_t highestpufflevel = 1;
  std::vector<BasketPuffPtr> BasketPuff;
  int64_t totalmadepuff = 0;
  double highestdistance = 0;
  std::array<bool, kBookSize> myBookInfo{};
  int32_t treePuffCount = 3;
  int32_t FreeAdCount = 0;
  std::string lastFreePaperBoxTime;
  std::string lastWatchAdTime;
  std::string lastFreeFebricBoxTime;
  int32_t tutorial = 0;
  int32_t Language = 0;
  std::deque<int64_t> goldQueue;
  bool addingGold = false;

  // Currencies. None checks bounds: spenders check the balance first.
  int64_t MyGold() const { return gold; }
  int64_t MyLeaf() const { return leaf; }
  void AddGold(int64_t add);
  void AddGoldQueue();
  void SubGold(int64_t v) { gold -= v; }
  void AddLeaf(int64_t v) { leaf += v; }
  void SubLeaf(int64_t v) { leaf -= v; }

  // The basket capacity of the current "BASKETCAP" level (0 and a log line without its row).
  int32_t GetMaxBasketCapacity() const;

  // Basket text ("3,WORKING,0:5,RECOVER,12.5:"); absent for an empty basket.
  std::optional<std::string> SaveBasketPuffInfo() const;
  // Replaces the basket from a basket text; an absent or empty text leaves it unchanged. Entries
  // that break the form are logged and skipped.
  void LoadPuffInfo(const std::optional<std::string>& text);
  // Book text: 80 entries "True:" or "False:".
  std::string SavePuffBookInfo() const;
  // Sets the book entries a book text names; empty parts keep their entry.
  void LoadPuffBookInfo(const std::string& text);

  // Filling from the server's login reply.
  void SetADInfo(const TPlayerAd& ad);
  void SetAdventureInfo(const TPlayerAdventure& adv);
  void SetBasketInfo(const TPlayerBasket& basket);
  void SetPlayerInfo(const TPlayer& p);
  void SetShopInfo(const TPlayerShop& shop);

  // Filling from the local save records.
  void SetLocalAdsData(const LocalAdsData& d);
  void SetLocalAdventureData(const LocalAdventureData& d);
  void SetLocalBasketData(const std::optional<std::string>& basketText, int32_t highestLevel);
  void SetLocalPlayerData(const LocalPlayerData& d);
  void SetLocalShopData(const LocalShopData& d);
  void SetFernwickPlayerData(const FernwickPlayerData& d);

  // Saving: each logs its line and writes its files through the local data manager.
  void SaveGameInfo();
  void SaveShopInfo();
  void SaveAdventureInfo();
  void SaveAdInfo();

  // Called after SaveAdventureInfo has written its files (the server link uploads the adventure
  // records from here, so the rankings follow the player's progress).
  static std::function<void(const PlayerState&)> afterAdventureSave;
};

// A record made from a basket text entry, data only; nullptr (logged) when the entry breaks the form.
BasketPuffPtr MakeInfoPuffFromEntry(const std::string& entry);

}  // namespace fw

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

#include "player/local_records.h"
#include "player/one_basket_puff.h"
#include "records/player_fields.h"
#include "player/server_records.h"

namespace fw {

constexpr int kBookSize = 80;
static_assert(kBookSize == kBookEntries, "the state's book is the save records' book");

class PlayerState {
 public:
  // The player record's fields (player/player_fields.h), in the save files' order.
#define FW_STATE_MEMBER(member, Type, start, ...) Type member = start;
  FW_FIELDS_ALL(FW_STATE_MEMBER)
#undef FW_STATE_MEMBER

  // Not saved: set at every start (tutorial) or by the options (Language).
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
  void SetLocalBasketData(const LocalBasketData& d);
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

// The server's records made from the state (what the game uploads), at the protocol's form.
TPlayer MakeTPlayer(const PlayerState& state);
TPlayerShop MakeTPlayerShop(const PlayerState& state);
TPlayerBasket MakeTPlayerBasket(const PlayerState& state);
TPlayerAdventure MakeTPlayerAdventure(const PlayerState& state);
TPlayerAd MakeTPlayerAd(const PlayerState& state);

// A record made from a basket text entry, data only; nullptr (logged) when the entry breaks the form.
BasketPuffPtr MakeInfoPuffFromEntry(const std::string& entry);

}  // namespace fw

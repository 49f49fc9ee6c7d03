#pragma once
// The save records taken from the live player state: each copies its group of `PlayerState`
// fields (player/player_fields.h). The other direction (filling the state from the records) is
// `PlayerState::SetLocal*`, defined beside these: absent texts of the account (`cs_code`,
// `platformId`, `nickname`) stay absent; an absent free-time stamp of the ads record leaves the state's stamp as it is (the
// start value, 1 January 2017, on a fresh state); an absent basket text leaves the basket as it is.
#include "player/local_records.h"
#include "player/player_state.h"

namespace fw {

LocalPlayerData MakeLocalPlayerData(const PlayerState& state);
LocalShopData MakeLocalShopData(const PlayerState& state);
// The basket text of `BasketPuff` (absent for an empty basket) and `highestpufflevel`.
LocalBasketData MakeLocalBasketData(const PlayerState& state);
// The book as the stored array itself, not as a book text.
LocalAdventureData MakeLocalAdventureData(const PlayerState& state);
LocalAdsData MakeLocalAdsData(const PlayerState& state);
// All five groups together: the backup record uploaded to the cloud drive.
FernwickPlayerData MakeFernwickPlayerData(const PlayerState& state);

}  // namespace fw

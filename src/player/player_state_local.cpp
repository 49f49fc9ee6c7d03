// Copies between the player state and the save records, both ways, field by field as the player
// record's table lists them (player/player_fields.h); each field's codec says how its value is kept.
#include "player/player_state_local.h"

#include "player/field_codecs.h"

namespace fw {

// The preprocessor replaces whole tokens only, so `codec` is filled in after `field_codec::` while
// the namespace name stays. The expanding function must name its state `s` and its record `r`.
#define FW_TO_SAVE(member, Type, start, save, wire, accessor, column, codec, ...) \
  r.save = field_codec::codec::ToSave(s, s.member);
// Expands only inside a PlayerState method whose record parameter is called `d`. The codec writes
// through the state and the member, so it can leave the member as it is when the saved value is
// absent.
#define FW_FROM_SAVE(member, Type, start, save, wire, accessor, column, codec, ...) \
  field_codec::codec::FromSave(*this, member, d.save);

LocalPlayerData MakeLocalPlayerData(const PlayerState& s) {
  LocalPlayerData r;
  FW_FIELDS_PLAYER(FW_TO_SAVE)
  return r;
}

LocalShopData MakeLocalShopData(const PlayerState& s) {
  LocalShopData r;
  FW_FIELDS_SHOP(FW_TO_SAVE)
  return r;
}

LocalBasketData MakeLocalBasketData(const PlayerState& s) {
  LocalBasketData r;
  FW_FIELDS_BASKET(FW_TO_SAVE)
  return r;
}

LocalAdventureData MakeLocalAdventureData(const PlayerState& s) {
  LocalAdventureData r;
  FW_FIELDS_ADVENTURE(FW_TO_SAVE)
  return r;
}

LocalAdsData MakeLocalAdsData(const PlayerState& s) {
  LocalAdsData r;
  FW_FIELDS_ADS(FW_TO_SAVE)
  return r;
}

// Built from the same five functions that make the single records, so a backup holds values in the
// same saved form.
FernwickPlayerData MakeFernwickPlayerData(const PlayerState& s) {
  return CombineLocalRecords(MakeLocalPlayerData(s), MakeLocalShopData(s), MakeLocalBasketData(s),
                             MakeLocalAdventureData(s), MakeLocalAdsData(s));
}

void PlayerState::SetLocalAdsData(const LocalAdsData& d) { FW_FIELDS_ADS(FW_FROM_SAVE) }

void PlayerState::SetLocalAdventureData(const LocalAdventureData& d) { FW_FIELDS_ADVENTURE(FW_FROM_SAVE) }

void PlayerState::SetLocalBasketData(const LocalBasketData& d) { FW_FIELDS_BASKET(FW_FROM_SAVE) }

void PlayerState::SetLocalPlayerData(const LocalPlayerData& d) { FW_FIELDS_PLAYER(FW_FROM_SAVE) }

void PlayerState::SetLocalShopData(const LocalShopData& d) { FW_FIELDS_SHOP(FW_FROM_SAVE) }

// Cuts the combined record back into its five groups and sends each through its own setter, so a
// restored backup follows the same codec rules as the separate records.
void PlayerState::SetFernwickPlayerData(const FernwickPlayerData& d) {
  SetLocalPlayerData(LocalPlayerDataFrom(d));
  SetLocalShopData(LocalShopDataFrom(d));
  SetLocalBasketData(LocalBasketDataFrom(d));
  SetLocalAdventureData(LocalAdventureDataFrom(d));
  SetLocalAdsData(LocalAdsDataFrom(d));
}

#undef FW_TO_SAVE
#undef FW_FROM_SAVE

}  // namespace fw

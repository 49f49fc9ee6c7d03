/*
 * Generates, for five player records, a pair of functions that copy the record out of its protobuf
 * message and back. Both directions expand the same FIELDS list, so a field added to a list is
 * converted both ways.
 */
#include "net/player_records.h"

namespace fw {

// Field by field as the player record's table lists them (player/player_fields.h).
#define FW_FROM_PROTO(member, Type, start, save, wire, accessor, ...) r.wire = from.accessor();
// The accessor is pasted after set_, so the list must give the protobuf field's own name.
#define FW_TO_PROTO(member, Type, start, save, wire, accessor, ...) to.set_##accessor(from.wire);

#define FW_RECORD_CONVERSIONS(Record, FIELDS)        \
  Record FromProto(const puff::Record& from) {       \
    Record r;                                        \
    FIELDS(FW_FROM_PROTO)                            \
    return r;                                        \
  }                                                  \
  void ToProto(const Record& from, puff::Record& to) { FIELDS(FW_TO_PROTO) }

FW_RECORD_CONVERSIONS(TPlayer, FW_FIELDS_PLAYER)
FW_RECORD_CONVERSIONS(TPlayerShop, FW_FIELDS_SHOP)
FW_RECORD_CONVERSIONS(TPlayerBasket, FW_FIELDS_BASKET)
FW_RECORD_CONVERSIONS(TPlayerAdventure, FW_FIELDS_ADVENTURE)
FW_RECORD_CONVERSIONS(TPlayerAd, FW_FIELDS_ADS)

#undef FW_RECORD_CONVERSIONS
#undef FW_FROM_PROTO
#undef FW_TO_PROTO

}  // namespace fw

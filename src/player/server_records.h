#pragma once
// The player records the server sends in its login reply, as plain values. Their wire form is the
// protocol's; the transport converts between the two. Their fields are the player record's
// (player/player_fields.h), named as on the wire, at the protocol's defaults (0 and "").
#include <cstdint>
#include <optional>
#include <string>

#include "records/player_fields.h"

namespace fw {

#define FW_WIRE_MEMBER(member, Type, start, save, wire, accessor, column, codec, ...) \
  FW_FIELD_WIRE_TYPE(codec, Type) wire{};

struct TPlayer {
  FW_FIELDS_PLAYER(FW_WIRE_MEMBER)
  bool operator==(const TPlayer&) const = default;
};

struct TPlayerShop {
  FW_FIELDS_SHOP(FW_WIRE_MEMBER)
  bool operator==(const TPlayerShop&) const = default;
};

struct TPlayerBasket {
  FW_FIELDS_BASKET(FW_WIRE_MEMBER)
  bool operator==(const TPlayerBasket&) const = default;
};

struct TPlayerAdventure {
  FW_FIELDS_ADVENTURE(FW_WIRE_MEMBER)
  bool operator==(const TPlayerAdventure&) const = default;
};

struct TPlayerAd {
  FW_FIELDS_ADS(FW_WIRE_MEMBER)
  bool operator==(const TPlayerAd&) const = default;
};

#undef FW_WIRE_MEMBER

}  // namespace fw

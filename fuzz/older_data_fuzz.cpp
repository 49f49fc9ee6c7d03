// Fuzzes the records an older version kept in its preferences: the JSON player record, the JSON
// event-box record and the basket text. A record that does not parse changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/design_tables.h"
#include "fuzz_support.h"
#include "player_support.h"
#include "player/older_data.h"
#include "player/player_state.h"

using fw::fuzz::Require;

namespace {

// The state's fields the older record may set, as one comparable text.
std::string Digest(const fw::PlayerState& p) {
  return std::to_string(p.gold) + "|" + std::to_string(p.leaf) + "|" + std::to_string(p.makepuff) + "|" +
         std::to_string(p.treePuffCount) + "|" + std::to_string(p.basketcap) + "|" + p.lastWatchAdTime + "|" +
         p.SavePuffBookInfo() + "|" + p.SaveBasketPuffInfo().value_or("-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  fw::fuzz::ReadyAsGameStart();
  const std::string text(reinterpret_cast<const char*>(data), size);

  fw::PlayerState player;
  const std::string before = Digest(player);
  if (!fw::ApplyOlderPlayerData(text, player))
    Require(Digest(player) == before, "a player record that does not parse changes nothing");

  fw::EventData event;
  const fw::EventData fresh = event;
  if (!fw::ApplyOlderEventData(text, event))
    Require(event.openCount == fresh.openCount && event.lastOpenEventBoxTime == fresh.lastOpenEventBoxTime,
            "an event record that does not parse changes nothing");

  const size_t puffs = player.BasketPuff.size();
  fw::ApplyOlderBasketText(text, player);
  Require(player.BasketPuff.size() >= puffs, "an older basket is appended");
  return 0;
}

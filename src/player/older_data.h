#pragma once
// Player data kept by an older version of the game in preferences: a JSON record of the player
// state, the basket text, and a JSON event-box record. Each reader logs what it cannot use and skips
// it; nothing it reads can crash the game.
#include <string>

namespace fw {

class GameManager;
class PlayerState;
struct EventData;

// Copies the older record's fields into `player` (through a fresh scratch state, so a member the
// record lacks gets its start value). Returns false, changing nothing, when the text is not a JSON object.
bool ApplyOlderPlayerData(const std::string& json, PlayerState& player);
// Appends the Puffs of an older basket text to the player's basket.
void ApplyOlderBasketText(const std::string& text, PlayerState& player);
// Copies `lastOpenEventBoxTime` and `openCount` of an older event record; false when it does not parse.
bool ApplyOlderEventData(const std::string& json, EventData& data);

// Moves the data of an older version from the preferences into the manager's player ("USER_DATA",
// "PUFF_DATA") and event record (the current event's key; the other event's key is emptied). The
// intro calls it on the first login of a device.
void Load_UserData(GameManager& gm);

}  // namespace fw

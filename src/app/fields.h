#pragma once
// Named access to the fields of the player state and the game manager, for the scenario driver's
// `get`, `set` and `expect`. Values print as the driver prints them.
#include <optional>
#include <string>

namespace fw {
class PlayerState;
class GameManager;
}  // namespace fw

namespace fw::app {

// Floats in shortest round-trip form.
std::string FormatNumber(double v);
std::string FormatNumber(float v);

// `name` is a field name, "myBookInfo[3]", "basket", "book" or "BasketPuff.count".
bool GetPlayerField(const PlayerState& p, const std::string& name, std::string& out, std::string& error);
bool SetPlayerField(PlayerState& p, const std::string& name, const std::string& value, std::string& error);
// `name` is a field name of the manager, or "myEventData.FIELD".
bool GetManagerField(const GameManager& gm, const std::string& name, std::string& out, std::string& error);
bool SetManagerField(GameManager& gm, const std::string& name, const std::string& value, std::string& error);

}  // namespace fw::app

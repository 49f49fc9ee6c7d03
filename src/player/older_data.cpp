/*
 * Restores the player and event record from texts an older version kept in preferences.
 * Load_UserData fetches each text and hands it to its reader: the two JSON readers fill a scratch
 * object and copy from it only once the text has parsed as an object, while the basket reader
 * appends Puffs entry by entry. The small value readers return false on a type mismatch and leave
 * their target as it was, so one bad member does not spoil the others.
 */
#include "player/older_data.h"

#include <functional>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "core/constants.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "engine/preferences.h"
#include "player/player_state.h"

namespace fw {

using engine::Log;
using nlohmann::json;

namespace {

// A number written with a fraction, even 3.0, is a float in JSON and gives false. The value is
// read wide and compared with Int's range before the cast: 3000000000 for an int32_t is above
// 2147483647, so the call returns false and `out` keeps its value.
template <class Int>
bool ReadInt(const json& j, Int& out) {
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return false;
    out = static_cast<Int>(v);
    return true;
  }
  if (j.is_number_unsigned()) {
    const auto v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
    out = static_cast<Int>(v);
    return true;
  }
  return false;
}

// Whole numbers pass as well, so a member written as 60 reads as 60.0.
template <class Float>
bool ReadFloat(const json& j, Float& out) {
  if (!j.is_number()) return false;
  out = j.get<Float>();
  return true;
}

bool ReadText(const json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

bool ReadJson(const json& j, int32_t& out) { return ReadInt(j, out); }
bool ReadJson(const json& j, int64_t& out) { return ReadInt(j, out); }
bool ReadJson(const json& j, float& out) { return ReadFloat(j, out); }
bool ReadJson(const json& j, double& out) { return ReadFloat(j, out); }
bool ReadJson(const json& j, std::string& out) { return ReadText(j, out); }

// Fills a local book first, so a non-boolean entry rejects the array with `out` unchanged. A
// shorter array leaves the remaining entries false, and entries past kBookSize are not looked at.
bool ReadJson(const json& j, BookArray& out) {
  if (!j.is_array()) return false;
  std::array<bool, kBookSize> book{};
  for (size_t i = 0; i < j.size() && i < book.size(); ++i) {
    if (!j[i].is_boolean()) return false;
    book[i] = j[i].get<bool>();
  }
  out = book;
  return true;
}

}  // namespace

bool ApplyOlderPlayerData(const std::string& text, PlayerState& player) {
  // With exceptions turned off, broken text comes back as a discarded value, which the next test
  // catches.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("USER_DATA is not a JSON object; the older player data is skipped");
    return false;
  }
  PlayerState scratch;
  using Reader = std::function<bool(const json&)>;
  // The older record's members are the player record's fields that name an older member (in the
  // field table, player/player_fields.h), and the tutorial step.
  std::vector<std::pair<const char*, Reader>> fields;
// sizeof counts the terminating zero, so a field whose older name is "" has size 1 and gets no
// reader. Inside the generic lambda the discarded branch is not instantiated, so such a field may
// have a type that no ReadJson overload takes. Each reader holds a reference into `scratch`, which
// must stay in place while `fields` is used.
#define FW_OLDER_READER(member, Type, start, save, wire, accessor, column, codec, driver, older) \
  [&](auto& m) {                                                                              \
    if constexpr (sizeof(older) > 1) fields.emplace_back(older, [&m](const json& v) { return ReadJson(v, m); }); \
  }(scratch.member);
  FW_FIELDS_ALL(FW_OLDER_READER)
#undef FW_OLDER_READER
  fields.emplace_back("tutorial", [&](const json& v) { return ReadJson(v, scratch.tutorial); });
  for (const auto& [name, read] : fields) {
    auto it = j.find(name);
    if (it == j.end()) continue;
    if (!read(*it)) Log::Error(std::string("USER_DATA member ") + name + " has the wrong type; it keeps its start value");
  }

// Fields without an older name keep what `player` already held.
#define FW_OLDER_COPY(member, Type, start, save, wire, accessor, column, codec, driver, older) \
  if constexpr (sizeof(older) > 1) player.member = scratch.member;
  FW_FIELDS_ALL(FW_OLDER_COPY)
#undef FW_OLDER_COPY
  player.tutorial = scratch.tutorial;
  Log::Info("LOAD lastFreePaperBoxTime : " + player.lastFreePaperBoxTime);
  Log::Info("LOAD lastWatchAdTime : " + player.lastWatchAdTime);
  return true;
}

void ApplyOlderBasketText(const std::string& text, PlayerState& player) {
  size_t start = 0;
  // Equality is allowed so that the text after the last ':' is looked at too. For "3,WORKING,0:"
  // the first round leaves start at 12, the text's size; the second takes an empty entry, skips it
  // and sets start to 13, which ends the loop.
  while (start <= text.size()) {
    size_t at = text.find(':', start);
    const std::string entry = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    start = at == std::string::npos ? text.size() + 1 : at + 1;
    if (entry.empty() || entry.front() == ',') continue;
    auto puff = MakeInfoPuffFromEntry(entry);
    if (!puff) continue;
    auto d = puff->GetPuffData();
    Log::Info("Load Puff : " + d.level + ":" + d.state + ":" + d.recoverTime);
    player.BasketPuff.push_back(std::move(puff));
  }
}

bool ApplyOlderEventData(const std::string& text, EventData& data) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("the older event-box record is not a JSON object; it is skipped");
    return false;
  }
  EventData scratch;
  // A missing member fails the first test and is not logged; only one that is present with the
  // wrong type is. Both cases leave the scratch record's start value.
  if (auto it = j.find("lastOpenEventBoxTime"); it != j.end() && !ReadText(*it, scratch.lastOpenEventBoxTime))
    Log::Error("event-box record member lastOpenEventBoxTime has the wrong type");
  if (auto it = j.find("openCount"); it != j.end() && !ReadInt(*it, scratch.openCount))
    Log::Error("event-box record member openCount has the wrong type");
  data.lastOpenEventBoxTime = scratch.lastOpenEventBoxTime;
  data.openCount = scratch.openCount;
  return true;
}

void Load_UserData(GameManager& gm) {
  engine::Preferences& prefs = engine::Preferences::Get();

  // The player text goes first: building a Puff for the basket computes its poop time from the
  // manager's `poopspeed` level, which must already be in place.
  const std::string userData = prefs.GetString(std::string(Constants::PrefKey::USER_DATA), "");
  if (!userData.empty()) ApplyOlderPlayerData(userData, gm.tplayer);

  const std::string puffData = prefs.GetString(std::string(Constants::PrefKey::PUFF_DATA), "");
  if (!puffData.empty()) ApplyOlderBasketText(puffData, gm.tplayer);

  const std::string currentKey = gm.isEventOne ? "EVENT_ONE" : "EVENT_TWO";
  const std::string otherKey = gm.isEventOne ? "EVENT_TWO" : "EVENT_ONE";
  const std::string eventText = prefs.GetString(currentKey, "");
  // 30 is set when there is no text or it is not a JSON object. A record that parses but lacks
  // openCount gets EventData's start value instead.
  if (eventText.empty() || !ApplyOlderEventData(eventText, gm.myEventData)) gm.myEventData.openCount = 30;
  prefs.SetString(otherKey, "");
}

}  // namespace fw

#include "player/older_data.h"

#include <functional>
#include <limits>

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

bool ReadBook(const json& j, std::array<bool, kBookSize>& out) {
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
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("USER_DATA is not a JSON object; the older player data is skipped");
    return false;
  }
  PlayerState scratch;
  using Reader = std::function<bool(const json&)>;
  const std::pair<const char*, Reader> fields[] = {
      {"gold", [&](const json& v) { return ReadInt(v, scratch.gold); }},
      {"leaf", [&](const json& v) { return ReadInt(v, scratch.leaf); }},
      {"makepuff", [&](const json& v) { return ReadInt(v, scratch.makepuff); }},
      {"automerge", [&](const json& v) { return ReadInt(v, scratch.automerge); }},
      {"treelevel", [&](const json& v) { return ReadInt(v, scratch.treelevel); }},
      {"basketcap", [&](const json& v) { return ReadInt(v, scratch.basketcap); }},
      {"poopspeed", [&](const json& v) { return ReadInt(v, scratch.poopspeed); }},
      {"poopofftime", [&](const json& v) { return ReadInt(v, scratch.poopofftime); }},
      {"heartprobability", [&](const json& v) { return ReadInt(v, scratch.heartprobability); }},
      {"leafprobability", [&](const json& v) { return ReadInt(v, scratch.leafprobability); }},
      {"reduceblockdamage", [&](const json& v) { return ReadInt(v, scratch.reduceblockdamage); }},
      {"reduceplanedamage", [&](const json& v) { return ReadInt(v, scratch.reduceplanedamage); }},
      {"reducebirddamage", [&](const json& v) { return ReadInt(v, scratch.reducebirddamage); }},
      {"plusheart", [&](const json& v) { return ReadInt(v, scratch.plusheart); }},
      {"deltaAutoMergeTime", [&](const json& v) { return ReadFloat(v, scratch.deltaAutoMergeTime); }},
      {"highestpufflevel", [&](const json& v) { return ReadInt(v, scratch.highestpufflevel); }},
      {"highestdistance", [&](const json& v) { return ReadFloat(v, scratch.highestdistance); }},
      {"totalmadepuff", [&](const json& v) { return ReadInt(v, scratch.totalmadepuff); }},
      {"lastFreePaperBoxTime", [&](const json& v) { return ReadText(v, scratch.lastFreePaperBoxTime); }},
      {"lastWatchAdTime", [&](const json& v) { return ReadText(v, scratch.lastWatchAdTime); }},
      {"lastFreeFebricBoxTime", [&](const json& v) { return ReadText(v, scratch.lastFreeFebricBoxTime); }},
      {"treePuffCount", [&](const json& v) { return ReadInt(v, scratch.treePuffCount); }},
      {"FreeAdCount", [&](const json& v) { return ReadInt(v, scratch.FreeAdCount); }},
      {"tutorial", [&](const json& v) { return ReadInt(v, scratch.tutorial); }},
      {"myBookInfo", [&](const json& v) { return ReadBook(v, scratch.myBookInfo); }},
  };
  for (const auto& [name, read] : fields) {
    auto it = j.find(name);
    if (it == j.end()) continue;
    if (!read(*it)) Log::Error(std::string("USER_DATA member ") + name + " has the wrong type; it keeps its start value");
  }

  player.gold = scratch.gold;
  player.leaf = scratch.leaf;
  player.makepuff = scratch.makepuff;
  player.automerge = scratch.automerge;
  player.treelevel = scratch.treelevel;
  player.basketcap = scratch.basketcap;
  player.poopspeed = scratch.poopspeed;
  player.poopofftime = scratch.poopofftime;
  player.heartprobability = scratch.heartprobability;
  player.leafprobability = scratch.leafprobability;
  player.reduceblockdamage = scratch.reduceblockdamage;
  player.reduceplanedamage = scratch.reduceplanedamage;
  player.reducebirddamage = scratch.reducebirddamage;
  player.plusheart = scratch.plusheart;
  player.deltaAutoMergeTime = scratch.deltaAutoMergeTime;
  player.highestpufflevel = scratch.highestpufflevel;
  player.highestdistance = scratch.highestdistance;
  player.totalmadepuff = scratch.totalmadepuff;
  player.lastFreePaperBoxTime = scratch.lastFreePaperBoxTime;
  player.lastWatchAdTime = scratch.lastWatchAdTime;
  player.lastFreeFebricBoxTime = scratch.lastFreeFebricBoxTime;
  player.treePuffCount = scratch.treePuffCount;
  player.FreeAdCount = scratch.FreeAdCount;
  player.tutorial = scratch.tutorial;
  player.myBookInfo = scratch.myBookInfo;
  Log::Info("LOAD lastFreePaperBoxTime : " + player.lastFreePaperBoxTime);
  Log::Info("LOAD lastWatchAdTime : " + player.lastWatchAdTime);
  return true;
}

void ApplyOlderBasketText(const std::string& text, PlayerState& player) {
  size_t start = 0;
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

  const std::string userData = prefs.GetString(std::string(Constants::PrefKey::USER_DATA), "");
  if (!userData.empty()) ApplyOlderPlayerData(userData, gm.tplayer);

  const std::string puffData = prefs.GetString(std::string(Constants::PrefKey::PUFF_DATA), "");
  if (!puffData.empty()) ApplyOlderBasketText(puffData, gm.tplayer);

  const std::string currentKey = gm.isEventOne ? "EVENT_ONE" : "EVENT_TWO";
  const std::string otherKey = gm.isEventOne ? "EVENT_TWO" : "EVENT_ONE";
  const std::string eventText = prefs.GetString(currentKey, "");
  if (eventText.empty() || !ApplyOlderEventData(eventText, gm.myEventData)) gm.myEventData.openCount = 30;
  prefs.SetString(otherKey, "");
}

}  // namespace fw

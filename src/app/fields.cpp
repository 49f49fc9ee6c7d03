/*
 * Reads and writes members of the player, the game manager and its event data by name, as text.
 * Each owner type has one table from a name to a getter and a setter, built on first use and
 * shared by later calls. The four public functions at the end pick the table, and the lookup
 * helpers find the entry, run it and turn failures into an error text. Names of the form
 * myBookInfo[N] are handled before the player's table is consulted. A failed call returns false
 * with the error set.
 */
#include "app/fields.h"

#include <charconv>
#include <functional>
#include <map>

#include "core/design_tables.h"
#include "core/game_manager.h"
#include "player/field_codecs.h"
#include "player/player_state.h"

namespace fw::app {

std::string FormatNumber(double v) {
  // The shortest form of a double needs at most 24 characters, so the buffer cannot run out and
  // the error code is not looked at. to_chars writes no terminating zero, hence the string built
  // from the end pointer.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Kept apart from the double overload because widening first would show digits the float never
// held: 0.1f would print as 0.10000000149011612 instead of 0.1.
std::string FormatNumber(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace {

// An empty `set` marks a read-only entry, which SetIn refuses before calling it. Otherwise `set`
// returns false when the text is not a value of the member's type.
template <class Owner>
struct Field {
  std::function<std::string(const Owner&)> get;
  std::function<bool(Owner&, const std::string&)> set;
};

template <class Owner>
using FieldMap = std::map<std::string, Field<Owner>>;

// Chooses the text conversion from the member's type at compile time. Bool has to be tested before
// the integer fallback, where to_string would print 1 or 0 and from_chars has no overload for it.
template <class Owner, class T>
Field<Owner> Make(T Owner::*m) {
  Field<Owner> f;
  if constexpr (std::is_same_v<T, bool>) {
    f.get = [m](const Owner& o) { return std::string(o.*m ? "true" : "false"); };
    f.set = [m](Owner& o, const std::string& v) {
      if (v != "true" && v != "false") return false;
      o.*m = v == "true";
      return true;
    };
  } else if constexpr (std::is_same_v<T, std::string>) {
    f.get = [m](const Owner& o) { return o.*m; };
    f.set = [m](Owner& o, const std::string& v) {
      o.*m = v;
      return true;
    };
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    f.get = [m](const Owner& o) { return (o.*m).value_or(""); };
    f.set = [m](Owner& o, const std::string& v) {
      // Assigning a string always leaves the optional engaged, so no text given here returns it to
      // unset.
      o.*m = v;
      return true;
    };
  } else if constexpr (std::is_floating_point_v<T>) {
    f.get = [m](const Owner& o) { return FormatNumber(o.*m); };
    f.set = [m](Owner& o, const std::string& v) {
      auto p = ParseDouble(v);
      if (!p) return false;
      // A float member takes the nearest float to the parsed double, and the getter then uses the
      // float overload, so 0.1 reads back as 0.1.
      o.*m = static_cast<T>(*p);
      return true;
    };
  } else {
    f.get = [m](const Owner& o) { return std::to_string(o.*m); };
    f.set = [m](Owner& o, const std::string& v) {
      T parsed{};
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed);
      // The whole text must be consumed: "12x" stops at the x and is refused, as are empty text, a
      // leading plus or space, and a number too large for T. Parsing into a local keeps the member
      // unchanged on refusal.
      if (ec != std::errc() || end != v.data() + v.size()) return false;
      o.*m = parsed;
      return true;
    };
  }
  return f;
}

// The member's own spelling becomes its driver name, so renaming a member also changes the name
// scripts must use.
#define FW_FIELD(Owner, name) {#name, Make(&Owner::name)}

// A field of the player record under its driver name: the value itself, or for the basket and the
// book their texts (the same texts the server keeps).
template <class Codec, class T>
Field<PlayerState> MakeRecordField(T PlayerState::*m) {
  // The branch not taken is not instantiated, so a member whose codec supplies the text can have a
  // type that Make could not convert.
  if constexpr (Codec::kDriverText) {
    return {[m](const PlayerState& p) { return std::string(Codec::ToWire(p, p.*m)); },
            [m](PlayerState& p, const std::string& v) {
              Codec::FromWire(p, p.*m, v);
              return true;
            }};
  } else {
    return Make(m);
  }
}

// Record fields come from the shared field list, with the list's driver name as key; the rows
// after it are added by hand. A null setter makes a row read-only, as for values computed by a
// method. The dot in "BasketPuff.count" is simply part of the key.
const FieldMap<PlayerState>& PlayerFields() {
  static const FieldMap<PlayerState> fields = {
#define FW_DRIVER_FIELD(member, Type, start, save, wire, accessor, column, codec, driver, ...) \
  {driver, MakeRecordField<field_codec::codec>(&PlayerState::member)},
      FW_FIELDS_ALL(FW_DRIVER_FIELD)
#undef FW_DRIVER_FIELD
      FW_FIELD(PlayerState, tutorial),
      FW_FIELD(PlayerState, Language),
      FW_FIELD(PlayerState, addingGold),
      {"MyGold", {[](const PlayerState& p) { return std::to_string(p.MyGold()); }, nullptr}},
      {"MyLeaf", {[](const PlayerState& p) { return std::to_string(p.MyLeaf()); }, nullptr}},
      {"GetMaxBasketCapacity",
       {[](const PlayerState& p) { return std::to_string(p.GetMaxBasketCapacity()); }, nullptr}},
      {"goldQueue",
       {[](const PlayerState& p) {
          std::string s;
          // Joins without a trailing comma: 5 and 10 give "5,10", and an empty queue gives empty
          // text.
          for (size_t i = 0; i < p.goldQueue.size(); ++i) s += (i ? "," : "") + std::to_string(p.goldQueue[i]);
          return s;
        },
        nullptr}},
      {"myBookInfo",
       {[](const PlayerState& p) {
          std::string s;
          // The separator is wrapped in a std::string because two string literals cannot be added.
          // The whole list is read-only here; single entries are set through BookIndex.
          for (size_t i = 0; i < p.myBookInfo.size(); ++i) s += std::string(i ? "," : "") + (p.myBookInfo[i] ? "true" : "false");
          return s;
        },
        nullptr}},
      {"BasketPuff.count", {[](const PlayerState& p) { return std::to_string(p.BasketPuff.size()); }, nullptr}},
  };
  return fields;
}

const FieldMap<GameManager>& ManagerFields() {
  static const FieldMap<GameManager> fields = {
      FW_FIELD(GameManager, _bgmVolume),
      FW_FIELD(GameManager, _fxVolume),
      FW_FIELD(GameManager, _voiceVolume),
      FW_FIELD(GameManager, _sendPush),
      FW_FIELD(GameManager, isreservedPoop),
      FW_FIELD(GameManager, exploer_charID),
      FW_FIELD(GameManager, treeSceneTime),
      FW_FIELD(GameManager, basketSceneTime),
      FW_FIELD(GameManager, isFromIntro),
      FW_FIELD(GameManager, getNewPuff),
      FW_FIELD(GameManager, isWatchAD),
      FW_FIELD(GameManager, DontSaveLoad),
      FW_FIELD(GameManager, isLoginGPGS),
      FW_FIELD(GameManager, isEventOne),
      FW_FIELD(GameManager, lastNutrientTime),
      FW_FIELD(GameManager, lastNutrientX4Time),
      FW_FIELD(GameManager, CHRISTMASTOMB_PROBABILITY),
      FW_FIELD(GameManager, christmasEvent),
      {"isEnableChristmasEvent",
       {[](const GameManager& gm) { return std::string(gm.isEnableChristmasEvent() ? "true" : "false"); }, nullptr}},
      {"alerts.count", {[](const GameManager& gm) { return std::to_string(gm.alerts.size()); }, nullptr}},
      {"puffInfo.count", {[](const GameManager& gm) { return std::to_string(gm.puffInfo.size()); }, nullptr}},
      {"shopInfo.count", {[](const GameManager& gm) { return std::to_string(gm.shopInfo.size()); }, nullptr}},
      {"adventureLevel.count",
       {[](const GameManager& gm) { return std::to_string(gm.adventureLevel.size()); }, nullptr}},
  };
  return fields;
}

// Keys carry no "myEventData." prefix, since the manager functions strip it before looking here.
const FieldMap<EventData>& EventFields() {
  static const FieldMap<EventData> fields = {
      FW_FIELD(EventData, EventEndDate),
      FW_FIELD(EventData, isWoodenBox),
      FW_FIELD(EventData, openCount),
      FW_FIELD(EventData, lastOpenEventBoxTime),
  };
  return fields;
}

#undef FW_FIELD

template <class Owner>
bool GetFrom(const FieldMap<Owner>& map, const Owner& o, const std::string& name, std::string& out,
             std::string& error) {
  // Uses find rather than indexing, so an unknown name adds nothing to the shared table and leaves
  // `out` untouched.
  auto it = map.find(name);
  if (it == map.end()) {
    error = "unknown field " + name;
    return false;
  }
  out = it->second.get(o);
  return true;
}

template <class Owner>
bool SetIn(const FieldMap<Owner>& map, Owner& o, const std::string& name, const std::string& value,
           std::string& error) {
  auto it = map.find(name);
  if (it == map.end()) {
    error = "unknown field " + name;
    return false;
  }
  // Calling an empty std::function would throw, so read-only entries such as MyGold are turned
  // away first.
  if (!it->second.set) {
    error = name + " cannot be set";
    return false;
  }
  if (!it->second.set(o, value)) {
    error = "\"" + value + "\" is not a value for " + name;
    return false;
  }
  return true;
}

// "myBookInfo[3]" -> 3; nullopt for other names or a bad index.
std::optional<size_t> BookIndex(const std::string& name, std::string& error) {
  // The prefix test runs first, so back() is never called on an empty name. Plain "myBookInfo"
  // also leaves here and is found in the table.
  if (name.rfind("myBookInfo[", 0) != 0 || name.back() != ']') return std::nullopt;
  // The prefix is 11 characters long and the closing bracket is one more: "myBookInfo[3]" has 13,
  // so substr(11, 1) yields "3".
  auto i = ParseInt32(std::string_view(name).substr(11, name.size() - 12));
  if (!i || *i < 0 || *i >= kBookSize) {
    error = "book index out of range in " + name;
    // A bad index returns kBookSize, one past the last entry, not nullopt. With nullopt the
    // callers would go on to the table and replace this error with "unknown field".
    return static_cast<size_t>(kBookSize);
  }
  return static_cast<size_t>(*i);
}

}  // namespace

bool GetPlayerField(const PlayerState& p, const std::string& name, std::string& out, std::string& error) {
  if (auto i = BookIndex(name, error)) {
    // Catches BookIndex's out-of-range marker, whose error text is already set, before the array
    // is touched.
    if (*i >= static_cast<size_t>(kBookSize)) return false;
    out = p.myBookInfo[*i] ? "true" : "false";
    return true;
  }
  return GetFrom(PlayerFields(), p, name, out, error);
}

bool SetPlayerField(PlayerState& p, const std::string& name, const std::string& value, std::string& error) {
  if (auto i = BookIndex(name, error)) {
    if (*i >= static_cast<size_t>(kBookSize)) return false;
    // Same strictness as the bool fields: 1, 0 or "True" are refused and the entry keeps its
    // value.
    if (value != "true" && value != "false") {
      error = "\"" + value + "\" is not true or false";
      return false;
    }
    p.myBookInfo[*i] = value == "true";
    return true;
  }
  return SetIn(PlayerFields(), p, name, value, error);
}

bool GetManagerField(const GameManager& gm, const std::string& name, std::string& out, std::string& error) {
  // The prefix has 12 characters, so "myEventData.openCount" is looked up as "openCount", and an
  // error names the field without the prefix.
  if (name.rfind("myEventData.", 0) == 0) return GetFrom(EventFields(), gm.myEventData, name.substr(12), out, error);
  return GetFrom(ManagerFields(), gm, name, out, error);
}

bool SetManagerField(GameManager& gm, const std::string& name, const std::string& value, std::string& error) {
  // Must strip the same prefix as GetManagerField, so that a name that can be read is also the one
  // to set.
  if (name.rfind("myEventData.", 0) == 0) return SetIn(EventFields(), gm.myEventData, name.substr(12), value, error);
  return SetIn(ManagerFields(), gm, name, value, error);
}

}  // namespace fw::app

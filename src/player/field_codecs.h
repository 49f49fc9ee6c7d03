#pragma once
// How a field of the player record (player/player_fields.h) turns from its value in the player state
// into its save-record value and its wire value, and back. Each codec is named in the field table;
// the record conversions call Codec::ToSave / FromSave / ToWire / FromWire for every field.
//
// The state is passed along because the basket and the book are written and read by the state's
// own text encodings (SaveBasketPuffInfo, LoadPuffInfo, SavePuffBookInfo, LoadPuffBookInfo).
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "player/player_state.h"

namespace fw::field_codec {

// The same value in the state, the save record and on the wire.
struct Copy {
  static constexpr bool kDriverText = false;  // the driver reads and writes the value itself
  template <class T>
  static T ToSave(const PlayerState&, const T& v) {
    return v;
  }
  template <class T>
  static void FromSave(PlayerState&, T& v, const T& saved) {
    v = saved;
  }
  template <class T>
  static T ToWire(const PlayerState&, const T& v) {
    return v;
  }
  template <class T>
  static void FromWire(PlayerState&, T& v, const T& wire) {
    v = wire;
  }
};

// An optional text (the account's texts): absent stays absent in the save record; on the wire an
// absent text is "", and a text from the wire is always present.
struct Text {
  static constexpr bool kDriverText = false;
  using Value = std::optional<std::string>;
  static Value ToSave(const PlayerState&, const Value& v) { return v; }
  static void FromSave(PlayerState&, Value& v, const Value& saved) { v = saved; }
  static std::string ToWire(const PlayerState&, const Value& v) { return v.value_or(""); }
  static void FromWire(PlayerState&, Value& v, const std::string& wire) { v = wire; }
};

// A free-time stamp, always present in the state. A record whose stamp is null (a backup written
// by an earlier installation before the stamp was ever set) leaves the stamp as it is, which on a
// fresh state is the start value of 1 January 2017: "never taken". An empty text is a text and is
// copied as it stands.
struct Stamp {
  static constexpr bool kDriverText = false;
  static std::optional<std::string> ToSave(const PlayerState&, const std::string& v) { return v; }
  static void FromSave(PlayerState&, std::string& v, const std::optional<std::string>& saved) {
    if (saved) v = *saved;
  }
  static std::string ToWire(const PlayerState&, const std::string& v) { return v; }
  static void FromWire(PlayerState&, std::string& v, const std::string& wire) { v = wire; }
};

// A float of the state and the save records that the protocol carries as whole seconds (int32):
// toward zero, limited to the int32 range, 0 for what is not a number.
struct WholeSeconds {
  static constexpr bool kDriverText = false;
  static float ToSave(const PlayerState&, float v) { return v; }
  static void FromSave(PlayerState&, float& v, float saved) { v = saved; }
  static int32_t ToWire(const PlayerState&, float v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
  }
  static void FromWire(PlayerState&, float& v, int32_t wire) { v = static_cast<float>(wire); }
};

// The basket: its basket text in the save record (absent for an empty basket) and on the wire (""
// for an empty basket). Reading an absent or empty text leaves the basket as it is.
struct BasketText {
  static constexpr bool kDriverText = true;  // the driver's `basket` is the basket text
  using Value = std::vector<BasketPuffPtr>;
  static std::optional<std::string> ToSave(const PlayerState& s, const Value&) { return s.SaveBasketPuffInfo(); }
  static void FromSave(PlayerState& s, Value&, const std::optional<std::string>& saved) { s.LoadPuffInfo(saved); }
  static std::string ToWire(const PlayerState& s, const Value&) { return s.SaveBasketPuffInfo().value_or(""); }
  static void FromWire(PlayerState& s, Value&, const std::string& wire) { s.LoadPuffInfo(wire); }
};

// The book: the bool array itself in the save records, the book text on the wire.
struct BookText {
  static constexpr bool kDriverText = true;  // the driver's `book` is the book text
  static BookArray ToSave(const PlayerState&, const BookArray& v) { return v; }
  static void FromSave(PlayerState&, BookArray& v, const BookArray& saved) { v = saved; }
  static std::string ToWire(const PlayerState& s, const BookArray&) { return s.SavePuffBookInfo(); }
  static void FromWire(PlayerState& s, BookArray&, const std::string& wire) { s.LoadPuffBookInfo(wire); }
};

}  // namespace fw::field_codec

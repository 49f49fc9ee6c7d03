#pragma once
// Every field of the player record (player/player_fields.h) at once, for tests that carry the whole
// record through one path: a sample state whose every field differs from the start value, and a
// field-by-field comparison that names the field that did not survive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/field_codecs.h"
#include "player/player_state.h"

namespace fw::testing {

// A value of each kind that differs from every start value; `n` tells the fields apart, so two
// fields that are swapped on some path do not compare equal. Floats are whole numbers because the
// wire carries the auto-merge time in whole seconds.
inline void SetSample(PlayerState&, int32_t& v, int n) { v = 100 + n; }
inline void SetSample(PlayerState&, int64_t& v, int n) { v = 5'000'000'000LL + n; }
inline void SetSample(PlayerState&, float& v, int n) { v = static_cast<float>(200 + n); }
inline void SetSample(PlayerState&, double& v, int n) { v = 3000.25 + n; }
inline void SetSample(PlayerState&, std::string& v, int n) { v = "63620000000000000" + std::to_string(n); }
inline void SetSample(PlayerState&, std::optional<std::string>& v, int n) { v = "text-\xED\x91\xB8-" + std::to_string(n); }
inline void SetSample(PlayerState& p, std::vector<BasketPuffPtr>&, int) {
  p.LoadPuffInfo("3,WORKING,0:5,RECOVER,12.5:1,NONE,1.234568:");
}
inline void SetSample(PlayerState&, BookArray& v, int n) {
  for (size_t i = 0; i < v.size(); ++i) v[i] = (i + static_cast<size_t>(n)) % 3 == 0;
}

// Sets every field of the player record to its sample value.
inline void FillEveryField(PlayerState& p) {
  int n = 0;
#define FW_SAMPLE(member, ...) SetSample(p, p.member, ++n);
  FW_FIELDS_ALL(FW_SAMPLE)
#undef FW_SAMPLE
}

// The names of the fields whose values differ between two states, compared as the save records
// keep them (so the basket compares as its basket text).
inline std::vector<std::string> DifferingFields(const PlayerState& a, const PlayerState& b) {
  std::vector<std::string> names;
#define FW_DIFFERS(member, Type, start, save, wire, accessor, column, codec, ...) \
  if (!(field_codec::codec::ToSave(a, a.member) == field_codec::codec::ToSave(b, b.member))) names.push_back(#member);
  FW_FIELDS_ALL(FW_DIFFERS)
#undef FW_DIFFERS
  return names;
}

// The fields of the record, by their state names.
inline std::vector<std::string> AllFieldNames() {
  return {
#define FW_NAME(member, ...) #member,
      FW_FIELDS_ALL(FW_NAME)
#undef FW_NAME
  };
}

inline void ExpectSameRecordFields(const PlayerState& want, const PlayerState& got, const std::string& path) {
  EXPECT_EQ(DifferingFields(want, got), std::vector<std::string>{}) << "fields lost on the way " << path;
}

}  // namespace fw::testing

/*
 * Keeps typed values in a map and mirrors it to a JSON file. Open fills the map through Parse and
 * Decode; each setter and DeleteKey then changes it and calls Changed, which rewrites the whole
 * file through Encode and Save. Open has to come before the setters, because it discards what the
 * map held and until then there is no path to write to. A file that cannot be read or understood
 * is renamed, so later writes do not overwrite it.
 */
#include "engine/preferences.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/log.h"

namespace fw::engine {
namespace {

using nlohmann::json;

// The file is one JSON object; every member is {"t": type, "v": value}:
//   "s" text, "i" 32-bit integer, "f" float (a number, or "nan", "inf", "-inf"),
//   "b" text that is not UTF-8, as hexadecimal digits of its bytes.
// The file will hold the session token, so only the user may read it.
constexpr unsigned kFileMode = 0600;

// nlohmann's dump throws on text that is not valid UTF-8, which makes it the test here. Save
// relies on this check, as one bad string would otherwise make its own dump throw.
bool IsUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The bytes must be unsigned: a negative char would index outside the digit table. Byte 0xAF
  // becomes "af".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All or nothing: an odd length or one bad digit refuses the whole text. "4a" gives 4 * 16 + 10 =
// 74, and empty text gives an empty string.
std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]);
    const int lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

json Encode(const Preferences::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) {
    if (IsUtf8(*s)) return {{"t", "s"}, {"v", *s}};
    return {{"t", "b"}, {"v", ToHex(*s)}};
  }
  if (const auto* i = std::get_if<int32_t>(&value)) return {{"t", "i"}, {"v", *i}};
  const float f = std::get<float>(value);
  // JSON has no NaN or infinity, and nlohmann would write them as null, so they are stored as
  // words.
  if (std::isnan(f)) return {{"t", "f"}, {"v", "nan"}};
  if (std::isinf(f)) return {{"t", "f"}, {"v", f > 0 ? "inf" : "-inf"}};
  // Widening to double is exact, so the same float comes back on loading.
  return {{"t", "f"}, {"v", static_cast<double>(f)}};
}

std::optional<Preferences::Value> Decode(const json& entry) {
  if (!entry.is_object() || entry.size() != 2 || !entry.contains("t") || !entry.contains("v")) {
    return std::nullopt;
  }
  const json& type = entry["t"];
  const json& v = entry["v"];
  if (!type.is_string()) return std::nullopt;
  const std::string& t = type.get_ref<const std::string&>();
  if (t == "s" && v.is_string()) return Preferences::Value(v.get<std::string>());
  if (t == "b" && v.is_string()) {
    auto bytes = FromHex(v.get<std::string>());
    if (!bytes) return std::nullopt;
    return Preferences::Value(std::move(*bytes));
  }
  if (t == "i" && v.is_number_integer()) {
    // The parser keeps non-negative integers as unsigned, so they are checked as such. Values out
    // of range are refused, not wrapped: 2147483648 would otherwise turn into -2147483648.
    if (v.is_number_unsigned()) {
      const auto u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
      return Preferences::Value(static_cast<int32_t>(u));
    }
    const auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    return Preferences::Value(static_cast<int32_t>(i));
  }
  if (t == "f") {
    // Whole numbers are accepted as well, so 3 reads as 3.0. The range is checked before the cast,
    // which is undefined for a double too large for a float.
    if (v.is_number()) {
      const double d = v.get<double>();
      if (std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
      return Preferences::Value(static_cast<float>(d));
    }
    if (v == "nan") return Preferences::Value(std::numeric_limits<float>::quiet_NaN());
    if (v == "inf") return Preferences::Value(std::numeric_limits<float>::infinity());
    if (v == "-inf") return Preferences::Value(-std::numeric_limits<float>::infinity());
  }
  return std::nullopt;
}

// Parses the file's text; on failure returns nullopt and says why in `why`.
std::optional<std::map<std::string, Preferences::Value>> Parse(const std::string& text,
                                                               std::string& why) {
  // The false turns exceptions off; a syntax error gives a discarded value instead.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    why = "not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  std::map<std::string, Preferences::Value> values;
  for (const auto& [key, entry] : doc.items()) {
    auto value = Decode(entry);
    // One bad entry fails the whole file. Loading only the rest would lose that entry at the next
    // write, whereas the file moved aside still has it.
    if (!value) {
      why = "bad entry \"" + key + "\"";
      return std::nullopt;
    }
    values.emplace(key, std::move(*value));
  }
  return values;
}

// Only ENOENT counts as missing. Any other error, or a link that leads nowhere, counts as present,
// so Open tries to read it and moves it aside on failure.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void MoveAside(const std::string& path, const std::string& why) {
  const std::string bad = path + ".bad";
  // On POSIX, rename replaces an earlier ".bad" file, so only the latest is kept.
  if (std::rename(path.c_str(), bad.c_str()) == 0) {
    Log::Error("Preferences: " + path + " cannot be loaded (" + why + "); moved to " + bad +
               ", starting empty");
  } else {
    Log::Error("Preferences: " + path + " cannot be loaded (" + why + ") nor moved to " + bad +
               ": " + std::strerror(errno) + "; starting empty");
  }
}

}  // namespace

void Preferences::Open(const std::string& path) {
  // The path stays set even if loading fails, so the next change writes a fresh file there.
  path_ = path;
  values_.clear();
  if (path_.empty() || !PathExists(path_)) return;
  const Result<std::string> text = ReadFile(path_);
  if (!text.ok()) {
    // Moved aside too, so the next write does not replace what could not be read.
    MoveAside(path_, text.error());
    return;
  }
  std::string why;
  auto values = Parse(*text, why);
  if (!values) {
    MoveAside(path_, why);
    return;
  }
  values_ = std::move(*values);
  // A file left readable by others by an older build is narrowed now, not only on the next write.
  struct stat st {};
  // The mask 077 picks the rights of group and others: 0644 leaves 044 and is narrowed, 0600
  // leaves 0 and is not touched.
  if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path_.c_str(), kFileMode);
}

void Preferences::Clear() { values_.clear(); }

bool Preferences::HasKey(const std::string& key) const { return values_.count(key) != 0; }

// Writes the file even when the key was not there.
void Preferences::DeleteKey(const std::string& key) {
  values_.erase(key);
  Changed();
}

std::optional<Preferences::Value> Preferences::Find(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Preferences::GetString(const std::string& key, const std::string& def) const {
  // Looks in the map directly instead of through Find, which would copy the text once more.
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

// There is no conversion between types: a key stored as float or text gives the default, as does a
// missing one. GetFloat works the same way.
int32_t Preferences::GetInt(const std::string& key, int32_t def) const {
  const auto v = Find(key);
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : def;
}

float Preferences::GetFloat(const std::string& key, float def) const {
  const auto v = Find(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}

void Preferences::SetString(const std::string& key, const std::string& v) {
  // Replaces the type along with the value, so a key that held an integer becomes text.
  values_[key] = v;
  Changed();
}

void Preferences::SetInt(const std::string& key, int32_t v) {
  values_[key] = v;
  Changed();
}

void Preferences::SetFloat(const std::string& key, float v) {
  values_[key] = v;
  Changed();
}

bool Preferences::Save() {
  if (path_.empty()) return true;
  // Starts as an object so that an empty map is written as {}, which Parse accepts; a default json
  // value would be written as null.
  json doc = json::object();
  for (const auto& [key, value] : values_) {
    // Keys have no hexadecimal form as values do, so such a key is left out and the others are
    // still saved.
    if (!IsUtf8(key)) {
      Log::Warning("Preferences: key " + ToHex(key) + " is not UTF-8 text; kept in memory only");
      continue;
    }
    doc[key] = Encode(value);
  }
  const Status written = WriteFileAtomic(path_, doc.dump(1, '\t') + "\n", kFileMode);
  // The values stay in memory, and as each write holds the whole map, the next successful one
  // catches up.
  if (!written.ok()) {
    Log::Warning("Preferences: not saved: " + written.error());
    return false;
  }
  return true;
}

// The result is dropped: setters do not report a failed write to their caller, only Save's log
// does.
void Preferences::Changed() {
  if (!path_.empty()) Save();
}

Preferences& Preferences::Get() {
  // Made on first use and without a path, so it works in memory only until Open is called.
  static Preferences preferences;
  return preferences;
}

}  // namespace fw::engine

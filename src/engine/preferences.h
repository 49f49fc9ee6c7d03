#pragma once
// Persistent preferences: string, int and float values by key, kept in one JSON file in the data
// folder and written atomically after each change (Save() may also be called explicitly).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace fw::engine {

class Preferences {
 public:
  using Value = std::variant<std::string, int32_t, float>;

  // Binds to a file (empty: in memory only) and loads it. A file that does not parse is logged,
  // moved aside as "<path>.bad" and the preferences start empty.
  void Open(const std::string& path);
  void Clear();  // forgets every key (in memory; written on the next change)

  bool HasKey(const std::string& key) const;
  // The stored value with its type, or nullopt.
  std::optional<Value> Find(const std::string& key) const;
  void DeleteKey(const std::string& key);

  std::string GetString(const std::string& key, const std::string& def = "") const;
  int32_t GetInt(const std::string& key, int32_t def = 0) const;
  float GetFloat(const std::string& key, float def = 0.f) const;
  void SetString(const std::string& key, const std::string& v);
  void SetInt(const std::string& key, int32_t v);
  void SetFloat(const std::string& key, float v);

  // Writes the file now (atomically). Returns false and logs when the write fails.
  bool Save();
  const std::string& path() const { return path_; }

  // The process's preferences.
  static Preferences& Get();

 private:
  void Changed();

  std::string path_;
  std::map<std::string, Value> values_;
};

}  // namespace fw::engine

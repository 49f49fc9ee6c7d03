#pragma once
// The game's texts by key ("S00142") in the display language, from the table "localization"
// (columns key; Korean, English, Thai, Japanese).
#include <map>
#include <string>
#include <vector>

namespace fw {

class Localization {
 public:
  static Localization& Get();

  // Reads the table (again); a missing table leaves every key showing as itself.
  void Load();
  // "Korean", "English", "Thai" or "Japanese"; any other name is refused (logged) and the
  // language stays as it was.
  bool SetLanguage(const std::string& language);
  const std::string& language() const { return language_; }

  // The text of `key` in the display language; English when that language has none; the key
  // itself (logged once) when the table has no such key.
  std::string Text(const std::string& key);
  // Text(key) with "{0}", "{1}", ... replaced by the arguments.
  std::string Format(const std::string& key, const std::vector<std::string>& args);
  bool Has(const std::string& key) const { return texts_.count(key) != 0; }

 private:
  std::map<std::string, std::map<std::string, std::string>> texts_;
  std::string language_ = "English";
  std::map<std::string, bool> reportedMissing_;
  bool loaded_ = false;
};

// Replaces "{0}", "{1}", ... in a format text.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

}  // namespace fw

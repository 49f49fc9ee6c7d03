#pragma once
// The game's texts by key ("S00142") in the display language, from the table "localization"
// (columns key; Korean, English, Thai, Japanese).
//
// Format texts fill numbered placeholders from a list of arguments:
//   {N}            the N-th argument as it is
//   {N|one|other}  a word that follows the N-th argument's count: `one` when the argument reads as
//                  the number 1 ("1", "-1", "01"), `other` for every other number ("0", "2",
//                  "1,000", "1.5", "1K") — English: "{0} {0|leaf|leaves}". Either form may be empty
//                  ("Puff{0||s}"); neither may hold a brace or a bar. Languages whose nouns do not
//                  change with the count simply write {N}.
// A placeholder that cannot be filled (no such argument, a choice without exactly two forms, an
// unclosed choice) stays in the text as written and is logged once; a choice whose argument is no
// number takes `other` and is logged once.
#include <map>
#include <optional>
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
  // The text of `key` in the display language or else English; nullopt when the table has none
  // for the key (no row, or only empty cells for both). Nothing is logged: for optional texts.
  std::optional<std::string> Find(const std::string& key);
  // Text(key) with its placeholders filled from the arguments (see above).
  std::string Format(const std::string& key, const std::vector<std::string>& args);
  bool Has(const std::string& key) const { return texts_.count(key) != 0; }
  // How each key's text in language `from` reads in the display language, both resolved as Text
  // resolves them (English where a language has none): what a text shown in `from` becomes after
  // a change of language. A text that keys share in `from` but that reads differently now is left
  // out, since it cannot be told which key it was shown for.
  std::map<std::string, std::string> TranslationFrom(const std::string& from);
  // Forgets a key until the next Load (the driver uses it to run the game without a text).
  void Remove(const std::string& key);

 private:
  void EnsureLoaded();

  std::map<std::string, std::map<std::string, std::string>> texts_;
  std::string language_ = "English";
  std::map<std::string, bool> reportedMissing_;
  bool loaded_ = false;
};

// Fills the placeholders of a format text (see above).
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// Whether a count argument ("1", "-1", "1,000", "2.5", "1K") takes the singular: it reads as the
// whole number 1. nullopt when the text is no number.
std::optional<bool> CountIsOne(const std::string& count);

}  // namespace fw

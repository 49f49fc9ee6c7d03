/*
 * Looks up the game's texts by key and fills their placeholders. The table is read at the first
 * lookup and kept as key, then language, then text; empty cells are left out so that the English
 * fallback applies. Format fetches a text and passes it to FormatText, which copies it in one pass
 * and uses CountIsOne to choose between singular and plural forms.
 */
#include "core/localization.h"

#include <set>
#include <string_view>

#include "base/log.h"
#include "core/csv_reader.h"

namespace fw {

using engine::Log;

namespace {
// These names serve both as the table's column names and as the languages SetLanguage accepts.
const char* const kLanguages[] = {"Korean", "English", "Thai", "Japanese"};
}

Localization& Localization::Get() {
  static Localization l;
  return l;
}

void Localization::Load() {
  // Set even if the table yields no rows, so lookups do not try to read it again each time.
  loaded_ = true;
  texts_.clear();
  for (auto& row : CSVReader::Read("localization")) {
    auto key = row.find("key");
    if (key == row.end()) continue;
    // The entry is made even when all its cells are empty, so such a key counts as known. If a key
    // appears twice, the later row's filled cells replace the earlier ones.
    auto& entry = texts_[key->second];
    for (const char* lang : kLanguages)
      if (auto it = row.find(lang); it != row.end() && !it->second.empty()) entry[lang] = it->second;
  }
}

bool Localization::SetLanguage(const std::string& language) {
  for (const char* lang : kLanguages)
    if (language == lang) {
      language_ = language;
      return true;
    }
  Log::Error("Localization: no language named " + language);
  return false;
}

void Localization::EnsureLoaded() {
  if (!loaded_) Load();
}

std::string Localization::Text(const std::string& key) {
  EnsureLoaded();
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    // The first lookup inserts false here, which lets the warning through once; a reload does not
    // reset it.
    if (!reportedMissing_[key]) Log::Warning("Localization: no text for key " + key);
    reportedMissing_[key] = true;
    return key;
  }
  if (auto t = it->second.find(language_); t != it->second.end()) return t->second;
  if (auto t = it->second.find("English"); t != it->second.end()) return t->second;
  return key;
}

std::optional<std::string> Localization::Find(const std::string& key) {
  EnsureLoaded();
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  if (auto t = it->second.find(language_); t != it->second.end()) return t->second;
  if (auto t = it->second.find("English"); t != it->second.end()) return t->second;
  return std::nullopt;
}

// Call this after SetLanguage, since the target is the current language. Two keys reading "Open"
// in the old language stay in the map if they still agree now, and drop out if they differ.
std::map<std::string, std::string> Localization::TranslationFrom(const std::string& from) {
  EnsureLoaded();
  auto resolve = [](const std::map<std::string, std::string>& entry, const std::string& lang) -> const std::string* {
    if (auto t = entry.find(lang); t != entry.end()) return &t->second;
    if (auto t = entry.find("English"); t != entry.end()) return &t->second;
    return nullptr;
  };
  std::map<std::string, std::string> out;
  std::set<std::string> ambiguous;
  for (const auto& [key, entry] : texts_) {
    const std::string* before = resolve(entry, from);
    const std::string* now = resolve(entry, language_);
    if (!before || !now || ambiguous.count(*before)) continue;
    auto [it, added] = out.emplace(*before, *now);
    if (!added && it->second != *now) {
      // Remembered as well as erased, or a third key with the same old text would put it back.
      ambiguous.insert(*before);
      out.erase(it);
    }
  }
  return out;
}

std::string Localization::Format(const std::string& key, const std::vector<std::string>& args) {
  return FormatText(Text(key), args);
}

void Localization::Remove(const std::string& key) {
  // Loading first matters: otherwise the first lookup afterwards would read the table and bring
  // the key back.
  EnsureLoaded();
  texts_.erase(key);
}

namespace {

// Compares plain ASCII, so the bytes of UTF-8 text are no problem, as they could be for
// std::isdigit with a negative char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each problem of a format text is logged once per run, since labels are refilled often (and the
// memory of what was logged stays small).
void ReportOnce(const std::string& format, const std::string& problem) {
  static std::set<std::string> reported;
  const std::string line = "Localization: " + problem + " in \"" + format + "\"";
  // After 256 different messages, new problems are no longer logged.
  if (reported.count(line) || reported.size() >= 256) return;
  reported.insert(line);
  Log::Warning(line);
}

// The form a count chooses from "one|other", or nullopt when the forms are not exactly two.
std::optional<std::string> ChooseForm(std::string_view forms, const std::string& count, const std::string& format) {
  const size_t bar = forms.find('|');
  if (bar == std::string_view::npos || forms.find('|', bar + 1) != std::string_view::npos) return std::nullopt;
  const std::optional<bool> one = CountIsOne(count);
  if (!one) ReportOnce(format, "the count \"" + count + "\" is no number (the other form is used)");
  return std::string(one.value_or(false) ? forms.substr(0, bar) : forms.substr(bar + 1));
}

}  // namespace

// Reads sign, integer digits, decimals and one suffix letter in that order, and anything left over
// makes it no number. "01" gives true, "1,000" and "1K" give false, "1." and "1 leaf" give
// nullopt.
std::optional<bool> CountIsOne(const std::string& count) {
  size_t i = 0;
  if (i < count.size() && (count[i] == '-' || count[i] == '+')) ++i;
  if (i >= count.size() || !IsDigit(count[i])) return std::nullopt;
  // "001" becomes "1", "1,000" becomes "1000" and "0" stays empty. The position of the commas is
  // not checked.
  std::string whole;  // the integer digits without group separators or leading zeros
  for (; i < count.size() && (IsDigit(count[i]) || count[i] == ','); ++i)
    if (count[i] != ',' && !(whole.empty() && count[i] == '0')) whole += count[i];
  bool plain = true;  // no decimals and no money suffix
  if (i < count.size() && count[i] == '.') {
    ++i;
    if (i >= count.size() || !IsDigit(count[i])) return std::nullopt;
    while (i < count.size() && IsDigit(count[i])) ++i;
    // Even "1.0" takes the plural, because decimals rule out the singular whatever their value.
    plain = false;
  }
  if (i < count.size() && std::string_view("KMBTqQ").find(count[i]) != std::string_view::npos) {
    ++i;
    plain = false;
  }
  if (i != count.size()) return std::nullopt;
  return plain && whole == "1";
}

// With the argument "2", "{0} {0|leaf|leaves}" becomes "2 leaves". Inserted arguments are not
// scanned again, so braces inside them stay as they are.
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '{') {
      out += format[i];
      continue;
    }
    const size_t digits = i + 1;
    size_t end = digits;  // one past the argument number (one or two digits)
    while (end < format.size() && end - digits < 2 && IsDigit(format[end])) ++end;
    // "{name}" and "{123}" end up here: only the brace is copied, and the loop goes on with the
    // characters after it.
    if (end == digits || end >= format.size() || (format[end] != '}' && format[end] != '|')) {
      out += format[i];  // an ordinary brace
      continue;
    }
    // At most two digits reach stoul, so it cannot throw and the number lies between 0 and 99.
    const size_t n = static_cast<size_t>(std::stoul(format.substr(digits, end - digits)));
    const size_t close = format.find('}', end);
    if (close == std::string::npos) {
      ReportOnce(format, "an unclosed placeholder at " + std::to_string(i));
      out += format[i];
      continue;
    }
    const std::string placeholder = format.substr(i, close - i + 1);
    std::optional<std::string> filled;
    if (n >= args.size()) {
      ReportOnce(format, "no argument for " + placeholder);
    } else if (format[end] == '}') {
      filled = args[n];
    } else {
      // For "{0|leaf|leaves}" the number ends at index 2 and the brace closes at 14, so the forms
      // are the 11 characters "leaf|leaves".
      const std::string_view forms = std::string_view(format).substr(end + 1, close - end - 1);
      // An opening brace among the forms means the closing one found belongs to an inner
      // placeholder, so no form is chosen.
      if (forms.find('{') == std::string_view::npos) filled = ChooseForm(forms, args[n], format);
      if (!filled) ReportOnce(format, "the plural choice " + placeholder + " needs two forms, \"one|other\"");
    }
    out += filled ? *filled : placeholder;
    // The loop's increment then steps past the closing brace.
    i = close;
  }
  return out;
}

}  // namespace fw

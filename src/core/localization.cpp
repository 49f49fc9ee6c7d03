#include "core/localization.h"

#include "core/csv_reader.h"
#include "engine/log.h"

namespace fw {

using engine::Log;

namespace {
const char* const kLanguages[] = {"Korean", "English", "Thai", "Japanese"};
}

Localization& Localization::Get() {
  static Localization l;
  return l;
}

void Localization::Load() {
  loaded_ = true;
  texts_.clear();
  for (auto& row : CSVReader::Read("localization")) {
    auto key = row.find("key");
    if (key == row.end()) continue;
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

std::string Localization::Text(const std::string& key) {
  if (!loaded_) Load();
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    if (!reportedMissing_[key]) Log::Warning("Localization: no text for key " + key);
    reportedMissing_[key] = true;
    return key;
  }
  if (auto t = it->second.find(language_); t != it->second.end()) return t->second;
  if (auto t = it->second.find("English"); t != it->second.end()) return t->second;
  return key;
}

std::string Localization::Format(const std::string& key, const std::vector<std::string>& args) {
  return FormatText(Text(key), args);
}

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      size_t close = format.find('}', i);
      if (close != std::string::npos && close > i + 1 && close - i <= 3) {
        bool digits = true;
        size_t n = 0;
        for (size_t j = i + 1; j < close; ++j) {
          if (format[j] < '0' || format[j] > '9') digits = false;
          else n = n * 10 + static_cast<size_t>(format[j] - '0');
        }
        if (digits && n < args.size()) {
          out += args[n];
          i = close;
          continue;
        }
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace fw

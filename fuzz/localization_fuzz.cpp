// Fuzzes the localization table: the first input byte chooses the display language, the rest is
// the table text. Every key it has reads in every form, and its texts fill as format texts; the
// count rule reads every cell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv_reader.h"
#include "core/localization.h"
#include "engine/resources.h"
#include "fuzz_support.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  if (size == 0) return 0;
  static const char* kLanguages[] = {"Korean", "English", "Thai", "Japanese", "Klingon"};
  const std::string language = kLanguages[data[0] % 5];
  const std::string table(reinterpret_cast<const char*>(data) + 1, size - 1);

  fw::engine::Resources::Get().SetText("localization", table);
  fw::Localization& texts = fw::Localization::Get();
  texts.Load();
  texts.SetLanguage(language);
  const std::vector<std::string> args = {"1", "2", "1,000", "x", ""};
  for (const auto& row : fw::CSVReader::Parse(table)) {
    const auto key = row.find("key");
    if (key == row.end()) continue;
    const std::string shown = texts.Text(key->second);
    const auto found = texts.Find(key->second);
    if (found) Require(*found == shown, "a found text is the text shown");
    (void)texts.Format(key->second, args);
    for (const auto& [column, cell] : row) {
      (void)fw::FormatText(cell, args);
      (void)fw::CountIsOne(cell);
    }
  }
  (void)fw::FormatText(table, args);
  return 0;
}

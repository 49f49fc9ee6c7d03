// Fuzzes the preferences file: whatever opens saves to a file that opens to the same values (the
// second save writes the very bytes of the first); what does not open is moved aside.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_util.h"
#include "engine/preferences.h"
#include "fuzz_support.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fw::fuzz::InputFile("prefs.json", bytes);
  fw::engine::Preferences prefs;
  prefs.Open(path);
  if (!fw::engine::FileExists(path)) {
    Require(fw::engine::FileExists(path + ".bad"), "a file that does not open is moved aside");
    return 0;
  }
  Require(prefs.Save(), "opened preferences save");
  const auto once = fw::engine::ReadFile(path);
  Require(once.ok(), "the saved file reads");
  fw::engine::Preferences again;
  again.Open(path);
  Require(fw::engine::FileExists(path), "a saved file opens");
  Require(again.Save(), "reopened preferences save");
  const auto twice = fw::engine::ReadFile(path);
  Require(twice.ok() && *twice == *once, "a saved file opens to the same values");
  return 0;
}

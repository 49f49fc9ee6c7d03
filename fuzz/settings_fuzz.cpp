// Fuzzes the settings file: any text gives settings (the defaults for what cannot be read), and a
// file that is no JSON object gives exactly the defaults.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "fuzz_support.h"

using fw::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fw::app::Settings s = fw::app::Settings::Load(fw::fuzz::InputFile("settings.json", bytes));
  const auto j = nlohmann::json::parse(bytes, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    const fw::app::Settings defaults;
    Require(s.serverUrl == defaults.serverUrl && s.caFile == defaults.caFile &&
                s.saveLibraryName == defaults.saveLibraryName && s.activityClass == defaults.activityClass &&
                s.analytics == defaults.analytics,
            "a file that is no JSON object gives the defaults");
  }
  return 0;
}

/*
 * Fills a Settings object from a JSON file, starting from the defaults and replacing a field only
 * when its key holds an acceptable value. Load returns a usable object in every case it handles: a
 * missing file is accepted quietly, while an unreadable or malformed one is logged. Take applies
 * the same rule key by key, so one bad entry does not cost the others.
 */
#include "app/settings.h"

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/log.h"

namespace fw::app {

using engine::Log;

namespace {
// The type of the field decides which JSON type is accepted, without conversion: the text "true"
// does not set a bool. An absent key is no error and leaves the field alone.
template <class T>
void Take(const nlohmann::json& j, const char* key, T& out, const std::string& path) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) return void(out = it->template get<bool>());
  } else if constexpr (std::is_same_v<T, double>) {
    // Durations: a number of seconds above 0.
    if (it->is_number() && it->template get<double>() > 0) return void(out = it->template get<double>());
    Log::Error("settings " + path + ": \"" + key + "\" is not a number of seconds above 0; the default stands");
    // Leaves here so that the general message below is not logged as well.
    return;
  } else {
    if (it->is_string()) return void(out = it->template get<std::string>());
  }
  Log::Error("settings " + path + ": \"" + key + "\" has the wrong type; the default stands");
}
}  // namespace

Settings Settings::Load(const std::string& path) {
  Settings s;
  if (!engine::FileExists(path)) return s;
  auto text = engine::ReadFile(path);
  if (!text) {
    Log::Error("settings: " + text.error());
    return s;
  }
  // The false turns exceptions off; bad syntax comes back as a discarded value, tested next.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("settings " + path + " is not a JSON object; the defaults stand");
    return s;
  }
  Take(j, "server", s.serverUrl, path);
  Take(j, "ca_file", s.caFile, path);
  Take(j, "save_library_name", s.saveLibraryName, path);
  Take(j, "leaderboard_best_distance", s.leaderboardBestDistance, path);
  Take(j, "leaderboard_puffs_made", s.leaderboardPuffsMade, path);
  Take(j, "ads_app_key", s.adsAppKey, path);
  Take(j, "activity_class", s.activityClass, path);
  Take(j, "promoted_app_package", s.promotedAppPackage, path);
  Take(j, "promoted_app_store_url", s.promotedAppStoreUrl, path);
  Take(j, "analytics", s.analytics, path);
  Take(j, "connect_timeout", s.connectTimeoutSeconds, path);
  Take(j, "request_timeout", s.requestTimeoutSeconds, path);
  Take(j, "account_client_id", s.accountClientId, path);
  Take(j, "account_client_secret", s.accountClientSecret, path);
  Take(j, "account_auth_url", s.accountAuthUrl, path);
  Take(j, "account_token_url", s.accountTokenUrl, path);
  Take(j, "account_userinfo_url", s.accountUserinfoUrl, path);
  Take(j, "drive_api_url", s.driveApiUrl, path);
  Take(j, "drive_upload_url", s.driveUploadUrl, path);
  Take(j, "games_api_url", s.gamesApiUrl, path);
  // Read into a copy, so an unknown word cannot reach the settings: "cloud" is logged and "local"
  // stays.
  std::string services = s.gameServices;
  Take(j, "game_services", services, path);
  if (services == "local" || services == "online") s.gameServices = services;
  else Log::Error("settings " + path + ": \"game_services\" is neither local nor online; local stands");
  return s;
}

}  // namespace fw::app

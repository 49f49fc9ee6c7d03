// The settings file: the request time-outs it gives, and what stands when a value is unusable.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "base/log.h"
#include "engine/temp_dir.h"

namespace fw::app {
namespace {

// Each key is judged by itself: with connect 0 and request 5, the connect time-out stays at its
// default of 10 while the 5 is taken. An absent key keeps its default silently; only an unusable
// value is logged.
TEST(SettingsTest, RequestTimeoutsAreReadAsSecondsAboveZeroElseTheDefaultsStand) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    const char* what;
    const char* json;  // nullptr: no file
    double connect, total;
    bool logged;
  };
  const Case cases[] = {
      {"no file", nullptr, 10, 20, false},
      {"neither key", R"({"server": ""})", 10, 20, false},
      {"both", R"({"connect_timeout": 2.5, "request_timeout": 7})", 2.5, 7, false},
      {"only the whole request", R"({"request_timeout": 45})", 10, 45, false},
      {"zero", R"({"connect_timeout": 0, "request_timeout": 5})", 10, 5, true},
      {"negative", R"({"connect_timeout": 3, "request_timeout": -1})", 3, 20, true},
      {"a text", R"({"connect_timeout": "10s"})", 10, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(std::string(c.what) + ".json");
    // In the "no file" row nothing is written, so Load gets a path that does not exist and must
    // still give 10 and 20.
    if (c.json) std::ofstream(path) << c.json;
    // Drops lines captured earlier, so that only what Load logs is counted for this row.
    engine::Log::TakeCaptured();
    const Settings s = Settings::Load(path);
    EXPECT_EQ(s.connectTimeoutSeconds, c.connect);
    EXPECT_EQ(s.requestTimeoutSeconds, c.total);
    bool logged = false;
    for (const std::string& line : engine::Log::TakeCaptured())
      logged = logged || line.find("is not a number of seconds above 0; the default stands") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
}

// The value is matched by exact case: "online" is taken, while "Online" and the number 1 fall back
// to "local" with a log line.
TEST(SettingsTest, GameServicesAreLocalOrOnlineElseLocalStandsAndIsLogged) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::tuple<const char*, const char*, bool> cases[] = {
      {R"({})", "local", false},
      {R"({"game_services": "online"})", "online", false},
      {R"({"game_services": "Online"})", "local", true},
      {R"({"game_services": 1})", "local", true},
  };
  int n = 0;
  // Files are named by a counter because the JSON text itself would not serve as a file name.
  for (auto [json, expected, logged] : cases) {
    SCOPED_TRACE(json);
    const std::string path = dir.File(std::to_string(n++) + ".json");
    std::ofstream(path) << json;
    engine::Log::TakeCaptured();
    EXPECT_EQ(Settings::Load(path).gameServices, expected);
    // Any captured line counts here, so a load with usable values must log nothing at all.
    EXPECT_EQ(!engine::Log::TakeCaptured().empty(), logged);
  }
  // The account and service endpoints are read by their keys.
  const std::string path = dir.File("endpoints.json");
  std::ofstream(path) << R"({"account_client_id": "cid", "account_token_url": "https://t.example/token",
                             "drive_upload_url": "https://u.example", "games_api_url": "https://g.example"})";
  const Settings s = Settings::Load(path);
  EXPECT_EQ(s.accountClientId, "cid");
  EXPECT_EQ(s.accountTokenUrl, "https://t.example/token");
  EXPECT_EQ(s.driveUploadUrl, "https://u.example");
  EXPECT_EQ(s.gamesApiUrl, "https://g.example");
  // The file leaves this key out, so the value must equal that of a default-built Settings.
  EXPECT_EQ(s.accountAuthUrl, Settings().accountAuthUrl);
}

}  // namespace
}  // namespace fw::app

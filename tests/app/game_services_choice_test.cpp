// Which game-services client the settings choose at start, from the settings file on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/game.h"
#include "app/settings.h"
#include "base/log.h"
#include "engine/temp_dir.h"
#include "net/online_game_services.h"
#include "platform/local_game_services.h"

namespace fw::app {
namespace {

// Takes each case from a file on disk through Settings::Load to the finished client, and tells the
// client's kind by dynamic_cast.
TEST(GameServicesChoiceTest, TheSettingChoosesOnlineOrLocalAndAnythingElseIsLoggedAsLocal) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  struct Case {
    const char* what;
    const char* json;  // nullptr: no file
    bool online;
    bool logged;
  };
  const Case cases[] = {
      {"no file", nullptr, false, false},
      {"local", R"({"game_services": "local"})", false, false},
      {"online", R"({"game_services": "online", "games_api_url": "https://games.test"})", true, false},
      {"unknown", R"({"game_services": "cloud"})", false, true},
      {"not a text", R"({"game_services": 1})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(std::string(c.what) + ".json");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // Load reads it.
    if (c.json) std::ofstream(path) << c.json;
    // Empties the captured log, so that lines from an earlier case are not counted for this one.
    engine::Log::TakeCaptured();
    auto client = MakeGameServicesClient(Settings::Load(path), dir.path(), "machine");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(dynamic_cast<OnlineGameServices*>(client.get()) != nullptr, c.online);
    EXPECT_EQ(dynamic_cast<LocalGameServices*>(client.get()) != nullptr, !c.online);
    bool logged = false;
    // One line naming the setting is enough; other lines may be logged too.
    for (const auto& line : engine::Log::TakeCaptured()) logged |= line.find("game_services") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
  // A choice that reaches the client's maker past the settings file is refused there too.
  Settings odd;
  // The capital letter matters: "Online" is not taken for "online", so the local client is made.
  odd.gameServices = "Online";
  engine::Log::TakeCaptured();
  auto client = MakeGameServicesClient(odd, dir.path(), "machine");
  EXPECT_NE(dynamic_cast<LocalGameServices*>(client.get()), nullptr);
  bool logged = false;
  // Looks for a different text than above, since here the client's maker reports the value and no
  // settings file was loaded.
  for (const auto& line : engine::Log::TakeCaptured()) logged |= line.find("neither local nor online") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace fw::app

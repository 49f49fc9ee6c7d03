// The online client's pure rules: the score address, the user id and which file of a conflict an
// open keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/online_game_services.h"

namespace fw {
namespace {

using O = OnlineGameServices;

TEST(OnlineGameServicesRules, ScoreUrlEncodesTheLeaderboardIdAndKeepsTheScoreWhole) {
  struct Case {
    std::string base, id;
    int64_t score;
    std::string url;
  } cases[] = {
      {"https://games.example", "CgkI7-abc_D.~x", 42, "https://games.example/games/v1/leaderboards/CgkI7-abc_D.~x/scores?score=42"},
      // A trailing slash of the base does not double.
      {"https://games.example/", "b", 0, "https://games.example/games/v1/leaderboards/b/scores?score=0"},
      // Path and query characters of an id stay inside its segment.
      {"https://g", "a/b?c=d&e#f", 7, "https://g/games/v1/leaderboards/a%2Fb%3Fc%3Dd%26e%23f/scores?score=7"},
      {"https://g", "sp ace+%", 1, "https://g/games/v1/leaderboards/sp%20ace%2B%25/scores?score=1"},
      // UTF-8 bytes each take their own escape.
      {"https://g", "\xED\x95\x9C", 9007199254740993, "https://g/games/v1/leaderboards/%ED%95%9C/scores?score=9007199254740993"},
  };
  for (const Case& c : cases) EXPECT_EQ(O::ScoreUrl(c.base, c.id, c.score), c.url) << c.id;
}

TEST(OnlineGameServicesRules, UserIdIsTheSubjectUnderItsOwnPrefix) {
  EXPECT_EQ(O::UserIdOf("108234"), "O_108234");
  // A subject that happens to look like a guest's id is still not one.
  EXPECT_EQ(O::UserIdOf("G_1").rfind("G_", 0), std::string::npos);
  EXPECT_EQ(O::UserIdOf(""), "");
}

DriveFile File(const std::string& id, std::optional<std::string> playtime) {
  DriveFile f{id, "puff_save_data", {}};
  if (playtime) f.appProperties[O::kPlaytimeProperty] = *playtime;
  return f;
}

TEST(OnlineGameServicesRules, PlaytimeIsAWholeNonNegativeCount) {
  struct Case {
    std::optional<std::string> value;
    std::optional<int64_t> ms;
  } cases[] = {
      {"0", 0}, {"120000", 120000}, {"9223372036854775807", INT64_MAX},
      {std::nullopt, std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}, {"12s", std::nullopt},
      {" 12", std::nullopt}, {"1.5", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(O::PlaytimeOf(File("f", c.value)), c.ms) << c.value.value_or("<none>");
}

TEST(OnlineGameServicesRules, AConflictKeepsTheLongestPlayedFile) {
  struct Case {
    const char* what;
    std::vector<DriveFile> files;
    std::optional<size_t> kept;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"one", {File("a", "5")}, 0},
      {"the longest wherever it is listed", {File("a", "100"), File("b", "900"), File("c", "300")}, 1},
      {"equal ones: the first listed", {File("a", "10"), File("b", "700"), File("c", "700")}, 1},
      {"an unreadable play time counts 0", {File("a", "garbage"), File("b", "1")}, 1},
      {"all without play time: the first", {File("a", std::nullopt), File("b", "x")}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(O::KeptFile(c.files), c.kept) << c.what;
}

}  // namespace
}  // namespace fw

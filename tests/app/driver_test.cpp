/*
 * Runs short command scripts through a ScenarioDriver and checks the returned status together with
 * what the run wrote to two string streams. Run builds a new driver on the test's own data folder
 * each time, so game state starts over between runs while anything saved in that folder carries on
 * to the next run of the same test. Run also empties both streams first, so what is expected of
 * out and err concerns the latest run alone.
 */
#include "app/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/resources.h"

namespace fw::app {
namespace {

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::Get().ClearTextOverrides();
    // The process id and the test's name keep the folders apart when tests run side by side in
    // several processes.
    dir = std::filesystem::temp_directory_path() /
          ("fw-driver-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int Run(const std::string& script) {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir.string();
    ScenarioDriver driver(o);
    std::istringstream in(script);
    out.str("");
    err.str("");
    return driver.Run(in, out, err);
  }

  std::filesystem::path dir;
  std::ostringstream out, err;
};

TEST_F(DriverTest, ExitStatusTellsHowTheRunWent) {
  EXPECT_EQ(Run("start\nexpect tplayer.gold == 0\n"), 0);
  EXPECT_EQ(out.str(), "");

  EXPECT_EQ(Run("start\n# a comment\n\nexpect tplayer.gold == 5\nexpect tplayer.leaf == 0\n"), 1);
  EXPECT_EQ(out.str(), "FAIL 4: expect tplayer.gold == 5 (got 0)\n");

  EXPECT_EQ(Run("start\nfly away\nexpect tplayer.gold == 5\n"), 2);
  EXPECT_NE(err.str().find("line 2"), std::string::npos);
  EXPECT_EQ(out.str(), "");  // the run stops at the command it cannot execute
}

TEST_F(DriverTest, MalformedCommandsAreRefused) {
  for (const char* bad : {"frames x", "frames -1", "run", "seed -1", "clock 2026-13-01T00:00:00",
                          "pref K bool 1", "pref K int 1.5", "get tplayer.nosuchfield", "get",
                          "expect tplayer.gold", "set tplayer.gold lots", "set tplayer.MyGold 5",
                          "set tplayer.myBookInfo[80] true", "call Utility.NoSuch 1", "scene Nowhere",
                          "localization remove", "localization drop S00141", "restart x", "restart -5",
                          "restart 1 2"}) {
    EXPECT_EQ(Run(std::string("start\n") + bad + "\n"), 2) << bad;
    EXPECT_NE(err.str().find("line 2"), std::string::npos) << bad;
  }
}

TEST_F(DriverTest, EachReportIsOneLine) {
  // Eight commands give six reports, because start and set print nothing, while get popups with
  // none open still prints its empty line.
  ASSERT_EQ(Run("start\nget tplayer.treePuffCount\ncall Utility.BeautyMoney 5\nget scene\n"
                "set tplayer.deltaAutoMergeTime 0.1\nget tplayer.deltaAutoMergeTime\nget popups\nlog\n"),
            0);
  std::istringstream lines(out.str());
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "3");
  EXPECT_EQ(got[1], "$5");
  EXPECT_EQ(got[2], "Scene_Intro");
  EXPECT_EQ(got[3], "0.1");  // floats in shortest round-trip form
  EXPECT_EQ(got[4], "");
  EXPECT_NE(got[5].find("GAME CORE DATA was loaded by GameManager constructor"), std::string::npos);
}

TEST_F(DriverTest, UntilRunsFramesUntilTheConditionOrTheLimit) {
  // The clock starts ten seconds before the set day ends, so the flag can drop within the limit of
  // 20.
  EXPECT_EQ(Run("start\nset gm.christmasEvent 2026.1.1\nclock 2026-01-01T23:59:50\n"
                "until gm.isEnableChristmasEvent == false 20\nexpect gm.isEnableChristmasEvent == false\n"),
            0);
  // Reaching the limit counts as a failed expectation, status 1, and not as a command that cannot
  // run, status 2.
  EXPECT_EQ(Run("start\nuntil tplayer.gold == 1 0.5\n"), 1);
  EXPECT_NE(out.str().find("FAIL 2: until tplayer.gold == 1 0.5 (got 0)"), std::string::npos);
}

TEST_F(DriverTest, PreferencesPersistInTheDataFolder) {
  ASSERT_EQ(Run("pref NAME string two words\npref COUNT int 4\n"), 0);
  EXPECT_EQ(Run("expect pref NAME == two words\nexpect pref COUNT == 4\n"), 0) << out.str();
}

TEST_F(DriverTest, RestartEndsTheGameAndMakesANewOneOnTheSameData) {
  // The empty right side of "expect scene ==" means that no scene is loaded, which holds after a
  // restart until the next start.
  ASSERT_EQ(Run("pref KEPT int 4\nstart\nset tplayer.gold 5\nrestart 60\nexpect scene == \n"
                "expect tplayer.gold == 0\nexpect pref KEPT == 4\nstart\nexpect scene == Scene_Intro\n"
                "restart\nexpect scene == \n"),
            0)
      << out.str() << err.str();
}

}  // namespace
}  // namespace fw::app

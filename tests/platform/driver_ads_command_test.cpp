// The scenario driver's `ads` command and the stand-in advert screen seen through the driver.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/driver.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"
#include "platform/advert_stand_in.h"

namespace fw::app {
namespace {

using Mode = StandInAdvertising::Mode;

class DriverAdsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::Get().ClearTextOverrides();
    ASSERT_TRUE(dir.ok());
    driver = NewDriver();
  }
  void TearDown() override {
    // The driver goes first, so it is not left running with no advert screen installed; removing
    // the screen then keeps its mode out of later tests.
    driver.reset();
    Advertisement::Install(nullptr);
  }
  std::unique_ptr<ScenarioDriver> NewDriver() {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir.File("data");
    return std::make_unique<ScenarioDriver>(o);
  }
  int Run(const std::string& script) {
    std::istringstream in(script);
    out.str("");
    err.str("");
    return driver->Run(in, out, err);
  }
  Mode CurrentMode() { return StandInAdvertising::Installed()->mode(); }

  engine::testing::TempDir dir;
  std::unique_ptr<ScenarioDriver> driver;
  std::ostringstream out, err;
};

TEST_F(DriverAdsCommandTest, AdsSetsTheModeAndEachRunStartsReady) {
  ASSERT_NE(StandInAdvertising::Installed(), nullptr);
  EXPECT_EQ(CurrentMode(), Mode::Ready);
  struct Case {
    const char* line;
    Mode mode;
  };
  // Each mode differs from the one before it, starting from Ready, so a command that did nothing
  // would show in its own row.
  for (const Case& c : {Case{"ads notready", Mode::NotReady}, Case{"ads fail", Mode::Fail}, Case{"ads skip", Mode::Skip},
                        Case{"ads ready", Mode::Ready}, Case{"ads videoonly", Mode::VideoOnly},
                        Case{"ads skip", Mode::Skip}}) {
    ASSERT_EQ(Run(std::string(c.line) + "\n"), 0) << c.line << err.str();
    EXPECT_EQ(CurrentMode(), c.mode) << c.line;
  }
  // The loop leaves Skip behind, so Ready can only come from the new driver.
  driver.reset();
  driver = NewDriver();
  EXPECT_EQ(CurrentMode(), Mode::Ready);
}

TEST_F(DriverAdsCommandTest, BadArgumentsAreRefusedAndChangeNothing) {
  // None of the bad lines names Fail, so a half-accepted line such as "ads ready now" would show
  // as a changed mode.
  ASSERT_EQ(Run("ads fail\n"), 0);
  for (const char* line : {"ads\n", "ads maybe\n", "ads ready now\n", "ads READY\n", "ads video\n", "ads videoonly x\n"}) {
    EXPECT_EQ(Run(line), 2) << line;
    EXPECT_NE(err.str().find("ads needs ready, notready, fail, skip or videoonly"), std::string::npos) << err.str();
    EXPECT_EQ(CurrentMode(), Mode::Fail) << line;
  }
}

TEST_F(DriverAdsCommandTest, TheScreenCountsDownAndATapOnSkipAnswersSkipped) {
  std::vector<ShowResult> results;
  Advertisement::Get().Show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
  // Sixty frames take the label from 5 to 4, and the tap gets one more frame to be answered in.
  ASSERT_EQ(Run("get text label_countdown\nframes 60\nget text label_countdown\ntap SkipAd\nframes 1\n"), 0)
      << err.str();
  EXPECT_EQ(out.str(), "5\n4\n");
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
}

}  // namespace
}  // namespace fw::app

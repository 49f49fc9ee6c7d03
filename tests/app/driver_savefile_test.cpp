// The driver's `savefile NAME PATH`: a save file copied into the persistent data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/driver.h"
#include "base/file_util.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"

namespace fw::app {
namespace {

class DriverSaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.ok() && scripts.ok());
    engine::Resources::Get().ClearTextOverrides();
    std::filesystem::create_directories(scripts.File("fixtures"));
    std::ofstream(scripts.File("fixtures/saved.dat"), std::ios::binary).write(kBytes, sizeof kBytes - 1);
  }

  int Run(const std::string& script, const std::string& scriptFolder) {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = data.path();
    ScenarioDriver driver(o);
    driver.SetScriptFolder(scriptFolder);
    std::istringstream in(script);
    out.str("");
    err.str("");
    return driver.Run(in, out, err);
  }

  std::string SaveFile(const std::string& name) { return data.path() + "/files" + name; }

  static constexpr char kBytes[] = "\x00\x01\x00\x00\x00\xff\xff\xff\xff stand-in save bytes";
  engine::testing::TempDir data, scripts;
  std::ostringstream out, err;
};

TEST_F(DriverSaveFileTest, CopiesTheFileNextToTheDataDirectory) {
  ASSERT_EQ(Run("savefile player.dat fixtures/saved.dat\nget file player.dat\nget file shop.dat\n", scripts.path()), 0)
      << err.str();
  EXPECT_EQ(out.str(), "true\nfalse\n");
  auto copied = engine::ReadFile(SaveFile("player.dat"));
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(*copied, std::string(kBytes, sizeof kBytes - 1));

  // An absolute path is taken as it stands, whatever the script's folder.
  ASSERT_EQ(Run("savefile shop.dat " + scripts.File("fixtures/saved.dat") + "\nexpect file shop.dat == true\n",
                "/nonexistent"),
            0)
      << err.str();
}

TEST_F(DriverSaveFileTest, RefusesNamesOutsideTheDataDirectoryAndMissingSources) {
  const char* badNames[] = {"../player.dat", "sub/player.dat", "..", "a\\b.dat", "x..dat"};
  for (const char* name : badNames) {
    EXPECT_EQ(Run(std::string("savefile ") + name + " fixtures/saved.dat\n", scripts.path()), 2) << name;
    EXPECT_NE(err.str().find("a file name without a folder"), std::string::npos) << err.str();
  }
  EXPECT_EQ(Run("savefile player.dat fixtures/none.dat\n", scripts.path()), 2);
  EXPECT_NE(err.str().find("fixtures/none.dat"), std::string::npos) << err.str();
  // A relative path is not looked up in the working folder when the script has a folder.
  EXPECT_EQ(Run("savefile player.dat saved.dat\n", scripts.File("fixtures/none")), 2);

  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(data.path())) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"files"});  // nothing was copied anywhere
  EXPECT_TRUE(std::filesystem::is_empty(data.File("files")));
}

}  // namespace
}  // namespace fw::app

// The data folder as the game leaves it: the folders 0700 and every file 0600, after a fresh start
// and after a start on the folder of an older version whose files others could read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "base/file_util.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"

namespace fw::app {
namespace {

// Every entry below `root` (and root itself, as "."), with its permission bits.
std::map<std::string, unsigned> Modes(const std::string& root) {
  std::map<std::string, unsigned> modes;
  struct stat st {};
  if (::lstat(root.c_str(), &st) == 0) modes["."] = st.st_mode & 07777;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (::lstat(e.path().c_str(), &st) == 0)
      modes[std::filesystem::relative(e.path(), root).string()] = st.st_mode & 07777;
  return modes;
}

class DataFolderModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    engine::Resources::Get().ClearTextOverrides();
  }

  // Runs a script on the data folder; the basket saves its files after 5 s, going to the tree
  // saves the shop's.
  void RunGame() {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = data();
    ScenarioDriver driver(o);
    std::istringstream in(
        "pref NeverShowNotice int 1\nscene Scene_Basket\nframes 2\nrun 10.5\n"
        "expect file basket.dat == true\ntap GotoTreeScene\nframes 2\nexpect file shop.dat == true\n");
    std::ostringstream out, err;
    ASSERT_EQ(driver.Run(in, out, err), 0) << err.str() << out.str();
  }

  // Every folder is 0700, every file 0600; the files of a save (named as the persistent data path
  // "<data>/files" with the file name appended) are among them.
  void ExpectPrivate() {
    const auto modes = Modes(data());
    for (const char* name : {"prefs.json", "filesbasket.dat", "filesbasket.dat.bak", "filesplayer.dat",
                             "filesshop.dat", "filesadventure.dat"})
      EXPECT_TRUE(modes.count(name)) << name << " was not written";
    for (const auto& [name, mode] : modes) {
      const bool folder = std::filesystem::is_directory(data() + "/" + name);
      EXPECT_EQ(mode, folder ? 0700u : 0600u) << name << " is " << std::oct << mode;
    }
  }

  std::string data() const { return dir.path() + "/fernwick"; }
  engine::testing::TempDir dir;
};

TEST_F(DataFolderModesTest, AFreshStartKeepsEverythingToTheUser) {
  const mode_t old = ::umask(0);  // the game's modes do not lean on the umask
  RunGame();
  ::umask(old);
  ExpectPrivate();
}

TEST_F(DataFolderModesTest, AStartNarrowsTheFilesOfAnOlderVersion) {
  // An older version's data folder: 0755 folders, 0644 files (a save with its backup, a temporary
  // file a crash left, the preferences and the analytics).
  ASSERT_TRUE(engine::MakeDirs(data() + "/files").ok());
  auto saved = engine::ReadFile(std::string(FW_TEST_DIR) + "/scenarios/fixtures/player.dat");
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::map<std::string, std::string> files = {
      {"filesplayer.dat", *saved},        {"filesplayer.dat.bak", *saved},
      {"filesshop.dat.tmp-999999-0", "x"}, {"prefs.json", "{}\n"},
      {"analytics.jsonl", ""},
  };
  for (const auto& [name, bytes] : files) ASSERT_TRUE(engine::WriteFileAtomic(data() + "/" + name, bytes, 0644).ok());
  for (const char* folder : {"", "/files"}) ASSERT_EQ(::chmod((data() + folder).c_str(), 0755), 0);
  const auto before = Modes(data());
  ASSERT_EQ(before.at("."), 0755u);
  ASSERT_EQ(before.at("filesplayer.dat.bak"), 0644u);

  RunGame();
  ExpectPrivate();
}

}  // namespace
}  // namespace fw::app

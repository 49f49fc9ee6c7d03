// The driver's `savefile NAME PATH`: a save file copied into the persistent data directory; and
// `file NAME.MEMBER`, a member of a stored record as the game reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/driver.h"
#include "base/file_util.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"
#include "player/local_records.h"

namespace fw::app {
namespace {

// Works with two temporary folders: data is the game's data directory, scripts plays the folder a
// script lies in and holds one fixture to copy from.
class DriverSaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.ok() && scripts.ok());
    engine::Resources::Get().ClearTextOverrides();
    std::filesystem::create_directories(scripts.File("fixtures"));
    // The length is passed explicitly because the bytes begin with NUL and would count as an empty
    // C string. The - 1 drops the literal's terminator.
    std::ofstream(scripts.File("fixtures/saved.dat"), std::ios::binary).write(kBytes, sizeof kBytes - 1);
  }

  // Each call makes a new driver and clears both streams, so only the data folder carries over
  // from one run to the next, and out and err speak of the latest run alone. The result is 0 for a
  // script that went through and 2 for one that was refused.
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

  // The name follows "/files" without a separator: player.dat becomes filesplayer.dat, which lies
  // beside the folder "files" and not in it.
  std::string SaveFile(const std::string& name) { return data.path() + "/files" + name; }

  // A hex escape takes in every hex digit that follows, so the space after the last \xff is needed
  // to end it.
  static constexpr char kBytes[] = "\x00\x01\x00\x00\x00\xff\xff\xff\xff stand-in save bytes";
  engine::testing::TempDir data, scripts;
  std::ostringstream out, err;
};

// The second get shows that only the named file appears: shop.dat is still missing after
// player.dat was copied.
TEST_F(DriverSaveFileTest, CopiesTheFileNextToTheDataDirectory) {
  ASSERT_EQ(Run("savefile player.dat fixtures/saved.dat\nget file player.dat\nget file shop.dat\n", scripts.path()), 0)
      << err.str();
  EXPECT_EQ(out.str(), "true\nfalse\n");
  auto copied = engine::ReadFile(SaveFile("player.dat"));
  ASSERT_TRUE(copied.ok());
  // The expected string is built with its length too, so the comparison goes past the NUL bytes.
  EXPECT_EQ(*copied, std::string(kBytes, sizeof kBytes - 1));

  // An absolute path is taken as it stands, whatever the script's folder.
  ASSERT_EQ(Run("savefile shop.dat " + scripts.File("fixtures/saved.dat") + "\nexpect file shop.dat == true\n",
                "/nonexistent"),
            0)
      << err.str();
}

TEST_F(DriverSaveFileTest, RefusesNamesOutsideTheDataDirectoryAndMissingSources) {
  // Each name holds a slash, a backslash or two dots in a row. The last one, x..dat, names no
  // other folder but is refused all the same.
  const char* badNames[] = {"../player.dat", "sub/player.dat", "..", "a\\b.dat", "x..dat"};
  for (const char* name : badNames) {
    EXPECT_EQ(Run(std::string("savefile ") + name + " fixtures/saved.dat\n", scripts.path()), 2) << name;
    EXPECT_NE(err.str().find("a file name without a folder"), std::string::npos) << err.str();
  }
  EXPECT_EQ(Run("savefile player.dat fixtures/none.dat\n", scripts.path()), 2);
  EXPECT_NE(err.str().find("fixtures/none.dat"), std::string::npos) << err.str();
  // A relative path is not looked up in the working folder when the script has a folder.
  EXPECT_EQ(Run("savefile player.dat saved.dat\n", scripts.File("fixtures/none")), 2);

  // The folder was empty before the runs, so an exact listing also shows a partial copy such as
  // filesplayer.dat.
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(data.path())) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"files"});  // nothing was copied anywhere
  EXPECT_TRUE(std::filesystem::is_empty(data.File("files")));
}

// Writes a save file into the data folder, as the game would name it.
void Store(engine::testing::TempDir& data, const std::string& name, const std::string& bytes) {
  // Writing a std::string puts out its full size, so NUL bytes in an encoded record reach the
  // file.
  std::ofstream(data.path() + "/files" + name, std::ios::binary) << bytes;
}

// Sorted because a directory is read in no particular order, and the result is compared with a
// fixed list.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Stores one encoded record of each kind and reads members back as text. Members not set here,
// such as automerge and treepuffcount, show the defaults of their structs.
TEST_F(DriverSaveFileTest, FileMembersReadEveryStoredRecord) {
  LocalPlayerData player;
  player.id = 77;
  player.gold = 9'000'000'000;  // beyond 32 bits
  player.nickname = "푸프 two words";
  LocalShopData shop;
  shop.makepuff = 4;
  shop.deltaAutoMergeTime = 0.1f;
  LocalBasketData basket;  // an empty basket stores no text
  basket.highestpufflevel = 6;
  LocalAdventureData adventure;
  adventure.highestdistance = 1234.5678;
  // One entry inside the book and its last one, so that a shifted index or a short read shows.
  adventure.mybookinfo[3] = true;
  adventure.mybookinfo[79] = true;
  LocalAdsData ads;
  ads.freeAdCount = 2;
  FernwickPlayerData backup;
  backup.leaf = 12;
  backup.plusheart = 3;
  Store(data, "player.dat", Encode(player));
  Store(data, "shop.dat", Encode(shop));
  Store(data, "basket.dat", Encode(basket));
  Store(data, "adventure.dat", Encode(adventure));
  Store(data, "ads.dat", Encode(ads));
  Store(data, "fernwick_player.dat", Encode(backup));

  struct Case {
    const char* expr;
    // A std::string and not a pointer, because StartTickText() supplies one of the values at run
    // time.
    std::string value;
  };
  const Case cases[] = {
      {"player.dat.id", "77"},
      {"player.dat.gold", "9000000000"},
      {"player.dat.nickname", "푸프 two words"},
      {"player.dat.cs_code", ""},  // null
      {"shop.dat.makepuff", "4"},
      {"shop.dat.automerge", "1"},
      {"shop.dat.deltaAutoMergeTime", "0.1"},  // the float's shortest form, not 0.100000001
      {"basket.dat.basketpuff_str", ""},
      {"basket.dat.highestpufflevel", "6"},
      {"adventure.dat.highestdistance", "1234.5678"},
      {"adventure.dat.treepuffcount", "3"},
      {"adventure.dat.mybookinfo[3]", "true"},
      {"adventure.dat.mybookinfo[4]", "false"},
      {"adventure.dat.mybookinfo[79]", "true"},
      {"ads.dat.freeAdCount", "2"},
      {"ads.dat.lastWatchAdTime", StartTickText()},
      {"fernwick_player.dat.leaf", "12"},
      {"fernwick_player.dat.plusheart", "3"},
  };
  // All cases go into one script, and each get prints one line, even for an empty value. The whole
  // output is compared, so a missing or extra line shows too.
  std::string script, want;
  for (const Case& c : cases) {
    script += std::string("get file ") + c.expr + "\n";
    want += c.value + "\n";
  }
  ASSERT_EQ(Run(script, scripts.path()), 0) << err.str();
  EXPECT_EQ(out.str(), want);

  // The whole book: its 80 entries.
  ASSERT_EQ(Run("get file adventure.dat.mybookinfo\n", scripts.path()), 0) << err.str();
  const std::string book = out.str();
  // 80 entries are separated by 79 commas.
  EXPECT_EQ(std::count(book.begin(), book.end(), ','), 79);
  // rfind with position 0 tests for a prefix; "true" is the fourth word, which is index 3.
  EXPECT_EQ(book.rfind("false,false,false,true,false,", 0), 0u) << book.substr(0, 40);
  // The expected ending, with its commas and line break, is 12 characters long: entry 78 is false
  // and entry 79 true.
  EXPECT_EQ(book.substr(book.size() - 12), ",false,true\n");
}

// The main file is no record but its backup is. The member is read from the backup (1500), while
// the two plain names only ask whether the files exist; "bak" is not taken for a member.
TEST_F(DriverSaveFileTest, FileMembersComeFromTheBackupAsTheGameReadsThemAndNothingChanges) {
  LocalPlayerData saved;
  saved.gold = 1500;
  Store(data, "player.dat", "not a save record");
  Store(data, "player.dat.bak", Encode(saved));
  ASSERT_EQ(Run("get file player.dat.gold\nget file player.dat\nget file player.dat.bak\n", scripts.path()), 0)
      << err.str();
  EXPECT_EQ(out.str(), "1500\ntrue\ntrue\n");
  // Only looked at: the unreadable file is neither moved aside nor replaced by its backup.
  EXPECT_EQ(Listing(data.path()), (std::vector<std::string>{"files", "filesplayer.dat", "filesplayer.dat.bak"}));
  auto bytes = engine::ReadFile(SaveFile("player.dat"));
  ASSERT_TRUE(bytes.ok());
  // Still the bytes stored above, although the value came from the backup.
  EXPECT_EQ(*bytes, "not a save record");
}

TEST_F(DriverSaveFileTest, BadFileMembersAreRefused) {
  // The three files differ on purpose: adventure.dat can be read, shop.dat is there but unreadable
  // and has no backup, and player.dat is missing. Each leads to its own message.
  Store(data, "adventure.dat", Encode(LocalAdventureData{}));
  Store(data, "shop.dat", "garbage");
  struct Case {
    const char* line;
    const char* why;
  };
  for (const Case& c : {
           Case{"get file adventure.dat.glod", "adventure.dat has no member glod (members: highestdistance, "
                                               "totalmadepuff, treepuffcount, mybookinfo)"},
           Case{"get file adventure.dat.mybookinfo[80]", "no entry [80] (0 to 79)"},
           Case{"get file adventure.dat.mybookinfo[x]", "no entry [x]"},
           Case{"get file adventure.dat.treepuffcount[0]", "is not a list"},
           Case{"get file player.dat.gold", "player.dat cannot be read (missing)"},
           Case{"get file shop.dat.makepuff", "shop.dat cannot be read (LocalShopData: "},
           Case{"get file", "unknown expression"},
       }) {
    // Only a part of the message is compared, so a case can leave the end open, as the shop.dat
    // one does after the record's name.
    EXPECT_EQ(Run(std::string(c.line) + "\n", scripts.path()), 2) << c.line;
    EXPECT_NE(err.str().find(c.why), std::string::npos) << c.line << ": " << err.str();
  }
  // A file that is not a record, or not a member: whether it exists, as before.
  ASSERT_EQ(Run("get file adventure.dat.bak\nget file adventure.dat.corrupt-1\nget file notes.txt.gold\n", scripts.path()), 0)
      << err.str();
  // No record is called notes.txt, so the whole word is taken as a file name, and no such file
  // exists.
  EXPECT_EQ(out.str(), "false\nfalse\nfalse\n");
}

}  // namespace
}  // namespace fw::app

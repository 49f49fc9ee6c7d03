/*
 * Checks that the bytes of a backup either replace a player's local save files or leave them
 * untouched. ReadBackup is first tried alone on whole, damaged and foreign byte strings. The
 * fixture tests then write real save files, build the panel, hand bytes to its SetResult and look
 * at the disk, the live player state and the download icon. Saves reach the files through a queue
 * that Flush settles, so files are read back only after a flush.
 */
#include "ui/google_drive_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/local_data_manager.h"
#include "player/nrbf_test_stream.h"
#include "player/player_state_local.h"
#include "player/save_files_fixture.h"

namespace fw {
namespace {

using nrbf::test::StreamBytes;

// Apart from leaf, the restore test looks for each of these values in a file: gold and nickname in
// the player file, mybookinfo[3] in the adventure file, highestpufflevel in the basket file.
// Change one here and its check there has to follow.
FernwickPlayerData SampleBackup() {
  FernwickPlayerData record;
  record.gold = 777000;
  record.leaf = 42;
  record.nickname = "Restored";
  record.highestpufflevel = 4;
  record.mybookinfo[3] = true;
  return record;
}

TEST(ReadBackupTest, OnlyAWholeBackupRecordIsTaken) {
  const std::string whole = Encode(SampleBackup());
  LocalPlayerData player;
  // The same gold as the backup, so "another record" is refused for its class and not for its
  // contents.
  player.gold = 777000;
  // A backup record that holds one member: it decodes, the others taking their start values.
  const std::string oneMember = StreamBytes()
                                    .Header()
                                    .Library(2, "Assembly-CSharp")
                                    .ClassWithoutTypes(1, "FernwickPlayerData", {"gold"}, 2)
                                    .Typed(nrbf::Value::Int64(777000))
                                    .End()
                                    .str();
  // The plain decoder accepts the one-member record, so its refusal in the table below shows that
  // ReadBackup is stricter than Decode.
  ASSERT_TRUE(Decode<FernwickPlayerData>(oneMember).ok());
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;  // empty: taken
  };
  const std::vector<Case> cases = {
      {"whole", whole, ""},
      {"with bytes after its end", whole + "trailing", ""},
      {"empty", "", "FernwickPlayerData"},
      {"cut short", whole.substr(0, whole.size() / 2), "FernwickPlayerData"},
      {"not a stream", "<html>garbage", "FernwickPlayerData"},
      {"another record", Encode(player), "class 'LocalPlayerData'"},
      {"members missing", oneMember, "member 'id' is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = GoogleDriveAPI::ReadBackup(c.bytes);
    if (*c.why == '\0') {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, SampleBackup());
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_NE(read.error().find(c.why), std::string::npos) << read.error();
    }
  }
}

class DriveRestoreTest : public testing::SaveFilesFixture {
 protected:
  // The five local files of a player with `gold`, on disk.
  void SaveLocalFiles(int64_t gold) {
    player().gold = gold;
    LocalDataManager::Save(player(), {SaveFile::Player, SaveFile::Shop, SaveFile::Basket, SaveFile::Adventure,
                                      SaveFile::Ads});
    ASSERT_TRUE(LocalDataManager::Flush().ok());
    LocalDataManager::TakeWritten();
  }
  GoogleDriveAPI& Panel() {
    engine::GameObject& root = world->CreateObject("root");
    GoogleDriveAPI& panel = BuildDriveBackupPanel(root.AddChild("obj_backupButtons"));
    world->FlushAwake();
    Frames(1);
    return panel;
  }
  // Ten strings in a fixed order, each file followed by its .bak, so comparing two results with ==
  // covers the backups as well.
  std::vector<std::string> AllBytes() {
    std::vector<std::string> out;
    for (SaveFile f : {SaveFile::Player, SaveFile::Shop, SaveFile::Basket, SaveFile::Adventure, SaveFile::Ads}) {
      out.push_back(Bytes(LocalDataManager::PathOf(f)));
      out.push_back(Bytes(LocalDataManager::PathOf(f) + ".bak"));
    }
    return out;
  }
};

TEST_F(DriveRestoreTest, AGoodBackupReplacesTheFilesAndKeepsTheOldOnesAsBackups) {
  SaveLocalFiles(5);
  // Gold 6 is saved over gold 5, so 6 in the .bak after the restore means the latest save was kept
  // and not the earlier one.
  SaveLocalFiles(6);
  GoogleDriveAPI& panel = Panel();
  panel.SetResult(Encode(SampleBackup()));
  EXPECT_EQ(panel.sprite_download->spriteName, GoogleDriveAPI::kIconDone);
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  auto restored = Decode<LocalPlayerData>(Bytes(LocalDataManager::playerDataPath()));
  ASSERT_TRUE(restored.ok());
  EXPECT_EQ(restored->gold, 777000);
  EXPECT_EQ(restored->nickname, "Restored");
  // The save the restore replaced is kept beside it: the restore can be undone.
  auto kept = Decode<LocalPlayerData>(Bytes(LocalDataManager::playerDataPath() + ".bak"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->gold, 6);
  auto book = Decode<LocalAdventureData>(Bytes(LocalDataManager::adventureDataPath()));
  ASSERT_TRUE(book.ok());
  EXPECT_TRUE(book->mybookinfo[3]);
  auto basket = Decode<LocalBasketData>(Bytes(LocalDataManager::basketDataPath()));
  ASSERT_TRUE(basket.ok());
  EXPECT_EQ(basket->highestpufflevel, 4);
  // The live state is the restored one: a save made before the intro takes over keeps it.
  EXPECT_EQ(player().gold, 777000);
  LocalDataManager::Save(player(), {SaveFile::Player});
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_EQ(Decode<LocalPlayerData>(Bytes(LocalDataManager::playerDataPath()))->gold, 777000);
  EXPECT_TRUE(LogContains("Player data was set from google drive binary data"));
}

TEST_F(DriveRestoreTest, ABackupThatDoesNotReadChangesNothing) {
  SaveLocalFiles(5);
  SaveLocalFiles(6);
  const std::vector<std::string> before = AllBytes();
  GoogleDriveAPI& panel = Panel();
  LocalPlayerData other;
  other.gold = 1;
  // The length 9 is given because the first byte is zero: without it the constructor would stop
  // there and repeat the empty case.
  for (const std::string& bad : {std::string(), std::string("\x00\x01garbage", 9), Encode(other),
                                 Encode(SampleBackup()).substr(0, 300)}) {
    // Set to busy again in each round, so the download icon checked below comes from this
    // SetResult and not from the round before.
    panel.sprite_download->spriteName = GoogleDriveAPI::kIconBusy;
    panel.SetResult(bad);
    EXPECT_EQ(panel.sprite_download->spriteName, GoogleDriveAPI::kIconDownload);
    EXPECT_TRUE(LogContains("nothing was changed"));
  }
  // A write still waiting would be missed by the comparison; the flush brings it to disk first.
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_EQ(AllBytes(), before);
  EXPECT_EQ(player().gold, 6);
}

}  // namespace
}  // namespace fw

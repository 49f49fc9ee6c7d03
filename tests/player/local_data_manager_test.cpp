/*
 * Checks how the player's state travels to five save files and back, and what survives when a file
 * is missing, damaged or cannot be written. The save operations of PlayerState hand records to a
 * writer that works in the background, so tests call Flush before they look at raw files or plant
 * damage. Loading tries a file, then its .bak, and moves what does not read aside under a
 * .corrupt- name. LoadAllInto applies all five records or none, while LoadAll, the two fill calls
 * and Apply do the same in steps and let a lost record be replaced. Paths, the library name and
 * the captured log are shared state, so tests reset them as they go.
 */
#include "player/local_data_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "player/player_state.h"
#include "player/player_fields_sample.h"
#include "player/player_state_local.h"
#include "player/save_writer.h"
#include "save_files_fixture.h"

namespace fw {
namespace {

using F = SaveFile;
using Names = std::vector<std::string>;

// The order matters: the lost-file test stores each file's bytes by position in this list and
// compares them by the same index.
constexpr F kAllFiles[] = {F::Player, F::Shop, F::Basket, F::Adventure, F::Ads};

// Hands out pointers into p so that a case can set the twelve levels in a loop. They are valid
// only as long as p lives.
std::vector<int32_t*> UpgradeLevels(PlayerState& p) {
  return {&p.makepuff,         &p.automerge,         &p.treelevel,         &p.basketcap,
          &p.poopspeed,        &p.poopofftime,       &p.heartprobability,  &p.leafprobability,
          &p.reduceblockdamage, &p.reduceplanedamage, &p.reducebirddamage, &p.plusheart};
}

// Every field a save file keeps, compared one by one (the fields of the player record's table).
void ExpectSameSavedFields(PlayerState& want, PlayerState& got) {
  testing::ExpectSameRecordFields(want, got, "through the save files");
  EXPECT_EQ(got.BasketPuff.size(), want.BasketPuff.size());
}

// A case fills a state that starts with default values, so fields it does not touch are tested
// with those defaults.
struct StateCase {
  const char* name;
  std::function<void(PlayerState&)> fill;
};

const std::vector<StateCase>& StateCases() {
  // Built once and returned by reference. Other tests take entry 0 as their ordinary player, so
  // "typical" has to stay first.
  static const std::vector<StateCase> cases = {
      {"typical",
       [](PlayerState& p) {
         p.id = 123456789012;
         p.csCode = "AB12-CD34";
         p.gold = 987654321012;
         p.leaf = 4321;
         p.platformID = "g09876543210";
         p.nickName = "\xED\x91\xB8\xED\x94\x84";  // 푸프
         int32_t level = 2;
         // The levels become 2 to 13, all different, so two fields swapped in a record would show.
         for (int32_t* f : UpgradeLevels(p)) *f = level++;
         p.deltaAutoMergeTime = 37.25f;
         p.highestpufflevel = 5;
         // Each entry is a level, a state and a time, closed by a colon. The four times differ in
         // their number of decimals, so the text form is tested too.
         p.LoadPuffInfo("3,WORKING,0:5,RECOVER,12.5:1,NONE,1.234568:4,WORKING,60:");
         p.totalmadepuff = 100000;
         p.highestdistance = 4567.25;
         // Every third entry is set, so a shifted or inverted array would not compare equal.
         for (size_t i = 0; i < p.myBookInfo.size(); ++i) p.myBookInfo[i] = i % 3 == 0;
         p.treePuffCount = 7;
         p.FreeAdCount = 3;
         p.lastFreePaperBoxTime = "636500000000000000";
         p.lastWatchAdTime = "636600000000000000";
         p.lastFreeFebricBoxTime = "636700000000000000";
       }},
      {"absent and empty texts, empty basket",
       [](PlayerState& p) {
         p.csCode = std::nullopt;
         // An empty text stands next to absent ones: the two must come back as different values.
         p.platformID = std::string();
         p.nickName = std::nullopt;
         p.lastFreePaperBoxTime = "";
         p.lastWatchAdTime = "";
         p.lastFreeFebricBoxTime = "";
         p.BasketPuff.clear();
       }},
      {"extremes",
       [](PlayerState& p) {
         p.id = std::numeric_limits<int64_t>::min();
         p.csCode = "";
         p.gold = std::numeric_limits<int64_t>::max();
         p.leaf = -1;
         p.platformID = "p";
         std::string longName;
         // The literal is split because a hexadecimal escape takes in all hex digits that follow,
         // so "abc" directly after \x80 would be read as part of it. Each round adds 3 + 3 + 4 =
         // 10 bytes, which makes a name of 3000 bytes with characters of one, three and four
         // bytes.
         for (int i = 0; i < 300; ++i) longName += "\xEA\xB0\x80" "abc\xF0\x9F\x8C\xB1";  // 가abc🌱
         p.nickName = longName;
         bool low = true;
         // Neighbouring levels get opposite limits, so each one has to be kept at full width and
         // in its own place.
         for (int32_t* f : UpgradeLevels(p)) {
           *f = low ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
           low = !low;
         }
         p.deltaAutoMergeTime = -FLT_MAX;
         p.highestpufflevel = std::numeric_limits<int32_t>::max();
         std::string basket;
         // Gives 200 entries with levels 1 to 30. The 0.1 has no exact binary form, so it must
         // survive being turned into text and back.
         for (int i = 0; i < 200; ++i) basket += std::to_string(1 + i % 30) + (i % 2 ? ",RECOVER,0.1:" : ",WORKING,0:");
         p.LoadPuffInfo(basket);
         p.totalmadepuff = std::numeric_limits<int64_t>::max();
         // Infinity is not a finite number, and it still has to come back unchanged.
         p.highestdistance = std::numeric_limits<double>::infinity();
         p.myBookInfo.fill(true);
         p.treePuffCount = 0;
         p.FreeAdCount = std::numeric_limits<int32_t>::min();
       }},
  };
  return cases;
}

// The lines logged since the last call.
std::vector<std::string> TakeLog() { return engine::Log::TakeCaptured(); }

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Reports the names renamed into a folder, in the order the renames happened.
class RenameWatch {
 public:
  // Non-blocking mode lets Take stop once the queue is empty instead of waiting. IN_MOVED_TO
  // reports the new name of a rename, so the temporary name it had before is not seen.
  explicit RenameWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) < 0) {
      ::close(fd_);
      // With -1 here ok() reports the failure and the destructor does not close the descriptor a
      // second time.
      fd_ = -1;
    }
  }
  ~RenameWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Hands out the renames since the last call and removes them from the queue, so a call whose
  // result is dropped serves to forget earlier events.
  Names Take() {
    Names names;
    // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      // An empty queue gives -1 here, which is the normal way out of the loop.
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0) names.emplace_back(e->name);
        // Events vary in size, because len counts the name with its padding. For filesplayer.dat
        // the 15 letters and the end mark take 16 bytes, so with the 16-byte header the next event
        // starts 32 bytes on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

class LocalDataManagerTest : public testing::SaveFilesFixture {
 protected:
  // Writes all five files from the state through the save operations.
  void SaveAll(PlayerState& p) {
    // Three operations cover all five files: the first writes basket, player and adventure, the
    // second adds shop and the third ads. The player file is part of each.
    p.SaveGameInfo();
    p.SaveShopInfo();
    p.SaveAdInfo();
    ASSERT_TRUE(LocalDataManager::Flush().ok());
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static LocalPlayerData WithGold(int64_t gold) {
    LocalPlayerData d;
    d.gold = gold;
    return d;
  }
  // Decodes the bytes on disk without going through LoadData, so looking at a damaged file neither
  // moves it aside nor reads its backup. A file that does not decode gives -1.
  static int64_t GoldIn(const std::string& path) {
    auto r = Decode<LocalPlayerData>(testing::SaveFilesFixture::Bytes(path));
    return r ? r->gold : -1;
  }
  void ExpectFailedSaveLosesNothing(const std::function<void()>& block, const std::function<void()>& unblock,
                                    const std::string& errorText);
  // Names in the data folder other than the persistent data directory itself.
  Names Entries() {
    Names names = dir.Entries();
    // The directory may or may not exist depending on the test, so it is left out of the
    // comparisons.
    std::erase(names, std::string("files"));
    return names;
  }
};

TEST_F(LocalDataManagerTest, PathsAreTheDataDirectoryWithTheNameAppended) {
  // File names are added to this path with no separator, so "files" and "player.dat" give
  // filesplayer.dat next to the directory.
  const std::string root = dir.path() + "/files";
  EXPECT_EQ(LocalDataManager::rootDataPath(), root);
  const std::pair<const std::string& (*)(), const char*> cases[] = {
      {&LocalDataManager::playerDataPath, "player.dat"},
      {&LocalDataManager::shopDataPath, "shop.dat"},
      {&LocalDataManager::basketDataPath, "basket.dat"},
      {&LocalDataManager::adventureDataPath, "adventure.dat"},
      {&LocalDataManager::adsDataPath, "ads.dat"},
      {&LocalDataManager::fernwickPlayerDataPath, "fernwick_player.dat"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(path(), dir.path() + "/files" + name) << name;
  for (F f : kAllFiles) EXPECT_EQ(LocalDataManager::PathOf(f), root + SaveFileName(f));

  // The files lie beside the directory, not in it.
  PlayerState p;
  p.SaveAdInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_TRUE(engine::FileExists(dir.File("filesads.dat")));
  EXPECT_TRUE(!std::filesystem::exists(root) || std::filesystem::is_empty(root));
}

TEST_F(LocalDataManagerTest, PathsFollowTheDataFolder) {
  engine::testing::TempDir other;
  ASSERT_TRUE(other.ok());
  engine::Paths::SetDataDir(other.path());
  // The new folder counts at once, without a call to RecomputePaths; calling it afterwards must
  // leave the paths right as well.
  EXPECT_EQ(LocalDataManager::playerDataPath(), other.path() + "/filesplayer.dat");
  LocalDataManager::RecomputePaths();
  EXPECT_EQ(LocalDataManager::shopDataPath(), other.path() + "/filesshop.dat");

  // Without a data folder nothing is written or read, and the save is still listed.
  engine::Paths::SetDataDir("");
  EXPECT_EQ(LocalDataManager::rootDataPath(), "");
  EXPECT_EQ(LocalDataManager::playerDataPath(), "");
  // Empties the list of written files, so the next call shows only what SaveShopInfo asked for.
  LocalDataManager::TakeWritten();
  player().SaveShopInfo();
  EXPECT_EQ(LocalDataManager::TakeWritten(), (std::vector<F>{F::Shop, F::Player}));
  EXPECT_FALSE(LocalDataManager::isSavedAllLocal());
  EXPECT_FALSE(LocalDataManager::LoadData<LocalPlayerData>(LocalDataManager::playerDataPath()).ok());
  // Having nowhere to write is not reported as a failed write.
  EXPECT_TRUE(LocalDataManager::Flush().ok());
  // The folder used before must not receive the save either. The next check looks at the root
  // directory, where an empty folder name joined with "/filesshop.dat" would end up.
  EXPECT_TRUE(other.Entries().empty());
  EXPECT_FALSE(engine::FileExists("/filesshop.dat"));

  // Points back to the fixture's folder, because the other one is removed when this test ends.
  engine::Paths::SetDataDir(dir.path());
  EXPECT_EQ(LocalDataManager::playerDataPath(), dir.path() + "/filesplayer.dat");
}

TEST_F(LocalDataManagerTest, EveryFieldRoundTripsThroughTheFiveFiles) {
  for (const StateCase& c : StateCases()) {
    SCOPED_TRACE(c.name);
    PlayerState saved;
    c.fill(saved);
    // Both values differ from their defaults, so the zeros found after loading show that they were
    // not stored.
    saved.tutorial = 10;  // neither is part of any record
    saved.Language = 2;
    SaveAll(saved);

    // A fresh state is loaded, so values that match can only have come from the files.
    PlayerState loaded;
    ASSERT_TRUE(LocalDataManager::LoadAllInto(loaded));
    ExpectSameSavedFields(saved, loaded);
    EXPECT_EQ(loaded.tutorial, 0);
    EXPECT_EQ(loaded.Language, 0);
  }
}

TEST_F(LocalDataManagerTest, TheBackupRecordCarriesEveryField) {
  for (const StateCase& c : StateCases()) {
    SCOPED_TRACE(c.name);
    PlayerState here;
    c.fill(here);
    // This single record holds what the five files hold together, so it alone must be able to
    // rebuild the state.
    LocalDataManager::SaveData(MakeFernwickPlayerData(here), LocalDataManager::fernwickPlayerDataPath());
    auto backup = LocalDataManager::LoadData<FernwickPlayerData>(LocalDataManager::fernwickPlayerDataPath());
    ASSERT_TRUE(backup.ok()) << backup.error();

    PlayerState restored;
    restored.SetFernwickPlayerData(*backup);
    ExpectSameSavedFields(here, restored);

    // A download rewrites the five files from it, in this order, and the next start reads them.
    LocalDataManager::TakeWritten();
    // The watch starts after the backup record has been saved and read, so it sees only the
    // renames of the rewrite.
    RenameWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());
    LocalDataManager::OverwriteLocalDataFromGdrive(*backup);
    ASSERT_TRUE(LocalDataManager::Flush().ok());
    Names order;
    // From the second case on the files already exist and their .bak renames are seen too; only
    // the names of the save files count for the order.
    for (const std::string& name : watch.Take())
      if (name.ends_with(".dat")) order.push_back(name);
    EXPECT_EQ(order, (Names{"filesplayer.dat", "filesshop.dat", "filesbasket.dat", "filesadventure.dat",
                            "filesads.dat"}));
    PlayerState nextStart;
    ASSERT_TRUE(LocalDataManager::LoadAllInto(nextStart));
    ExpectSameSavedFields(here, nextStart);
  }
}

TEST_F(LocalDataManagerTest, AnEmptyBasketIsStoredAsAnAbsentText) {
  PlayerState empty;
  SaveAll(empty);
  auto basket = LocalDataManager::LoadData<LocalBasketData>(LocalDataManager::basketDataPath());
  ASSERT_TRUE(basket.ok()) << basket.error();
  // The empty basket is stored as no text at all, and that is what lets loading tell it from a
  // basket to apply.
  EXPECT_FALSE(basket->basketpuff_str.has_value());

  PlayerState fresh;
  ASSERT_TRUE(LocalDataManager::LoadAllInto(fresh));
  EXPECT_TRUE(fresh.BasketPuff.empty());
  // Reading an absent basket text leaves whatever basket the state holds.
  PlayerState holding;
  holding.LoadPuffInfo("2,WORKING,0:");
  ASSERT_TRUE(LocalDataManager::LoadAllInto(holding));
  EXPECT_EQ(holding.SaveBasketPuffInfo(), std::optional<std::string>("2,WORKING,0:"));
}

TEST_F(LocalDataManagerTest, AbsentTimeStampsKeepTheStateValue) {
  // LoadAllInto needs all five files, so a full set is saved before the ads file is replaced by a
  // hand-made record.
  SaveAll(player());
  LocalAdsData ads;
  ads.freeAdCount = 5;
  ads.lastFreeFabricBoxTime = std::nullopt;
  ads.lastFreePaperBoxTime = std::nullopt;
  ads.lastWatchAdTime = "636600000000000000";
  LocalDataManager::SaveData(ads, LocalDataManager::adsDataPath());

  PlayerState p;
  ASSERT_TRUE(LocalDataManager::LoadAllInto(p));
  EXPECT_EQ(p.FreeAdCount, 5);
  // The absent stamps leave the value a new state begins with, while the stamp and the counter
  // that are present replace theirs.
  EXPECT_EQ(p.lastFreeFebricBoxTime, StartTickText());
  EXPECT_EQ(p.lastFreePaperBoxTime, StartTickText());
  EXPECT_EQ(p.lastWatchAdTime, "636600000000000000");
}

TEST_F(LocalDataManagerTest, AllFiveFilesMustExist) {
  EXPECT_FALSE(LocalDataManager::isSavedAllLocal());
  SaveAll(player());
  EXPECT_TRUE(LocalDataManager::isSavedAllLocal());
  // The first files become .bak copies in this second round, so the loop can show that a backup
  // does not stand in for its file.
  SaveAll(player());  // now each has a backup too

  const std::string backupRecord = LocalDataManager::fernwickPlayerDataPath();
  LocalDataManager::SaveData(MakeFernwickPlayerData(player()), backupRecord);
  for (F missing : kAllFiles) {
    SCOPED_TRACE(SaveFileName(missing));
    const std::string path = LocalDataManager::PathOf(missing);
    const std::string held = path + ".held";
    // The file is renamed away and back again, so every round starts with the full set and the
    // same bytes.
    ASSERT_EQ(::rename(path.c_str(), held.c_str()), 0);
    EXPECT_TRUE(engine::FileExists(path + ".bak"));
    EXPECT_FALSE(LocalDataManager::isSavedAllLocal());  // neither its backup nor the backup record counts
    ASSERT_EQ(::rename(held.c_str(), path.c_str()), 0);
    EXPECT_TRUE(LocalDataManager::isSavedAllLocal());
  }
}

TEST_F(LocalDataManagerTest, AnUnreadableFileIsMovedAsideAndItsBackupRead) {
  const std::string path = LocalDataManager::playerDataPath();
  const std::string good = Encode(WithGold(41));
  const std::string shopStream = Encode(LocalShopData{});
  const std::pair<const char*, std::string> corruptions[] = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not a stream", "not a save file at all"},
      {"another record", shopStream},
  };
  int n = 0;
  for (const auto& [what, bytes] : corruptions) {
    SCOPED_TRACE(what);
    ++n;
    // Gold 41 is written first and becomes the backup when 42 is written. The bad bytes then
    // replace 42, so the best that can be read is the older 41.
    LocalDataManager::SaveData(WithGold(41), path);
    ASSERT_TRUE(LocalDataManager::Flush().ok());  // two writes, not one that replaced the other
    LocalDataManager::SaveData(WithGold(42), path);
    ASSERT_TRUE(LocalDataManager::Flush().ok());
    ASSERT_EQ(GoldIn(path + ".bak"), 41);
    Put(path, bytes);
    TakeLog();

    auto read = LocalDataManager::LoadData<LocalPlayerData>(path);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->gold, 41);
    // The number rises with each round, because the files set aside earlier are still there and
    // must not be overwritten.
    const std::string aside = path + ".corrupt-" + std::to_string(n);
    EXPECT_EQ(Bytes(aside), bytes);  // kept, never deleted
    EXPECT_EQ(GoldIn(path), 41);     // put back from the backup
    EXPECT_EQ(GoldIn(path + ".bak"), 41);
    const auto log = TakeLog();
    EXPECT_TRUE(Contains(log, "moved aside to " + aside));
    EXPECT_TRUE(Contains(log, "read from its backup"));
  }
}

TEST_F(LocalDataManagerTest, AFileThatDoesNotReadIsNotMadeTheBackup) {
  const std::string path = LocalDataManager::playerDataPath();
  player().gold = 1;
  player().SaveShopInfo();
  player().gold = 2;
  player().SaveShopInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  // Planted after the flush, so no waiting write can cover it, and the next save finds a file on
  // disk that does not read.
  Put(path, "garbage");
  player().gold = 3;
  player().SaveShopInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_EQ(GoldIn(path), 3);
  EXPECT_EQ(GoldIn(path + ".bak"), 1);  // the last good save before the damage
}

TEST_F(LocalDataManagerTest, ALostFileFailsTheStartAndLeavesTheState) {
  PlayerState saved;
  StateCases()[0].fill(saved);
  SaveAll(saved);  // one write each: no backups yet
  const std::string basket = LocalDataManager::basketDataPath();
  const std::string lostCases[] = {"without a backup", "with a backup that does not read either"};
  for (const std::string& c : lostCases) {
    SCOPED_TRACE(c);
    // Only the basket is damaged. The other four files read well, and still none of their values
    // may reach the state.
    Put(basket, "broken");
    if (c != lostCases[0]) Put(basket + ".bak", "broken too");
    TakeLog();

    PlayerState& p = player();
    p.gold = 77;
    p.LoadPuffInfo("1,WORKING,0:");
    const PlayerState before = p;
    EXPECT_FALSE(LocalDataManager::LoadAllInto(p));
    // The comparison takes its states by non-const reference, so the const snapshot is copied
    // first.
    PlayerState copy = before;
    ExpectSameSavedFields(copy, p);
    const auto log = TakeLog();
    EXPECT_TRUE(Contains(log, "save file lost: " + basket)) << ::testing::PrintToString(log);
    EXPECT_FALSE(Contains(log, "save file lost: " + LocalDataManager::playerDataPath()));
    // Moved aside, so the next start takes the road of a missing file.
    EXPECT_FALSE(engine::FileExists(basket));
    EXPECT_FALSE(engine::FileExists(basket + ".bak"));
    EXPECT_FALSE(LocalDataManager::isSavedAllLocal());
    // Writes the basket again, along with player and adventure, so the second round starts with
    // all five files.
    saved.SaveGameInfo();
    ASSERT_TRUE(LocalDataManager::Flush().ok());
  }
  Names aside;
  for (const std::string& name : Entries())
    if (name.find(".corrupt-") != std::string::npos) aside.push_back(name);
  // Numbers are counted for each path by itself: the basket was set aside in both rounds, its
  // backup only in the second, so the backup starts at 1.
  EXPECT_EQ(aside, (Names{"filesbasket.dat.bak.corrupt-1", "filesbasket.dat.corrupt-1", "filesbasket.dat.corrupt-2"}));
}

// Whether the record of file `f` among `r` is the one the state `s` makes.
bool SameRecord(F f, const SavedRecords& r, const PlayerState& s) {
  switch (f) {
    case F::Player: return r.player == MakeLocalPlayerData(s);
    case F::Shop: return r.shop == MakeLocalShopData(s);
    case F::Basket: return r.basket == MakeLocalBasketData(s);
    case F::Adventure: return r.adventure == MakeLocalAdventureData(s);
    case F::Ads: return r.ads == MakeLocalAdsData(s);
  }
  return false;
}

TEST_F(LocalDataManagerTest, ALostFileLosesItsOwnRecordOnly) {
  PlayerState saved;
  StateCases()[0].fill(saved);
  PlayerState backedUp;  // an older save, as a backup upload keeps it
  StateCases()[0].fill(backedUp);
  // These values differ from the ones in the typical save, so a record taken from the backup
  // record can be told from one read from its file.
  backedUp.gold = 5;
  backedUp.makepuff = 9;
  backedUp.LoadPuffInfo("7,WORKING,0:");
  backedUp.treePuffCount = 1;
  backedUp.FreeAdCount = 4;
  const PlayerState fresh;
  for (bool withBackupRecord : {true, false}) {
    for (F lost : kAllFiles) {
      SCOPED_TRACE(std::string(SaveFileName(lost)) + (withBackupRecord ? ", backup record" : ", no backup record"));
      // Each of the ten rounds has a folder of its own, so files set aside or backed up in one
      // round cannot affect the next.
      engine::testing::TempDir folder;
      ASSERT_TRUE(folder.ok());
      engine::Paths::SetDataDir(folder.path());
      SaveAll(saved);
      // SaveAll hands over the player file more than once and may have left a backup. Removing a
      // name that does not exist is not an error here.
      for (F f : kAllFiles) std::filesystem::remove(LocalDataManager::PathOf(f) + ".bak");  // none reads
      if (withBackupRecord)
        LocalDataManager::SaveData(MakeFernwickPlayerData(backedUp), LocalDataManager::fernwickPlayerDataPath());
      ASSERT_TRUE(LocalDataManager::Flush().ok());
      Put(LocalDataManager::PathOf(lost), "broken");
      std::vector<std::string> before;
      // The bytes are taken after the damage is planted and before loading, so any change that
      // loading makes to a readable file would show.
      for (F f : kAllFiles) before.push_back(Bytes(LocalDataManager::PathOf(f)));
      LocalDataManager::TakeWritten();
      TakeLog();

      EXPECT_TRUE(LocalDataManager::AnySaveOnDevice());
      SavedRecords records = LocalDataManager::LoadAll();
      EXPECT_EQ(records.Lost(), std::vector<F>{lost});
      // Answers whether the gap was filled. Without a backup record the lost file stays listed,
      // and the start values have to be asked for.
      EXPECT_EQ(LocalDataManager::FillFromBackupRecord(records), withBackupRecord);
      if (!withBackupRecord) {
        EXPECT_EQ(records.Lost(), std::vector<F>{lost});
        LocalDataManager::FillWithStartValues(records);
      }
      EXPECT_TRUE(records.Lost().empty());
      for (F f : kAllFiles) {
        // Only the lost record changes its source. With the player file lost, gold is the 5 of the
        // backup record, while makepuff comes from the shop file and stays 2, not the 9 of the
        // older save.
        const PlayerState& source = f != lost ? saved : withBackupRecord ? backedUp : fresh;
        EXPECT_TRUE(SameRecord(f, records, source)) << SaveFileName(f);
      }
      // Applying to a new state and building the records again shows that Apply passes on every
      // record, the replaced one included.
      PlayerState applied;
      LocalDataManager::Apply(records, applied);
      for (F f : kAllFiles) EXPECT_TRUE(SameRecord(f, records, applied)) << "applied " << SaveFileName(f);

      // Nothing written: the files that read are as they were, the broken one is kept aside.
      EXPECT_TRUE(LocalDataManager::TakeWritten().empty());
      ASSERT_TRUE(LocalDataManager::Flush().ok());
      for (size_t i = 0; i < std::size(kAllFiles); ++i) {
        if (kAllFiles[i] == lost) continue;
        EXPECT_EQ(Bytes(LocalDataManager::PathOf(kAllFiles[i])), before[i]);
      }
      EXPECT_EQ(Bytes(LocalDataManager::PathOf(lost) + ".corrupt-1"), "broken");
      const auto log = TakeLog();
      EXPECT_TRUE(Contains(log, "save file lost: " + LocalDataManager::PathOf(lost)));
      const std::string told = withBackupRecord ? " was lost: its record is taken from the backup record"
                                                : " was lost and no copy of it reads: its record starts again from "
                                                  "the values of a new player";
      EXPECT_TRUE(Contains(log, std::string("save file ") + SaveFileName(lost) + told))
          << ::testing::PrintToString(log);
    }
  }
  // The last round's folder is gone by now, so the shared path goes back to the fixture's.
  engine::Paths::SetDataDir(dir.path());
}

TEST_F(LocalDataManagerTest, ABackupRecordThatDoesNotReadFillsNothing) {
  SaveAll(player());
  const std::string backup = LocalDataManager::fernwickPlayerDataPath();
  Put(LocalDataManager::shopDataPath(), "broken");
  Put(backup, "broken too");
  // Only the shop file is damaged, so the other four records are known. Trying the unreadable
  // backup record must not disturb them.
  SavedRecords records = LocalDataManager::LoadAll();
  EXPECT_FALSE(LocalDataManager::FillFromBackupRecord(records));
  EXPECT_EQ(records.Lost(), std::vector<F>{F::Shop});
  EXPECT_TRUE(records.AnyKnown());
  EXPECT_EQ(Bytes(backup + ".corrupt-1"), "broken too");  // kept aside, never deleted
}

TEST_F(LocalDataManagerTest, AnySaveOnTheDeviceCounts) {
  EXPECT_FALSE(LocalDataManager::AnySaveOnDevice());  // a new installation
  const std::string backup = LocalDataManager::fernwickPlayerDataPath();
  const std::string ads = LocalDataManager::adsDataPath();
  // Each of the four files is tried as the only one. Its content is no save at all, because mere
  // existence is what counts here.
  for (const std::string& only : {ads, ads + ".bak", backup, backup + ".bak"}) {
    SCOPED_TRACE(only);
    Put(only, "anything");
    EXPECT_TRUE(LocalDataManager::AnySaveOnDevice());
    ASSERT_EQ(::unlink(only.c_str()), 0);
    EXPECT_FALSE(LocalDataManager::AnySaveOnDevice());
  }
  // A file that was moved aside is no longer a save, so a folder holding nothing else counts as a
  // new installation.
  Put(ads + ".corrupt-1", "moved aside");
  EXPECT_FALSE(LocalDataManager::AnySaveOnDevice());
}

// A save while the disk refuses writes: the save fails with the path and the error, and the files
// on disk (saves and backups) stay as they were.
void LocalDataManagerTest::ExpectFailedSaveLosesNothing(const std::function<void()>& block,
                                                        const std::function<void()>& unblock,
                                                        const std::string& errorText) {
  player().gold = 7;
  // Saved twice so that each file has a backup: file and backup both hold gold 7 when the block
  // begins.
  SaveAll(player());
  SaveAll(player());
  const Names before = Entries();
  block();
  player().gold = 8;
  player().SaveShopInfo();
  // The flush has to come before the unblocking. The writer works on its own thread, and a write
  // still waiting would otherwise succeed.
  const engine::Status st = LocalDataManager::Flush();
  // Lifted before any assertion, so a failed one cannot leave the limit or the folder mode behind
  // for other tests.
  unblock();
  const auto log = TakeLog();

  ASSERT_FALSE(st.ok());
  // SaveShopInfo writes shop and then player. The returned error names the shop file, and the
  // failure of the player file is looked for in the log.
  EXPECT_NE(st.error().find(LocalDataManager::shopDataPath()), std::string::npos) << st.error();
  EXPECT_NE(st.error().find(errorText), std::string::npos) << st.error();
  EXPECT_TRUE(Contains(log, "save failed: cannot write " + LocalDataManager::playerDataPath()))
      << ::testing::PrintToString(log);
  EXPECT_EQ(Entries(), before);  // no temporary file left
  auto read = LocalDataManager::LoadData<LocalPlayerData>(LocalDataManager::playerDataPath());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->gold, 7);
  EXPECT_EQ(GoldIn(LocalDataManager::playerDataPath() + ".bak"), 7);
  // The remaining files must still form a full set that loads.
  PlayerState p;
  EXPECT_TRUE(LocalDataManager::LoadAllInto(p));
}

TEST_F(LocalDataManagerTest, AFullDiskLosesNothing) {
  // A cap on the size of the files this process writes fails the write half-way, as a full disk
  // does (EFBIG instead of the signal).
  struct rlimit oldLimit {};
  // Both old settings live outside the two functions, because the first one stores them and the
  // second one puts them back.
  struct sigaction oldAction {};
  ExpectFailedSaveLosesNothing(
      [&] {
        struct sigaction ignore {};
        // The default action of this signal ends the process. With the signal ignored, the write
        // returns an error that the writer can report.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit);
        // Starts as a copy, so the hard limit stays as it was; lowering only the soft one allows
        // it to be raised again afterwards.
        struct rlimit small = oldLimit;
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      },
      [&] {
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        ::sigaction(SIGXFSZ, &oldAction, nullptr);
      },
      "File too large");
}

TEST_F(LocalDataManagerTest, AReadOnlyFolderLosesNothing) {
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // Root can write in spite of the mode bits, and the save would then succeed. The test tries this
  // out and skips itself where the mode has no effect.
  const bool binds = ::access(dir.path().c_str(), W_OK) != 0;
  // Made writable again before the possible skip, so the folder can be cleaned up in either case.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (!binds) GTEST_SKIP() << "folder permissions do not bind this user";
  ExpectFailedSaveLosesNothing([&] { ::chmod(dir.path().c_str(), 0555); },
                               [&] { ::chmod(dir.path().c_str(), 0755); }, "Permission denied");
}

TEST_F(LocalDataManagerTest, FailedWritesAreLoggedWithThePath) {
  player().SaveShopInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  // A folder where the file should be: the write cannot replace it.
  const std::string path = LocalDataManager::shopDataPath();
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  TakeLog();
  // Writes shop and then player, but only the shop path is blocked; the last check shows that the
  // player file still decodes.
  player().SaveShopInfo();
  EXPECT_FALSE(LocalDataManager::Flush().ok());
  const auto log = TakeLog();
  EXPECT_TRUE(Contains(log, "save failed: cannot write " + path)) << ::testing::PrintToString(log);
  EXPECT_TRUE(LocalDataManager::Flush().ok());  // each failure is reported once
  EXPECT_GT(GoldIn(LocalDataManager::playerDataPath()), -1);
}

TEST_F(LocalDataManagerTest, EachSaveWritesItsFilesInOrderEachAfterItsBackup) {
  // Every file must exist beforehand, because a first write has nothing to turn into a backup.
  SaveAll(player());
  RenameWatch watch(dir.path());
  ASSERT_TRUE(watch.ok());
  struct Case {
    void (PlayerState::*op)();
    std::vector<F> files;
  };
  const Case cases[] = {
      {&PlayerState::SaveGameInfo, {F::Basket, F::Player, F::Adventure}},
      {&PlayerState::SaveShopInfo, {F::Shop, F::Player}},
      {&PlayerState::SaveAdventureInfo, {F::Adventure, F::Player}},
      {&PlayerState::SaveAdInfo, {F::Ads, F::Player}},
  };
  for (const Case& c : cases) {
    // Drops the renames left from setting up or from the case before.
    watch.Take();
    (player().*c.op)();
    ASSERT_TRUE(LocalDataManager::Flush().ok());
    Names want;
    for (F f : c.files) {
      // The .bak name comes first for each file, so SaveShopInfo gives four renames: shop backup,
      // shop, player backup, player.
      want.push_back(NameOf(f) + ".bak");
      want.push_back(NameOf(f));
    }
    EXPECT_EQ(watch.Take(), want);
  }
}

TEST_F(LocalDataManagerTest, TheLatestSaveWins) {
  // The 300 saves follow each other without a flush, so many may still be waiting when the files
  // are loaded. Both loads must give the last one, 300.
  for (int64_t gold = 1; gold <= 300; ++gold) {
    player().gold = gold;
    player().makepuff = static_cast<int32_t>(gold);
    player().SaveShopInfo();
  }
  auto p = LocalDataManager::LoadData<LocalPlayerData>(LocalDataManager::playerDataPath());
  auto s = LocalDataManager::LoadData<LocalShopData>(LocalDataManager::shopDataPath());
  ASSERT_TRUE(p.ok() && s.ok());
  EXPECT_EQ(p->gold, 300);
  EXPECT_EQ(s->makepuff, 300);
}

TEST_F(LocalDataManagerTest, ASaveHoldsTheStateAndLibraryNameOfItsCall) {
  // The writer encodes later, on its own thread: what it writes must be what the call saw.
  const std::string name = "Fernwick.Scripts, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";
  LocalDataManager::SetLibraryName(name);
  player().gold = 41;
  player().SaveShopInfo();
  // A writer that looked up the name or the state only when encoding could find the default name
  // or gold 42, and the checks below would fail.
  LocalDataManager::SetLibraryName(kSaveLibraryName);
  player().gold = 42;  // changed before the writer got to the file
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  EXPECT_NE(Bytes(LocalDataManager::playerDataPath()).find(name), std::string::npos);
  auto read = LocalDataManager::LoadData<LocalPlayerData>(LocalDataManager::playerDataPath());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->gold, 41);
}

TEST_F(LocalDataManagerTest, TheWriterReportsAFailingEncodeAndLeavesTheFile) {
  const std::string path = dir.File("record.dat");
  const std::string other = dir.File("other.dat");
  // Plays the part of decoding a record: bytes that begin with "good" count as readable.
  auto good = [](std::string_view bytes) { return bytes.rfind("good", 0) == 0; };
  {
    SaveWriter writer;
    writer.Write(path, "good 1", good);
    ASSERT_TRUE(writer.Flush().ok());
    // The exception is thrown while the writer encodes. It must come back as the error of Flush
    // with its message, and the file must keep its old bytes.
    writer.WriteEncoded(path, []() -> std::string { throw std::runtime_error("no record"); }, good);
    const engine::Status st = writer.Flush();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error().find("no record"), std::string::npos) << st.error();
    EXPECT_EQ(Bytes(path), "good 1");
    // Mixed hand-offs keep their order; the later of two for the same file wins.
    writer.WriteEncoded(path, [] { return std::string("good 2"); }, good);
    // Whether "good 3" reaches the disk before "good 4" replaces it depends on timing, so only the
    // final content of this file is checked.
    writer.Write(other, "good 3", good);
    writer.WriteEncoded(other, [] { return std::string("good 4"); }, good);
    ASSERT_TRUE(writer.Flush().ok());
  }
  EXPECT_EQ(Bytes(path), "good 2");
  EXPECT_EQ(Bytes(other), "good 4");
  // The failed encode in between left no trace: the backup is the last version that was really
  // written before "good 2".
  EXPECT_EQ(Bytes(path + ".bak"), "good 1");
}

TEST_F(LocalDataManagerTest, StrayFilesOfEndedProcessesAreRemoved) {
  // This value stays in place when the system's limit cannot be opened. One above the limit is a
  // process number that cannot be running.
  long pidMax = 4194304;
  std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
  const std::string gone = std::to_string(pidMax + 1);  // no process can have it
  const std::string self = std::to_string(::getpid());
  // Three forms of leftover names, all belonging to the player file and to a process that has
  // ended.
  const Names stray = {"filesplayer.dat.tmp-" + gone + "-3", "filesplayer.dat.bak.tmp-" + gone + "-0",
                       "filesplayer.dat.bak-link-" + gone};
  // Each of these lacks one condition: the test's own process is running, process 1 is running,
  // "x" is no process number, the shop file is not written here, and "datx" is another file's
  // name.
  const Names kept = {"filesplayer.dat.tmp-" + self + "-999", "filesplayer.dat.tmp-1-0", "filesplayer.dat.tmp-x",
                      "filesshop.dat.tmp-" + gone + "-1", "filesplayer.datx.tmp-" + gone + "-1"};
  for (const auto& names : {stray, kept})
    for (const std::string& name : names) Put(dir.File(name), "x");

  player().SaveAdInfo();  // ads and player: the shop file is not written
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  // No .bak is expected, since both files are written for the first time. The list is sorted to
  // match the order in which Entries gives the names.
  Names want = kept;
  for (const char* n : {"filesads.dat", "filesplayer.dat"}) want.push_back(n);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Entries(), want);
}

TEST_F(LocalDataManagerTest, TheLibraryNameIsWrittenIntoTheStreams) {
  const std::string name = "Fernwick.Scripts, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
  LocalDataManager::SetLibraryName(name);
  player().gold = 5;
  player().SaveShopInfo();
  ASSERT_TRUE(LocalDataManager::Flush().ok());
  // The name is shared by all saves, so it is put back, and only after the flush has finished this
  // one.
  LocalDataManager::SetLibraryName(kSaveLibraryName);
  EXPECT_NE(Bytes(LocalDataManager::playerDataPath()).find(name), std::string::npos);
  EXPECT_EQ(Bytes(LocalDataManager::playerDataPath()).find(kSaveLibraryName), std::string::npos);
  // A stream with another library name must still decode, so reading does not depend on the name
  // now set.
  auto read = LocalDataManager::LoadData<LocalPlayerData>(LocalDataManager::playerDataPath());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->gold, 5);
}

}  // namespace
}  // namespace fw

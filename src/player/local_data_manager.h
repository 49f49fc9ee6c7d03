#pragma once
// The five local save files (player, shop, basket, adventure, ads) and the backup record file:
// where they lie, writing them and reading them back.
//
// Paths. Each path is the persistent data directory's path with the file name appended directly,
// with no separator ("<data>/files" + "player.dat" = "<data>/filesplayer.dat"), so the files lie
// beside that directory; earlier installations keep their files there. The paths are computed
// when first used once the data folder is set, and again when the data folder changes.
//
// Writing. A copy of the record is handed to one background writer, which encodes it and writes
// the files in the order of the calls; each file keeps its previous good save as
// "<path>.bak" and is replaced atomically (the sequence and why a crash cannot lose a save are in
// save_writer.h). `Flush` waits until everything queued is on disk: the game calls it before it
// quits, and every read below flushes first, so a read always sees the latest save. A failed
// write (full disk, read-only folder) is logged with the path and the error, on the calling
// thread at the next save or flush, and leaves the files on disk as they were.
//
// Reading a file F (`LoadData`). F is read. When F exists but does not hold a readable record,
// it is renamed to "F.corrupt-<n>" (never deleted) and F.bak is read instead; a good F.bak is also
// copied back to F, so the set of save files stays whole. When neither reads, the load fails
// and the log names the lost file.
//
// The start from the local files reads the five records one by one (`LoadAll`); a record whose
// file cannot be read, nor its backup, is lost on its own and the others are kept as read. A lost
// record is taken from the backup record file when that reads (`FillFromBackupRecord`), else it
// gets the values of a new player (`FillWithStartValues`); the intro decides which, and when the
// server's copy is asked for instead. Nothing is written here: the tree's start writes all five.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "player/local_records.h"

namespace fw {

class PlayerState;

enum class SaveFile { Player, Shop, Basket, Adventure, Ads };
const char* SaveFileName(SaveFile f);  // "player.dat", ...

// The five records of a start from the local files; a record that is not known (yet) is empty.
struct SavedRecords {
  std::optional<LocalPlayerData> player;
  std::optional<LocalShopData> shop;
  std::optional<LocalBasketData> basket;
  std::optional<LocalAdventureData> adventure;
  std::optional<LocalAdsData> ads;

  bool Has(SaveFile file) const;
  // The files whose record is not known, in the order player, shop, basket, adventure, ads.
  std::vector<SaveFile> Lost() const;
  bool AnyKnown() const { return Lost().size() < 5; }
};

class LocalDataManager {
 public:
  // The persistent data directory, and the paths of the six files. All empty while no data
  // folder is set; nothing is then written or read.
  static const std::string& rootDataPath();
  static const std::string& playerDataPath();
  static const std::string& shopDataPath();
  static const std::string& basketDataPath();
  static const std::string& adventureDataPath();
  static const std::string& adsDataPath();
  static const std::string& fernwickPlayerDataPath();
  static const std::string& PathOf(SaveFile file);
  // Computes the paths again at their next use.
  static void RecomputePaths();

  // The library name written into the streams (kSaveLibraryName unless the settings name another).
  static void SetLibraryName(std::string name);
  static const std::string& libraryName();

  // Whether each of the five local save files exists (the backup record file does not count).
  static bool isSavedAllLocal();

  // Queues the record's stream for `path`; the file is replaced once the writer gets to it.
  // Defined for the six record types.
  template <class T>
  static void SaveData(const T& record, const std::string& path);
  // Reads the record at `path` by the rule above. Defined for the six record types.
  template <class T>
  static engine::Result<T> LoadData(const std::string& path);
  // The record at `path` as LoadData would read it (the file, else its backup), changing nothing:
  // no file is moved aside or restored and nothing is logged. For checks from outside the game.
  template <class T>
  static engine::Result<T> PeekData(const std::string& path);
  // Writes the five local files from the backup record: player, shop, basket, adventure, ads.
  static void OverwriteLocalDataFromGdrive(const FernwickPlayerData& data);

  // The start from the local files: reads all five, in the order ads, adventure, basket,
  // player, shop, and fills the state from them (SetLocalAdsData ... SetLocalShopData). When any
  // one cannot be read (the log names it), returns false and the state is left as it was.
  static bool LoadAllInto(PlayerState& state);

  // Whether anything of a save is on the device: one of the five files, a backup of one, or
  // the backup record file. A new installation has none.
  static bool AnySaveOnDevice();
  // Reads the five files in the order ads, adventure, basket, player, shop, each by the rule of
  // LoadData; a lost one stays empty (the log names it).
  static SavedRecords LoadAll();
  // Takes each lost record from the backup record file ("fernwick_player.dat") and logs it. False
  // when that file is missing or cannot be read (logged); the records are then left as they were.
  static bool FillFromBackupRecord(SavedRecords& records);
  // Gives each lost record the values of a new player, and logs it.
  static void FillWithStartValues(SavedRecords& records);
  // Fills the state from the known records, in the order ads, adventure, basket, player, shop
  // (SetLocalAdsData ... SetLocalShopData); the groups of the empty ones stay as they are.
  static void Apply(const SavedRecords& records, PlayerState& state);

  // Writes the files of the player state in the given order (the save operations of PlayerState).
  static void Save(const PlayerState& state, std::initializer_list<SaveFile> files);
  // Waits until every queued write is on disk. Fails with the errors of the writes that failed
  // since the previous Flush (they are logged already).
  static engine::Status Flush();

  // Every file handed to the writer since the last call, in order (diagnostics and tests).
  static std::vector<SaveFile> TakeWritten();
};

}  // namespace fw

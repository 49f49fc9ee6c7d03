/*
 * Saves the player's records to disk and reads them back, falling back to older copies when a file
 * is damaged. A save turns the state into a record on the calling thread and queues it; the one
 * background writer encodes and stores it later, and its errors are logged by a later call here.
 * Loads flush that queue first, then try the file and its backup. Paths, library name, writer and
 * the list of saved files are process-wide statics without a lock of their own. A tolerant start
 * runs LoadAll, FillFromBackupRecord, FillWithStartValues and Apply in that order, each step
 * filling only what the earlier ones left empty.
 */
#include "player/local_data_manager.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

#include "base/file_util.h"
#include "base/log.h"
#include "engine/paths.h"
#include "player/player_state.h"
#include "player/player_state_local.h"
#include "player/save_writer.h"

namespace fw {

using engine::Log;

namespace {

// Paths computed together from one data folder. Without a folder every string stays empty, and the
// callers take an empty path to mean that nothing can be read or written.
struct PathSet {
  bool computed = false;
  std::string dataDir;  // the data folder the paths were computed from
  std::string root, player, shop, basket, adventure, ads, fernwickPlayer;
};

PathSet& StoredPaths() {
  static PathSet paths;
  return paths;
}

// The set is rebuilt in place, so a reference handed out earlier stays valid but shows the new
// paths after the data folder changes. Copy the string if the old path is still needed.
const PathSet& Paths() {
  PathSet& p = StoredPaths();
  const std::string& dataDir = engine::Paths::DataDir();
  if (p.computed && p.dataDir == dataDir) return p;
  p = PathSet{};
  // Set before the test for an empty folder, so the empty result is kept too. Once a folder is
  // set, the comparison above no longer matches and the paths are computed.
  p.computed = true;
  p.dataDir = dataDir;
  if (dataDir.empty()) return p;
  p.root = engine::Paths::PersistentDataPath();
  // Appended directly, with no separator: where earlier installations keep the files.
  p.player = p.root + "player.dat";
  p.shop = p.root + "shop.dat";
  p.basket = p.root + "basket.dat";
  p.adventure = p.root + "adventure.dat";
  p.ads = p.root + "ads.dat";
  p.fernwickPlayer = p.root + "fernwick_player.dat";
  return p;
}

std::string& LibraryName() {
  static std::string name = kSaveLibraryName;
  return name;
}

std::vector<SaveFile>& Written() {
  static std::vector<SaveFile> w;
  return w;
}

// The writer is made on first use. A forked child has no writer thread (only the forking thread
// survives a fork), so the child forgets the parent's writer, never touching its lock, and makes
// its own on its first save.
SaveWriter*& WriterSlot() {
  // A plain pointer on purpose of ownership: the child of a fork must be able to drop it without
  // running the destructor, and it has to stay usable while WriterOwner is destroyed at exit.
  static SaveWriter* writer = nullptr;
  return writer;
}

// Brings failures from the background writer to the calling thread's log. Does nothing before the
// first save, and does not create a writer.
void LogWriteErrors() {
  if (!WriterSlot()) return;
  for (const std::string& e : WriterSlot()->TakeErrors()) Log::Error("save failed: " + e);
}

// Writes what is still queued when the process ends normally.
struct WriterOwner {
  // The queue is emptied before the errors are taken, so failures of the last writes are logged as
  // well. The slot is cleared after the delete, so a later Flush during exit finds no writer
  // instead of a destroyed one.
  ~WriterOwner() {
    if (!WriterSlot()) return;
    WriterSlot()->Flush();
    LogWriteErrors();
    delete WriterSlot();
    WriterSlot() = nullptr;
  }
};

// The slot is tested without a lock, so saves must come from one thread. The owner is a static
// made here: its destructor runs only in a process that has saved, or in a child forked from one.
SaveWriter& Writer() {
  static WriterOwner owner;
  static std::once_flag forkHandler;
  // Only the third handler, the one run in the child, is given. It is registered once per process,
  // and a child inherits the registration, so a fork of the child is covered too.
  std::call_once(forkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { WriterSlot() = nullptr; }); });
  if (!WriterSlot()) WriterSlot() = new SaveWriter();
  return *WriterSlot();
}

// Decodes the whole stream, not just its start: one member of the wrong type makes the bytes
// unreadable, while a missing member does not.
template <class T>
bool Readable(std::string_view bytes) {
  return Decode<T>(bytes).ok();
}

template <class T>
std::string RecordText() {
  return RecordClassName<T>();
}

// Hands the record to the writer, which encodes it just before it writes the file: the game
// thread pays for the copy of the record only.
template <class T>
void Queue(T record, const std::string& path) {
  // Shared and const, so copies of the callable below share one record and nothing changes it
  // while the writer thread encodes it.
  auto kept = std::make_shared<const T>(std::move(record));
  // The library name is copied into the callable now. The writer thread therefore does not read
  // the static, and a later SetLibraryName affects only saves queued after it.
  Writer().WriteEncoded(
      path, [kept, library = LibraryName()] { return Encode(*kept, library); }, &Readable<T>);
}

// Renames a file that cannot be read to "<path>.corrupt-<n>", the first n not taken.
void MoveAside(const std::string& path, const std::string& why) {
  for (int n = 1; n < 10'000; ++n) {
    const std::string aside = path + ".corrupt-" + std::to_string(n);
    struct stat st {};
    // rename would silently replace an existing target, so a taken name has to be skipped. With
    // ".corrupt-1" and ".corrupt-2" present, the file becomes ".corrupt-3". lstat also counts a
    // dangling symbolic link as taken.
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
      Log::Error("save file " + path + " cannot be read (" + why + "); moved aside to " + aside);
    } else {
      Log::Error("save file " + path + " cannot be read (" + why + ") and cannot be moved aside: " +
                 std::strerror(errno));
    }
    // One rename is tried, whether or not it worked; a failure such as a read-only folder would be
    // the same for the next number.
    return;
  }
  Log::Error("save file " + path + " cannot be read (" + why + "); too many files moved aside already");
}

// One file read and decoded; `decodeFailed` tells a file that was read but holds no record.
template <class T>
engine::Result<T> ReadRecord(const std::string& path, std::string& bytes, bool& decodeFailed) {
  decodeFailed = false;
  // A failure here leaves decodeFailed false: the file could not be read, which says nothing about
  // its content, so LoadData leaves it in place.
  auto read = engine::ReadFile(path);
  if (!read) return engine::Result<T>::Fail(read.error());
  // The raw bytes go back to the caller, which can then restore a file from its backup byte for
  // byte without encoding the record again.
  bytes = std::move(*read);
  auto record = Decode<T>(bytes);
  if (!record) decodeFailed = true;
  return record;
}

}  // namespace

const char* SaveFileName(SaveFile f) {
  switch (f) {
    case SaveFile::Player: return "player.dat";
    case SaveFile::Shop: return "shop.dat";
    case SaveFile::Basket: return "basket.dat";
    case SaveFile::Adventure: return "adventure.dat";
    case SaveFile::Ads: return "ads.dat";
  }
  return "";
}

const std::string& LocalDataManager::rootDataPath() { return Paths().root; }
const std::string& LocalDataManager::playerDataPath() { return Paths().player; }
const std::string& LocalDataManager::shopDataPath() { return Paths().shop; }
const std::string& LocalDataManager::basketDataPath() { return Paths().basket; }
const std::string& LocalDataManager::adventureDataPath() { return Paths().adventure; }
const std::string& LocalDataManager::adsDataPath() { return Paths().ads; }
const std::string& LocalDataManager::fernwickPlayerDataPath() { return Paths().fernwickPlayer; }

const std::string& LocalDataManager::PathOf(SaveFile f) {
  const PathSet& p = Paths();
  switch (f) {
    case SaveFile::Player: return p.player;
    case SaveFile::Shop: return p.shop;
    case SaveFile::Basket: return p.basket;
    case SaveFile::Adventure: return p.adventure;
    case SaveFile::Ads: return p.ads;
  }
  return p.root;
}

// Only clears the flag; the old strings stay readable through existing references until the next
// call of Paths() rebuilds them.
void LocalDataManager::RecomputePaths() { StoredPaths().computed = false; }

void LocalDataManager::SetLibraryName(std::string name) { LibraryName() = std::move(name); }
const std::string& LocalDataManager::libraryName() { return LibraryName(); }

bool LocalDataManager::isSavedAllLocal() {
  if (rootDataPath().empty()) return false;
  // A first save may still be queued, and its file would then seem to be missing.
  Flush();
  for (SaveFile f : {SaveFile::Player, SaveFile::Shop, SaveFile::Basket, SaveFile::Adventure, SaveFile::Ads})
    if (!engine::FileExists(PathOf(f))) return false;
  return true;
}

// Returns before anything is written; a failed write shows up only in the log or in the result of
// Flush. These saves are not entered in the list that TakeWritten returns.
template <class T>
void LocalDataManager::SaveData(const T& record, const std::string& path) {
  LogWriteErrors();
  if (path.empty()) {
    Log::Error(RecordText<T>() + " not saved: no data folder is set");
    return;
  }
  Queue(record, path);
}

template <class T>
engine::Result<T> LocalDataManager::LoadData(const std::string& path) {
  if (path.empty()) {
    Log::Error(RecordText<T>() + " not read: no data folder is set");
    return engine::Result<T>::Fail("no data folder is set");
  }
  Flush();  // the latest save must be on disk before it is read

  std::string problem = "missing";
  // Tells whether the place of the main file is free. Only then may the backup be copied there, so
  // a main file that merely failed to read is not overwritten.
  bool mainGone = !engine::FileExists(path);
  if (!mainGone) {
    std::string bytes;
    bool decodeFailed = false;
    auto record = ReadRecord<T>(path, bytes, decodeFailed);
    if (record) return record;
    problem = record.error();
    if (decodeFailed) {
      MoveAside(path, problem);
      // Checked again because the move can fail. If the damaged file is still there, mainGone
      // stays false and the backup is used without being copied over it.
      mainGone = !engine::FileExists(path);
    } else {
      Log::Error("save file " + path + " cannot be read: " + problem);
    }
  }

  const std::string backup = path + ".bak";
  if (engine::FileExists(backup)) {
    std::string bytes;
    bool decodeFailed = false;
    auto record = ReadRecord<T>(backup, bytes, decodeFailed);
    if (record) {
      Log::Warning("save file " + path + " read from its backup " + backup);
      if (mainGone) {
        // Written directly, not through the queue; the flush above has left no queued write for
        // this path. If it fails, the record just read is still returned and the next load uses
        // the backup again.
        if (auto st = engine::WriteFileAtomic(path, bytes); !st) Log::Error("save file not restored: " + st.error());
      }
      return record;
    }
    // Both causes end up in one message, for example "missing; backup: " followed by the backup's
    // own error.
    problem += "; backup: " + record.error();
    if (decodeFailed) MoveAside(backup, record.error());
  }
  Log::Error("save file lost: " + path + " (" + problem + ")");
  return engine::Result<T>::Fail("save file lost: " + path + " (" + problem + ")");
}

template <class T>
engine::Result<T> LocalDataManager::PeekData(const std::string& path) {
  if (path.empty()) return engine::Result<T>::Fail("no data folder is set");
  Flush();
  std::string problem = "missing";
  std::string bytes;
  // Required by ReadRecord but not looked at: here an unreadable file and a damaged one both just
  // lead on to the backup.
  bool decodeFailed = false;
  if (engine::FileExists(path)) {
    auto record = ReadRecord<T>(path, bytes, decodeFailed);
    if (record) return record;
    problem = record.error();
  }
  if (engine::FileExists(path + ".bak")) {
    auto record = ReadRecord<T>(path + ".bak", bytes, decodeFailed);
    if (record) return record;
    problem += "; backup: " + record.error();
  }
  return engine::Result<T>::Fail(problem);
}

// The five writes are only queued when this returns. Call Flush and check its result before
// relying on all five files matching the backup record.
void LocalDataManager::OverwriteLocalDataFromGdrive(const FernwickPlayerData& data) {
  SaveData(LocalPlayerDataFrom(data), playerDataPath());
  SaveData(LocalShopDataFrom(data), shopDataPath());
  SaveData(LocalBasketDataFrom(data), basketDataPath());
  SaveData(LocalAdventureDataFrom(data), adventureDataPath());
  SaveData(LocalAdsDataFrom(data), adsDataPath());
}

bool SavedRecords::Has(SaveFile f) const {
  switch (f) {
    case SaveFile::Player: return player.has_value();
    case SaveFile::Shop: return shop.has_value();
    case SaveFile::Basket: return basket.has_value();
    case SaveFile::Adventure: return adventure.has_value();
    case SaveFile::Ads: return ads.has_value();
  }
  return false;
}

std::vector<SaveFile> SavedRecords::Lost() const {
  std::vector<SaveFile> lost;
  for (SaveFile f : {SaveFile::Player, SaveFile::Shop, SaveFile::Basket, SaveFile::Adventure, SaveFile::Ads})
    if (!Has(f)) lost.push_back(f);
  return lost;
}

// All or nothing for the state, but not for the disk: LoadAll may have moved damaged files aside
// or restored backups even when this returns false.
bool LocalDataManager::LoadAllInto(PlayerState& state) {
  const SavedRecords records = LoadAll();
  if (!records.Lost().empty()) {
    Log::Error("the local save files cannot all be read; the player state is left as it was");
    return false;
  }
  Apply(records, state);
  return true;
}

bool LocalDataManager::AnySaveOnDevice() {
  // Without this test the empty paths would make the loop look for a file called ".bak" in the
  // working directory.
  if (rootDataPath().empty()) return false;
  Flush();
  for (SaveFile f : {SaveFile::Player, SaveFile::Shop, SaveFile::Basket, SaveFile::Adventure, SaveFile::Ads})
    if (engine::FileExists(PathOf(f)) || engine::FileExists(PathOf(f) + ".bak")) return true;
  const std::string& backup = fernwickPlayerDataPath();
  return engine::FileExists(backup) || engine::FileExists(backup + ".bak");
}

SavedRecords LocalDataManager::LoadAll() {
  // All five are read even after a failure, so the log names every lost file.
  SavedRecords r;
  // Takes the record type from the optional it fills, so the target alone selects which LoadData
  // runs. On failure the optional stays empty.
  auto read = [](auto& into, const std::string& path) {
    using T = typename std::remove_reference_t<decltype(into)>::value_type;
    if (auto record = LoadData<T>(path)) into = std::move(*record);
  };
  read(r.ads, adsDataPath());
  read(r.adventure, adventureDataPath());
  read(r.basket, basketDataPath());
  read(r.player, playerDataPath());
  read(r.shop, shopDataPath());
  return r;
}

bool LocalDataManager::FillFromBackupRecord(SavedRecords& records) {
  const std::vector<SaveFile> lost = records.Lost();
  if (lost.empty()) return true;
  const std::string& path = fernwickPlayerDataPath();
  if (path.empty()) return false;
  // Tested beforehand so that a backup record that was never written gives a warning, not the
  // "save file lost" error of LoadData.
  if (!engine::FileExists(path) && !engine::FileExists(path + ".bak")) {
    Log::Warning("no backup record " + path + " to take the lost save records from");
    return false;
  }
  // Loaded completely before any record is changed, which is what leaves the records untouched on
  // a false return. Like any LoadData, it may move a damaged file aside.
  auto backup = LoadData<FernwickPlayerData>(path);
  if (!backup) return false;  // logged as a lost file
  for (SaveFile f : lost) {
    switch (f) {
      case SaveFile::Player: records.player = LocalPlayerDataFrom(*backup); break;
      case SaveFile::Shop: records.shop = LocalShopDataFrom(*backup); break;
      case SaveFile::Basket: records.basket = LocalBasketDataFrom(*backup); break;
      case SaveFile::Adventure: records.adventure = LocalAdventureDataFrom(*backup); break;
      case SaveFile::Ads: records.ads = LocalAdsDataFrom(*backup); break;
    }
    Log::Warning(std::string("save file ") + SaveFileName(f) +
                 " was lost: its record is taken from the backup record " + path);
  }
  return true;
}

void LocalDataManager::FillWithStartValues(SavedRecords& records) {
  const PlayerState fresh;
  // Lost() returns its own list, taken once before the loop, so filling records does not disturb
  // the iteration. Records already known are not in it and keep their values.
  for (SaveFile f : records.Lost()) {
    switch (f) {
      case SaveFile::Player: records.player = MakeLocalPlayerData(fresh); break;
      case SaveFile::Shop: records.shop = MakeLocalShopData(fresh); break;
      case SaveFile::Basket: records.basket = MakeLocalBasketData(fresh); break;
      case SaveFile::Adventure: records.adventure = MakeLocalAdventureData(fresh); break;
      case SaveFile::Ads: records.ads = MakeLocalAdsData(fresh); break;
    }
    Log::Error(std::string("save file ") + SaveFileName(f) +
               " was lost and no copy of it reads: its record starts again from the values of a new player");
  }
}

void LocalDataManager::Apply(const SavedRecords& r, PlayerState& state) {
  if (r.ads) state.SetLocalAdsData(*r.ads);
  if (r.adventure) state.SetLocalAdventureData(*r.adventure);
  if (r.basket) state.SetLocalBasketData(*r.basket);
  if (r.player) state.SetLocalPlayerData(*r.player);
  if (r.shop) state.SetLocalShopData(*r.shop);
}

void LocalDataManager::Save(const PlayerState& state, std::initializer_list<SaveFile> files) {
  for (SaveFile f : files) {
    // Entered before the path is checked, so a file counts as written here even when no data
    // folder is set. The limit keeps the list from growing without end when nobody calls
    // TakeWritten; later entries are dropped.
    if (Written().size() < 10'000) Written().push_back(f);
    const std::string& path = PathOf(f);
    if (path.empty()) {
      static bool told = false;  // once: a game without a data folder would say it every save
      if (!told) Log::Warning("no data folder is set; the save files are not written");
      told = true;
      continue;
    }
    LogWriteErrors();
    // The record is made from the state now, on the calling thread. Changes to the state after
    // this call do not reach the queued save.
    switch (f) {
      case SaveFile::Player: Queue(MakeLocalPlayerData(state), path); break;
      case SaveFile::Shop: Queue(MakeLocalShopData(state), path); break;
      case SaveFile::Basket: Queue(MakeLocalBasketData(state), path); break;
      case SaveFile::Adventure: Queue(MakeLocalAdventureData(state), path); break;
      case SaveFile::Ads: Queue(MakeLocalAdsData(state), path); break;
    }
  }
}

engine::Status LocalDataManager::Flush() {
  // With no writer nothing can be queued, so this succeeds without starting one.
  if (!WriterSlot()) return engine::Status::Ok();
  engine::Status st = WriterSlot()->Flush();
  LogWriteErrors();
  return st;
}

std::vector<SaveFile> LocalDataManager::TakeWritten() {
  std::vector<SaveFile> out;
  // The swap hands over the entries and leaves an empty list, so each entry is returned once.
  out.swap(Written());
  return out;
}

// The template bodies are visible only in this file, so each record type other code uses must be
// instantiated here. A new type also needs its schema, Encode overload and instantiations in
// local_records.cpp.
#define FW_SAVE_RECORD(T)                                                              \
  template void LocalDataManager::SaveData<T>(const T&, const std::string&);          \
  template engine::Result<T> LocalDataManager::LoadData<T>(const std::string&);        \
  template engine::Result<T> LocalDataManager::PeekData<T>(const std::string&);
FW_SAVE_RECORD(LocalPlayerData)
FW_SAVE_RECORD(LocalShopData)
FW_SAVE_RECORD(LocalBasketData)
FW_SAVE_RECORD(LocalAdventureData)
FW_SAVE_RECORD(LocalAdsData)
FW_SAVE_RECORD(FernwickPlayerData)
#undef FW_SAVE_RECORD

}  // namespace fw

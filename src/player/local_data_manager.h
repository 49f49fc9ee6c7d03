#pragma once
// Where the save operations of the player state write: the five local save files. The file store
// plugs in behind SaveBackend; until one is set, writes are only recorded.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class PlayerState;

enum class SaveFile { Player, Shop, Basket, Adventure, Ads };
const char* SaveFileName(SaveFile f);  // "player.dat", ...

class SaveBackend {
 public:
  virtual ~SaveBackend() = default;
  virtual void Write(SaveFile file, const PlayerState& state) = 0;
};

class LocalDataManager {
 public:
  // Writes the files in the given order.
  static void Save(const PlayerState& state, std::initializer_list<SaveFile> files);
  static void SetBackend(std::unique_ptr<SaveBackend> backend);
  static SaveBackend* backend();

  // Every file written since the last call, in order (diagnostics and tests).
  static std::vector<SaveFile> TakeWritten();
};

}  // namespace fw

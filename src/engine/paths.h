#pragma once
// The game's folders: the data folder (preferences, save files, logs, the embedded server's
// database) and the persistent data directory of the save files inside it.
#include <string>

namespace fw::engine {

class Paths {
 public:
  static void SetDataDir(const std::string& dir) { dataDir_() = dir; }
  static const std::string& DataDir() { return dataDir_(); }
  // The persistent data directory, without a trailing separator. The save files lie beside it:
  // their paths are this path with the file name appended directly.
  static std::string PersistentDataPath() { return dataDir_() + "/files"; }

 private:
  static std::string& dataDir_() {
    static std::string d;
    return d;
  }
};

}  // namespace fw::engine

#pragma once
// The small game of GameFixture with a data folder of its own, so the save files of each test
// lie in a fresh temporary folder that is removed when the test ends.
#include <gtest/gtest.h>

#include <string>

#include "base/file_util.h"
#include "engine/paths.h"
#include "engine/temp_dir.h"
#include "player/local_data_manager.h"
#include "support/game_fixture.h"

namespace fw::testing {

class SaveFilesFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    previousDataDir_ = engine::Paths::DataDir();
    engine::Paths::SetDataDir(dir.path());
    LocalDataManager::SetLibraryName(kSaveLibraryName);
  }
  void TearDown() override {
    LocalDataManager::Flush();
    engine::Paths::SetDataDir(previousDataDir_);
    GameFixture::TearDown();
  }

  // A save file's name in the folder ("filesplayer.dat").
  static std::string NameOf(SaveFile f) { return std::string("files") + SaveFileName(f); }

  static std::string Bytes(const std::string& path) {
    auto r = engine::ReadFile(path);
    return r ? *r : std::string();
  }

  engine::testing::TempDir dir;

 private:
  std::string previousDataDir_;
};

}  // namespace fw::testing

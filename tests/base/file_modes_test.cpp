// The modes of the game's files: everything it writes is the user's alone (files 0600, folders
// 0700), whatever the umask, and files an older version left readable by others are narrowed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/file_util.h"
#include "base/temp_dir.h"

namespace fw::engine {
namespace {

using testing::TempDir;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs `body` under a umask, giving the old one back after.
template <class F>
void WithUmask(mode_t mask, F body) {
  const mode_t old = ::umask(mask);
  body();
  ::umask(old);
}

class FileModesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  void TearDown() override { SetWriteStepHook(nullptr); }
  TempDir dir_;
};

// What the hook saw: each step with the modes of the temporary files beside the file then.
std::vector<std::pair<WriteStep, std::vector<unsigned>>> seen;

void Record(WriteStep step, const std::string& path) {
  std::vector<unsigned> tempModes;
  const std::filesystem::path p(path);
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
    if (e.path().filename().string().starts_with(p.filename().string() + ".tmp-")) tempModes.push_back(ModeOf(e.path()));
  seen.emplace_back(step, tempModes);
}

TEST_F(FileModesTest, WrittenFilesAndTheirTemporaryFilesAreTheUsersAlone) {
  const std::string path = dir_.File("player.dat");
  seen.clear();
  SetWriteStepHook(&Record);
  // A permissive umask, then over a file an older version wrote 0644, then under a strict umask.
  WithUmask(0, [&] { ASSERT_TRUE(WriteFileAtomic(path, "fresh").ok()); });
  EXPECT_EQ(ModeOf(path), 0600u);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  WithUmask(022, [&] { ASSERT_TRUE(WriteFileAtomic(path, "replaced").ok()); });
  EXPECT_EQ(ModeOf(path), 0600u);
  WithUmask(077, [&] { ASSERT_TRUE(WriteFileAtomic(path, "strict").ok()); });
  EXPECT_EQ(ModeOf(path), 0600u);
  SetWriteStepHook(nullptr);

  // Each write passes the five steps in order; the temporary file exists, 0600, until the rename.
  ASSERT_EQ(seen.size(), 3u * kWriteSteps);
  for (size_t i = 0; i < seen.size(); ++i) {
    const auto& [step, tempModes] = seen[i];
    EXPECT_EQ(static_cast<int>(step), static_cast<int>(i % kWriteSteps)) << i;
    const bool beforeRename = step == WriteStep::kCreated || step == WriteStep::kWritten || step == WriteStep::kFlushed;
    EXPECT_EQ(tempModes, beforeRename ? std::vector<unsigned>{0600} : std::vector<unsigned>{})
        << "after step " << WriteStepName(step);
  }
}

TEST_F(FileModesTest, AppendedFilesAreCreatedAndNarrowedToTheUser) {
  const std::string log = dir_.File("fernwick.log");
  WithUmask(0, [&] { ASSERT_TRUE(AppendToFile(log, "one\n").ok()); });
  EXPECT_EQ(ModeOf(log), 0600u);
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);  // a log of an older version
  ASSERT_TRUE(AppendToFile(log, "two\n").ok());
  EXPECT_EQ(ModeOf(log), 0600u);
  auto text = ReadFile(log);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "one\ntwo\n");  // appended, nothing lost

  const Status missing = AppendToFile(dir_.File("none/x.log"), "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("none/x.log"), std::string::npos) << missing.error();
}

TEST_F(FileModesTest, PrivateFolderIsCreatedTheUsersAlone) {
  const std::string data = dir_.File("share/fernwick");
  WithUmask(0, [&] { ASSERT_TRUE(MakePrivateFolder(data).ok()); });
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_TRUE(MakePrivateFolder(data).ok());  // an existing folder is fine
  EXPECT_EQ(ModeOf(data), 0700u);

  ASSERT_TRUE(WriteFileAtomic(dir_.File("file"), "x").ok());
  const Status s = MakePrivateFolder(dir_.File("file"));
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find(dir_.File("file")), std::string::npos) << s.error();
}

TEST_F(FileModesTest, PrivateFolderNarrowsWhatAnOlderVersionLeftOpen) {
  // The data folder of an older version: folders 0755, files 0644, one the user made stricter.
  const std::string data = dir_.File("fernwick");
  ASSERT_TRUE(MakeDirs(data + "/files").ok());
  ASSERT_TRUE(MakeDirs(data + "/server/tls").ok());
  struct Entry {
    std::string name;
    unsigned before, after;
  };
  const std::vector<Entry> entries = {
      {"", 0755, 0700},
      {"/files", 0775, 0700},
      {"/server", 0755, 0700},
      {"/server/tls", 0711, 0700},
      {"/prefs.json", 0644, 0600},
      {"/fernwick.log", 0666, 0600},
      {"/files/player.dat", 0644, 0600},
      {"/files/player.dat.bak", 0644, 0600},
      {"/files/basket.dat.tmp-4242-0", 0644, 0600},
      {"/server/tls/run.sh", 0755, 0700},
      {"/files/shop.dat", 0600, 0600},
      {"/files/ads.dat", 0400, 0400},  // never widened
  };
  // A link out of the folder is not followed: what it points at keeps its mode.
  const std::string outside = dir_.File("outside.txt");
  ASSERT_TRUE(WriteFileAtomic(outside, "not the game's", 0644).ok());
  ASSERT_EQ(::symlink(outside.c_str(), (data + "/files/link.dat").c_str()), 0);
  ASSERT_TRUE(MakeDirs(dir_.File("outside-folder")).ok());
  ASSERT_EQ(::chmod(dir_.File("outside-folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(dir_.File("outside-folder").c_str(), (data + "/server/elsewhere").c_str()), 0);

  for (const Entry& e : entries) {
    if (!std::filesystem::exists(data + e.name)) {
      ASSERT_TRUE(WriteFileAtomic(data + e.name, "bytes").ok());
    }
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    ASSERT_EQ(::chmod((data + it->name).c_str(), it->before), 0) << it->name;

  ASSERT_TRUE(MakePrivateFolder(data).ok());
  for (const Entry& e : entries) EXPECT_EQ(ModeOf(data + e.name), e.after) << "\"" << e.name << "\"";
  EXPECT_EQ(ModeOf(outside), 0644u);
  EXPECT_EQ(ModeOf(dir_.File("outside-folder")), 0755u);
  auto kept = ReadFile(data + "/files/player.dat");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, "bytes");  // modes only: contents untouched
}

}  // namespace
}  // namespace fw::engine

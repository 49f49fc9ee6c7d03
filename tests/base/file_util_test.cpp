/*
 * Checks the file helpers on a real folder that each test gets fresh. The main promise is that an
 * atomic write either replaces the whole file or leaves the old one as it was, with no temporary
 * file beside it in both cases. Failures are provoked through the system itself: a missing folder,
 * a size limit, a read-only folder and a folder in the file's place. Errors must name the path
 * concerned.
 */
#include "base/file_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/temp_dir.h"

namespace fw::engine {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using Names = std::vector<std::string>;

class FileUtilTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with an empty folder
  // path.
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  static std::string Read(const std::string& path) {
    const auto r = ReadFile(path);
    EXPECT_TRUE(r.ok()) << r.error();
    // A failed read is reported above and gives an empty text, so the test can go on without
    // touching a missing value.
    return r.ok() ? *r : std::string();
  }

  static unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Keeps the permission bits with set-user, set-group and sticky, and drops the file type.
    return st.st_mode & 07777;
  }

  TempDir dir_;
};

TEST_F(FileUtilTest, WritesAndReplacesWholeFiles) {
  const std::string path = dir_.File("save.txt");
  // The order matters: each text replaces the one before, so an empty file follows a filled one
  // and a short text follows three million bytes, and no old tail may remain. The s suffix keeps
  // the zero bytes, where a plain literal would end at the first.
  const std::string kContents[] = {
      "first",
      "",
      "bytes\0with\0zeros\xff\xfe"s,
      std::string(3'000'000, 'x'),  // larger than any single write buffer
      "last",
  };
  for (const std::string& contents : kContents) {
    ASSERT_TRUE(WriteFileAtomic(path, contents).ok());
    EXPECT_EQ(Read(path), contents);
    // No temporary file is left beside it.
    EXPECT_EQ(dir_.Entries(), Names{"save.txt"});
  }
}

TEST_F(FileUtilTest, ExplicitModeIsExact) {
  const std::string path = dir_.File("prefs.json");
  ASSERT_TRUE(WriteFileAtomic(path, "a").ok());
  // The file starts out wider than asked, so the write must set 0600 and not take over the old
  // mode.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(WriteFileAtomic(path, "b", 0600).ok());
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Read(path), "b");

  // This umask would cut 0640 down to 0600 if the mode were only passed when the file is created.
  const mode_t oldMask = ::umask(077);  // an explicit mode does not depend on the umask
  const Status s = WriteFileAtomic(path, "c", 0640);
  ::umask(oldMask);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(FileUtilTest, MissingFolderFailsAndCreatesNothing) {
  const std::string path = dir_.File("missing/save.txt");
  const Status s = WriteFileAtomic(path, "data");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
  EXPECT_NE(s.error().find("No such file or directory"), std::string::npos) << s.error();
  // The missing parent folder must not be created on the way either.
  EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(FileUtilTest, FailedWriteKeepsTheOldFile) {
  const std::string path = dir_.File("save.txt");
  ASSERT_TRUE(WriteFileAtomic(path, "old contents").ok());

  // Cap the size of files this process may write, so the write of the new contents fails
  // half-way (EFBIG instead of the signal).
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {
  }, previous{};
  // By default this signal ends the process. When it is ignored, the write call returns an error
  // that the code can report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again afterwards. The 100,000 bytes
  // written below are far beyond these 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status s = WriteFileAtomic(path, std::string(100'000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  // Checked only after the limit and the signal handler are back, because a failed assertion
  // leaves the test at once and would keep them for the tests that follow.
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
  EXPECT_EQ(Read(path), "old contents");
  EXPECT_EQ(dir_.Entries(), Names{"save.txt"});
}

TEST_F(FileUtilTest, ReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string path = dir_.File("save.txt");
  ASSERT_TRUE(WriteFileAtomic(path, "old contents").ok());
  // Without write permission on the folder, no file can be created in it or renamed over the old
  // one.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0500), 0);
  const Status s = WriteFileAtomic(path, "new contents");
  ::chmod(dir_.path().c_str(), 0700);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
  EXPECT_EQ(Read(path), "old contents");
  EXPECT_EQ(dir_.Entries(), Names{"save.txt"});
}

// A file cannot be renamed over a folder, so the write fails at its last step at the latest and
// must then clear away its temporary file.
TEST_F(FileUtilTest, FolderInTheWayFailsAndStaysIntact) {
  const std::string path = dir_.File("taken");
  ASSERT_TRUE(MakeDirs(path + "/inner").ok());
  const Status s = WriteFileAtomic(path, "data");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find(path), std::string::npos) << s.error();
  EXPECT_EQ(dir_.Entries(), Names{"taken"});
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inner"));
}

TEST_F(FileUtilTest, EmptyPathFails) { EXPECT_FALSE(WriteFileAtomic("", "data").ok()); }

TEST_F(FileUtilTest, ReadFileReportsWhatIsWrong) {
  const std::string missing = dir_.File("nothing.txt");
  const auto r = ReadFile(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find(missing), std::string::npos) << r.error();

  // A folder exists but has no contents to read, so it must give an error and not an empty text.
  const auto folder = ReadFile(dir_.path());
  EXPECT_FALSE(folder.ok());
}

TEST_F(FileUtilTest, FileExistsOnlyForRegularFiles) {
  const std::string file = dir_.File("a.txt");
  ASSERT_TRUE(WriteFileAtomic(file, "x").ok());
  ASSERT_TRUE(MakeDirs(dir_.File("sub")).ok());
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir_.File("sub")));
  EXPECT_FALSE(FileExists(dir_.File("b.txt")));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FileUtilTest, MakeDirsCreatesParentsAndAcceptsExistingFolders) {
  const std::string deep = dir_.File("a/b/c");
  ASSERT_TRUE(MakeDirs(deep).ok());
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(MakeDirs(deep).ok());
  EXPECT_TRUE(MakeDirs(deep + "/").ok());
  EXPECT_TRUE(MakeDirs(dir_.path()).ok());

  const std::string file = dir_.File("file");
  ASSERT_TRUE(WriteFileAtomic(file, "x").ok());
  // Three paths that cannot become folders: a file, a path below a file, and an empty path.
  for (const std::string& bad : {file, file + "/below", std::string()}) {
    const Status s = MakeDirs(bad);
    EXPECT_FALSE(s.ok()) << "\"" << bad << "\"";
    // Searching for an empty text finds it in every message, so the check would prove nothing for
    // the empty path.
    if (!bad.empty()) {
      EXPECT_NE(s.error().find(bad), std::string::npos) << s.error();
    }
  }
  EXPECT_EQ(Read(file), "x");
}

}  // namespace
}  // namespace fw::engine

/*
 * Checks how an application id is looked up as a desktop entry and which folders are searched for
 * it. DesktopEntryInstalled has three outcomes: found, not found, and nullopt when the id is
 * refused or a folder cannot be searched. The folder tests use real files in a temporary
 * directory, while the XDG test changes the process environment and looks only at the resulting
 * list.
 */
#include "platform/desktop_apps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/file_util.h"
#include "base/temp_dir.h"

namespace fw {
namespace {

TEST(DesktopApps, OnlyPlainIdsAreLookedFor) {
  engine::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(engine::MakeDirs(dir.File("apps")));
  ASSERT_TRUE(engine::WriteFileAtomic(dir.File("apps/com.example.Other.desktop"), "[Desktop Entry]\n"));
  // An entry outside the folders that a path in the id would reach.
  ASSERT_TRUE(engine::WriteFileAtomic(dir.File("outside.desktop"), "[Desktop Entry]\n"));
  // The missing folder comes first to show that it is passed over and the search goes on to the
  // next one.
  const std::vector<std::string> folders = {dir.File("missing"), dir.File("apps")};

  struct Case {
    std::string id;
    std::optional<bool> installed;
  };
  // From apps, "../outside" would lead to the existing outside.desktop, so a lookup that merely
  // joined the paths would answer true instead of nullopt.
  const std::vector<Case> cases = {
      {"com.example.Other", true},   // found in the second folder
      {"com.example.Absent", false},
      {"", std::nullopt},
      {"../outside", std::nullopt},
      {"apps/com.example.Other", std::nullopt},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopEntryInstalled(c.id, folders), c.installed) << c.id;
}

TEST(DesktopApps, AFolderThatCannotBeSearchedFailsTheCheck) {
  // Root is not held back by permission bits, so the chmod below would have no effect.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::MakeDirs(dir.File("locked")));
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0), 0);
  // The entry may or may not be there, so the answer is nullopt rather than false.
  EXPECT_EQ(DesktopEntryInstalled("com.example.Other", {dir.File("locked")}), std::nullopt);
}

TEST(DesktopApps, FoldersFollowTheXdgVariables) {
  const char* home = std::getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards home only tells
  // whether the variable was set.
  const std::string savedHome = home ? home : "";
  setenv("XDG_DATA_HOME", "/home/u/data", 1);
  // The relative entry is dropped, and the others keep their order after the data home.
  setenv("XDG_DATA_DIRS", "/opt/share:relative:/usr/share", 1);
  EXPECT_EQ(XdgApplicationFolders(),
            (std::vector<std::string>{"/home/u/data/applications", "/opt/share/applications", "/usr/share/applications"}));
  // With both variables unset, the defaults apply: .local/share under HOME, then the two system
  // folders.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(XdgApplicationFolders(), (std::vector<std::string>{"/home/u/.local/share/applications",
                                                               "/usr/local/share/applications", "/usr/share/applications"}));
  if (home) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace fw

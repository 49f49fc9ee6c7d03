/*
 * Finds out whether an application is installed by looking for its desktop entry in the XDG
 * folders. The folder list is passed in, so the search itself does not depend on the environment.
 */
#include "platform/desktop_apps.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

namespace fw {

using engine::Log;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

bool IsPlainDesktopId(const std::string& id) {
  // The id becomes part of a path, so it must not lead out of the folder. A NUL would cut the path
  // short at c_str.
  return !id.empty() && id.find('/') == std::string::npos && id.find("..") == std::string::npos &&
         id.find('\0') == std::string::npos;
}

std::vector<std::string> XdgApplicationFolders() {
  std::vector<std::string> folders;
  std::string home = Env("XDG_DATA_HOME");
  // Relative paths in the XDG variables are invalid and are ignored.
  if (home.empty() || home[0] != '/') home = Env("HOME").empty() ? "" : Env("HOME") + "/.local/share";
  if (!home.empty()) folders.push_back(home + "/applications");
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  size_t from = 0;
  while (from <= dirs.size()) {
    // Without a further colon the piece runs to the end, and the next start lies past the size,
    // which ends the loop. "/a:b:/c" gives /a/applications and /c/applications.
    const size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::string dir = dirs.substr(from, to - from);
    if (!dir.empty() && dir[0] == '/') folders.push_back(dir + "/applications");
    from = to + 1;
  }
  return folders;
}

std::optional<bool> DesktopEntryInstalled(const std::string& id, const std::vector<std::string>& folders) {
  if (!IsPlainDesktopId(id)) {
    Log::Warning("install check: \"" + id + "\" is not a plain desktop-file id; counted as not installed");
    return std::nullopt;
  }
  const std::string file = id + ".desktop";
  bool failed = false;
  for (const std::string& folder : folders) {
    struct stat st {};
    if (stat((folder + "/" + file).c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) return true;
      continue;
    }
    // A missing entry or folder is a plain no. Other errors leave the answer open, yet the search
    // goes on, since a later folder may still hold the entry.
    if (errno != ENOENT && errno != ENOTDIR) {
      Log::Warning("install check: cannot look in " + folder + ": " + std::strerror(errno));
      failed = true;
    }
  }
  if (failed) return std::nullopt;
  return false;
}

}  // namespace fw

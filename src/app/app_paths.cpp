/*
 * Builds directory names from environment variables, where a variable set to nothing counts as
 * unset; no directory is created here.
 */
#include "app/app_paths.h"

#include <cstdlib>
#include <filesystem>

namespace fw::app {

namespace fs = std::filesystem;

namespace {
std::string Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : "/tmp";
}
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}
}  // namespace

std::string FindShippedDataDir(const char* argv0) {
  if (const char* d = std::getenv("FERNWICK_DATA_DIR"); d && *d) return d;
  std::error_code ec;
  if (argv0) {
    fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    // A candidate counts when it holds "tables". A program at /opt/fw/bin/game tries
    // /opt/fw/bin/data, then /opt/fw/share/fernwick/data; a lookup error counts as absent and does
    // not throw.
    for (const fs::path& candidate : {exe.parent_path() / "data", exe.parent_path() / "../share/fernwick/data"})
      if (fs::exists(candidate / "tables", ec)) return candidate.lexically_normal().string();
  }
  return FW_SOURCE_DATA_DIR;
}

std::string DefaultSettingsPath() {
  return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/fernwick/settings.json";
}

std::string DefaultDataDir() { return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/fernwick"; }


}  // namespace fw::app

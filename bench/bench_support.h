#pragma once
// Helpers shared by the benchmarks.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fw::bench {

// A fresh data folder for a benchmark's game ("fw-NAME-bench-XXXXXX" in the system's temporary
// folder), or /tmp when none can be made. The benchmark removes it when done.
inline std::string TempDir(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("fw-" + name + "-bench-XXXXXX")).string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

}  // namespace fw::bench

#pragma once
// Helpers of the fuzz targets: a scratch folder for decoders that read files, and a check that
// stops the fuzzer on a broken property (the sanitizers report the rest).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/log.h"

namespace fw::fuzz {

// Stops with a message when a property of a decoded input does not hold.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// A folder of its own for this process, in memory where the system has /dev/shm (the fuzzer writes
// a file per input), made on first use and left for the system to clear.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fw-fuzz-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

// Drops the log lines an input wrote. The log keeps its recent lines in memory; left there they
// would look like a leak of every input to the fuzzer's leak check, which then scans the whole heap
// after each one.
struct ForgetLogAfterInput {
  ~ForgetLogAfterInput() { (void)fw::engine::Log::TakeCaptured(); }
};

// Writes the input as the file `name` in the scratch folder and gives its path.
inline std::string InputFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fw::fuzz

#pragma once
// File helpers. Every file the game writes is replaced atomically: a temporary file in the same
// folder, flushed to disk, renamed over the old file, then the folder flushed, so a crash leaves the
// old or the new file and never half of one.
#include <string>
#include <string_view>

#include "base/result.h"

namespace fw::engine {

Status WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same, giving the new file exactly these permission bits (0600: readable by the user only).
Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode);
Result<std::string> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and its parents; ok when it exists.
Status MakeDirs(const std::string& path);

}  // namespace fw::engine

#pragma once
// File helpers. Every file the game writes is replaced atomically: a temporary file in the same
// folder, flushed to disk, renamed over the old file, then the folder flushed, so a crash leaves the
// old or the new file and never half of one.
//
// The game's files hold the player's data (the guest account's platform id is the account's whole
// credential), so they are the user's alone: files 0600, the data folder 0700.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/result.h"

namespace fw::engine {

constexpr unsigned kPrivateFileMode = 0600;
constexpr unsigned kPrivateFolderMode = 0700;

// The new file (and its temporary file from the start) has the mode kPrivateFileMode, whatever
// the umask and whatever the mode of the file it replaces.
Status WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same, giving the new file exactly these permission bits.
Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode);
// Appends bytes to a file (a log), creating it with kPrivateFileMode; an existing file readable
// by others is narrowed to the user first.
Status AppendToFile(const std::string& path, std::string_view bytes);
// Opens a file for appending as AppendToFile does; nullptr with errno set on failure.
std::FILE* OpenPrivateForAppend(const std::string& path);
Result<std::string> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and its parents; ok when it exists.
Status MakeDirs(const std::string& path);
// Creates the folder and its parents like MakeDirs, then makes the folder and everything inside it
// the user's alone: every folder kPrivateFolderMode, every file without its group and other bits
// (0644 becomes 0600). Files left readable by an older version are narrowed so. Symbolic links
// are not followed. Fails naming the first entry whose mode could not be changed.
Status MakePrivateFolder(const std::string& path);

// The steps of one atomic write, in order, as the test hook sees them.
enum class WriteStep { kCreated, kWritten, kFlushed, kRenamed, kFolderFlushed };
inline constexpr int kWriteSteps = 5;
const char* WriteStepName(WriteStep step);
// Tests only: a function called on the writing thread after each step of every atomic write
// (nullptr: none). The crash test pauses writers at a chosen step to kill them there.
using WriteStepHook = void (*)(WriteStep step, const std::string& path);
void SetWriteStepHook(WriteStepHook hook);

}  // namespace fw::engine

/*
 * Implements whole-file reads, appends, folder creation and atomic replacement over POSIX calls,
 * reporting failures mostly as error texts built from errno. Both atomic writers funnel into one
 * routine that fills a temporary file beside the target, flushes it, renames it over the target
 * and then flushes the folder. That order must hold: a rename before the flush could leave a
 * truncated file after a crash. A process-wide hook is told as each of these steps completes.
 * Appending takes a separate path that extends the existing file in place.
 */
#include "base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fw::engine {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

Status WriteFailure(const std::string& path, const char* step, int err) {
  return Status::Fail("cannot write " + path + " (" + step + "): " + ErrnoText(err));
}

// A bare name such as "save.txt" has no parent part, so it yields "." and the folder can still be
// opened for flushing.
std::string FolderOf(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Shared by all writing threads. The release store pairs with the acquire load in Reached, so
// whatever the setter prepared before installing a hook is visible to the thread that calls it.
std::atomic<WriteStepHook> stepHook{nullptr};

void Reached(WriteStep step, const std::string& path) {
  // The pointer is loaded once into a local, so clearing the hook between the test and the call
  // cannot produce a null call.
  if (WriteStepHook hook = stepHook.load(std::memory_order_acquire)) hook(step, path);
}

// Gives an entry the mode `wanted` unless it has it already.
bool Narrow(const std::string& path, mode_t mode, mode_t wanted) {
  // The mask drops the file type bits that stat includes: 0100600 compares as 0600.
  if ((mode & 07777) == wanted) return true;
  return ::chmod(path.c_str(), wanted) == 0;
}

// A single write may accept only part of the bytes, so the loop advances by what was taken: 10
// bytes with 6 accepted leaves 4 for the next pass. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

Status WriteAtomic(const std::string& path, std::string_view bytes, mode_t mode, bool exactMode) {
  if (path.empty()) return Status::Fail("cannot write a file with an empty path");
  static std::atomic<uint64_t> counter{0};
  // The process id separates processes and the counter separates threads and repeated writes, as
  // in "save.tmp-812-0" then "save.tmp-812-1". Staying in the target's folder keeps the rename
  // within one file system.
  const std::string temp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return WriteFailure(path, "create temporary file", errno);
  Reached(WriteStep::kCreated, path);

  // From here on every failure removes the temporary file; the file at path is untouched.
  auto fail = [&](const char* step, int err, bool open) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    return WriteFailure(path, step, err);
  };
  // The umask may have removed bits from the mode given to open; fchmod is not subject to it.
  if (exactMode && ::fchmod(fd, mode) != 0) return fail("set permissions", errno, true);
  if (!WriteAll(fd, bytes)) return fail("write", errno, true);
  Reached(WriteStep::kWritten, path);
  if (::fsync(fd) != 0) return fail("flush", errno, true);
  // The descriptor is not closed again on failure, since its number may already belong to another
  // thread's file.
  if (::close(fd) != 0) return fail("close", errno, false);
  Reached(WriteStep::kFlushed, path);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno, false);
  Reached(WriteStep::kRenamed, path);

  // The rename is durable only once the folder's entry is on disk.
  const std::string folder = FolderOf(path);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // From here a failure is reported although the new content is already in place under path.
  if (dirFd < 0) return WriteFailure(path, "open folder to flush", errno);
  const int synced = ::fsync(dirFd);
  // Saved before the close below can overwrite errno.
  const int syncErr = errno;
  ::close(dirFd);
  // Some file systems cannot flush a folder (EINVAL); the file itself is already written.
  if (synced != 0 && syncErr != EINVAL) return WriteFailure(path, "flush folder", syncErr);
  Reached(WriteStep::kFolderFlushed, path);
  return Status::Ok();
}

}  // namespace

const char* WriteStepName(WriteStep step) {
  switch (step) {
    case WriteStep::kCreated: return "created";
    case WriteStep::kWritten: return "written";
    case WriteStep::kFlushed: return "flushed";
    case WriteStep::kRenamed: return "renamed";
    case WriteStep::kFolderFlushed: return "folder flushed";
  }
  return "?";
}

void SetWriteStepHook(WriteStepHook hook) { stepHook.store(hook, std::memory_order_release); }

Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  return WriteAtomic(path, bytes, kPrivateFileMode, true);
}

Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  return WriteAtomic(path, bytes, static_cast<mode_t>(mode & 07777), true);
}

std::FILE* OpenPrivateForAppend(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Only group and other bits are cleared, so 0644 becomes 0600 while an owner-only 0400 stays as
  // it is.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 07700);
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

Status AppendToFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = OpenPrivateForAppend(path);
  if (file == nullptr) return Status::Fail("cannot append to " + path + ": " + ErrnoText(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErr = errno;
  // Small writes sit in the stdio buffer until fclose, so a full disk may show up only here; both
  // results must be checked.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    return Status::Fail("cannot append to " + path + ": " + ErrnoText(written ? errno : writeErr));
  return Status::Ok();
}

Result<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result<std::string>::Fail("cannot read " + path + ": " + ErrnoText(errno));
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Result<std::string>::Fail("cannot read " + path + ": " + ErrnoText(err));
    }
    // Zero means end of file, so the size is never asked for beforehand. A 100,000-byte file
    // typically arrives as 65,536 and 34,464 bytes, then zero.
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status MakeDirs(const std::string& path) {
  if (path.empty()) return Status::Fail("cannot create a folder with an empty path");
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  std::error_code statusError;
  // The outcome is judged by whether a folder exists now, not by ec, so one created meanwhile by
  // another process counts as success.
  if (std::filesystem::is_directory(path, statusError)) return Status::Ok();
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  return Status::Fail("cannot create folder " + path + ": " + ec.message());
}

Status MakePrivateFolder(const std::string& path) {
  if (Status made = MakeDirs(path); !made) return made;
  struct stat st {};
  // The top folder is closed to others before its entries are walked.
  if (::stat(path.c_str(), &st) != 0 || !Narrow(path, st.st_mode, kPrivateFolderMode))
    return Status::Fail("cannot make folder " + path + " private: " + ErrnoText(errno));
  std::error_code ec;
  // The iterator does not follow links to folders; links to files are skipped below.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().string();
    if (::lstat(entry.c_str(), &st) != 0) continue;  // removed meanwhile
    const bool ours = S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);  // not links, sockets, ...
    if (ours && !Narrow(entry, st.st_mode, st.st_mode & 07700))
      return Status::Fail("cannot make " + entry + " private: " + ErrnoText(errno));
  }
  // An iteration error also ends the loop, so it is told apart from a finished walk here.
  if (ec) return Status::Fail("cannot make folder " + path + " private: " + ec.message());
  return Status::Ok();
}

}  // namespace fw::engine

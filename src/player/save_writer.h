#pragma once
// Writes save files on one background thread, in the order they were handed over, so the game
// thread only hands over a copy of the record (a durable write costs a flush of the file and one
// of its folder; the record is encoded on the writer's thread too). The files of one save are
// handed over together with one wake-up of the thread.
//
// One save file F is written in two steps:
//   1. Backup. When F exists and holds a readable record, it is hard-linked as "F.bak-link-<pid>"
//      and that link is renamed over "F.bak" (where the file system has no hard links, F's bytes
//      are written to F.bak atomically instead). A file that does not read is not made the backup:
//      the backup keeps the last good save.
//   2. Replace. The new bytes go to a temporary file beside F, which is flushed to disk and then
//      renamed over F; then the folder is flushed (engine::WriteFileAtomic).
// Nothing ever writes into F or F.bak in place: each is only ever replaced by a rename of a
// complete file. So at every instant F is a complete save (the one before or the one after the
// write) and F.bak, once it exists, is a complete earlier save. A crash in step 1 leaves F and at
// worst a stray link; a crash in step 2 leaves F and at worst a stray temporary file. Stray files
// of processes that no longer run are removed (`RemoveStrayFiles`) before a writer first writes
// a file.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/result.h"

namespace fw {

// Whether some bytes hold a readable record of a file's type.
using RecordCheck = bool (*)(std::string_view bytes);

// The two steps above, on the calling thread. A failure of the backup step alone is reported as
// a failure too, though F then holds the new save.
engine::Status WriteSaveFile(const std::string& path, std::string_view bytes, RecordCheck isGood);

// Removes the temporary files and backup links that writes of `path` by processes no longer
// running left behind (a crash during a write). The files of this process and of running ones
// stay.
void RemoveStrayFiles(const std::string& path);

class SaveWriter {
 public:
  SaveWriter();
  // Writes everything still queued, then stops the thread.
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Queues a write of `bytes` to `path`. A write of the same file at the end of the queue that
  // has not started yet is replaced (the latest bytes win; the order of the other writes stays).
  // Waits while the queue is very long, so a disk that stalls cannot grow it without bound.
  void Write(std::string path, std::string bytes, RecordCheck isGood);
  // The same with the bytes made on the writer's thread, by `encode`, just before the write. A
  // failing encode is reported like a failing write and leaves the file as it was.
  void WriteEncoded(std::string path, std::function<std::string()> encode, RecordCheck isGood);
  // Waits until everything queued before the call is on disk. Fails with the errors of the
  // writes that failed since the previous Flush.
  engine::Status Flush();
  // Error texts of failed writes not yet handed out, for the caller to log on its own thread.
  std::vector<std::string> TakeErrors();

 private:
  struct Job {
    uint64_t seq = 0;
    std::string path;
    std::string bytes;
    std::function<std::string()> encode;  // when set, makes the bytes
    RecordCheck isGood = nullptr;
  };
  void Queue(Job job);
  void Loop();

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable progress_;
  std::deque<Job> queue_;
  uint64_t queued_ = 0;  // seq of the newest queued job
  uint64_t done_ = 0;    // seq of the newest finished job
  bool stop_ = false;
  bool wakeSent_ = false;  // a hand-off has woken the thread since it last went to sleep
  std::vector<std::string> errors_;         // not yet handed out by TakeErrors
  std::vector<std::string> flushErrors_;    // not yet reported by Flush
  std::unordered_set<std::string> cleaned_;  // paths cleared of stray files (writer thread only)
  std::thread thread_;
};

}  // namespace fw

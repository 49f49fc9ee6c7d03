#include "player/save_writer.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/file_util.h"

namespace fw {

namespace {

// More queued writes than the game ever makes between two writes of the disk (a save writes at
// most five files); past this the caller waits for the writer to catch up.
constexpr size_t kMaxQueued = 256;
constexpr size_t kMaxErrors = 32;

std::string LinkName(const std::string& path) { return path + ".bak-link-" + std::to_string(::getpid()); }

// Link errors that mean "this file system has no hard links here", as opposed to a folder that
// cannot be written at all.
bool LinksUnsupported(int err) { return err == EPERM || err == EXDEV || err == EOPNOTSUPP || err == EMLINK; }

// Makes F.bak a copy of F when F holds a readable record; Ok when there is nothing to keep.
engine::Status KeepBackup(const std::string& path, RecordCheck isGood) {
  if (!engine::FileExists(path)) return engine::Status::Ok();
  auto current = engine::ReadFile(path);
  if (!current) return engine::Status::Fail("kept no backup: " + current.error());
  // A file that does not read must not push the last good save out of the backup.
  if (isGood && !isGood(*current)) return engine::Status::Ok();

  const std::string backup = path + ".bak";
  const std::string link = LinkName(path);
  ::unlink(link.c_str());  // a link of ours left by an earlier failure
  if (::link(path.c_str(), link.c_str()) == 0) {
    const bool renamed = ::rename(link.c_str(), backup.c_str()) == 0;
    const int err = errno;
    // A rename between two names of one file (F.bak is F already, after a crash between the two
    // steps) succeeds without removing the link.
    ::unlink(link.c_str());
    if (renamed) return engine::Status::Ok();
    return engine::Status::Fail("kept no backup of " + path + " (rename to " + backup + "): " + std::strerror(err));
  }
  const int err = errno;
  if (!LinksUnsupported(err))
    return engine::Status::Fail("kept no backup of " + path + " (link): " + std::strerror(err));
  if (auto st = engine::WriteFileAtomic(backup, *current); !st)
    return engine::Status::Fail("kept no backup: " + st.error());
  return engine::Status::Ok();
}

// The pid in a stray name "<base><marker><pid>[-<n>]", if the name has that form.
std::optional<pid_t> StrayPid(const std::string& name, const std::string& base, const std::string& marker) {
  const std::string prefix = base + marker;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  pid_t pid = 0;
  size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (pid > 100'000'000) return std::nullopt;
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == prefix.size() || pid <= 0) return std::nullopt;
  if (i < name.size() && name[i] != '-') return std::nullopt;
  return pid;
}

bool ProcessGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

engine::Status WriteSaveFile(const std::string& path, std::string_view bytes, RecordCheck isGood) {
  const engine::Status backup = KeepBackup(path, isGood);
  if (auto st = engine::WriteFileAtomic(path, bytes); !st) return st;
  if (!backup) return engine::Status::Fail(backup.error() + " (" + path + " itself is saved)");
  return engine::Status::Ok();
}

void RemoveStrayFiles(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string base = p.filename().string();
  std::string folder = p.parent_path().string();
  if (folder.empty()) folder = ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stray;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // engine::WriteFileAtomic names its temporary files "<file>.tmp-<pid>-<n>"; the backup step
    // writes "<file>.bak.tmp-<pid>-<n>" and "<file>.bak-link-<pid>".
    for (const char* marker : {".tmp-", ".bak.tmp-", ".bak-link-"}) {
      if (auto pid = StrayPid(name, base, marker); pid && ProcessGone(*pid)) {
        stray.push_back(folder + "/" + name);
        break;
      }
    }
  }
  ::closedir(dir);
  for (const std::string& f : stray) ::unlink(f.c_str());
}

SaveWriter::SaveWriter() : thread_([this] { Loop(); }) {}

SaveWriter::~SaveWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  thread_.join();
}

void SaveWriter::Write(std::string path, std::string bytes, RecordCheck isGood) {
  Queue(Job{0, std::move(path), std::move(bytes), nullptr, isGood});
}

void SaveWriter::WriteEncoded(std::string path, std::function<std::string()> encode, RecordCheck isGood) {
  Queue(Job{0, std::move(path), std::string(), std::move(encode), isGood});
}

void SaveWriter::Queue(Job job) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!queue_.empty() && queue_.back().path == job.path) {
      // Not started yet: the thread takes a job out of the queue before it writes it.
      Job& last = queue_.back();
      last.bytes = std::move(job.bytes);
      last.encode = std::move(job.encode);
      last.isGood = job.isGood;
      last.seq = ++queued_;
      return;
    }
    progress_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
    job.seq = ++queued_;
    queue_.push_back(std::move(job));
    // One wake-up per sleep: the files of one save are handed over together.
    if (wakeSent_) return;
    wakeSent_ = true;
  }
  workReady_.notify_one();
}

engine::Status SaveWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = queued_;
  progress_.wait(lock, [&] { return done_ >= target; });
  if (flushErrors_.empty()) return engine::Status::Ok();
  std::string text;
  for (const std::string& e : flushErrors_) text += (text.empty() ? "" : "; ") + e;
  flushErrors_.clear();
  return engine::Status::Fail(text);
}

std::vector<std::string> SaveWriter::TakeErrors() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.swap(errors_);
  return out;
}

void SaveWriter::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (queue_.empty()) wakeSent_ = false;  // going to sleep: the next hand-off wakes it
    workReady_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    progress_.notify_all();  // room in the queue

    engine::Status st = engine::Status::Ok();
    if (job.encode) {
      try {
        job.bytes = job.encode();
      } catch (const std::exception& e) {
        st = engine::Status::Fail("cannot write " + job.path + " (encode): " + e.what());
      }
    }
    if (st) {
      if (cleaned_.insert(job.path).second) RemoveStrayFiles(job.path);
      st = WriteSaveFile(job.path, job.bytes, job.isGood);
    }

    lock.lock();
    done_ = job.seq;
    if (!st) {
      // A disk that stays full fails every save; the first errors tell the story.
      if (errors_.size() < kMaxErrors) errors_.push_back(st.error());
      if (flushErrors_.size() < kMaxErrors) flushErrors_.push_back(st.error());
    }
    progress_.notify_all();
  }
}

}  // namespace fw

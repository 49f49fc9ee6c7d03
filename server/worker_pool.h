#pragma once
// A fixed number of threads taking tasks from one queue, in order. Used by the HTTPS front to run
// the request handler (which may wait on the database) away from the threads that run sockets.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::server {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; after Stop it runs on the caller's thread, so that no task is lost.
  void Submit(std::function<void()> task);
  // Runs what is queued, then joins the threads. Safe to call twice.
  void Stop();

 private:
  void Work();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace fw::server

/*
 * Runs queued tasks on a fixed set of threads, with one mutex guarding the queue and the stop
 * flag, and finishes the queue before the threads are joined.
 */
#include "server/worker_pool.h"

#include "base/thread_name.h"

namespace fw::server {

WorkerPool::WorkerPool(size_t threads) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] {
      NameThisThread("fw-worker");
      Work();
    });
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      ready_.notify_one();
      return;
    }
  }
  // Runs after the lock is released, so a task that submits another does not deadlock.
  task();
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked, so other workers can take tasks meanwhile.
    task();
  }
}

}  // namespace fw::server

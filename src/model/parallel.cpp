// A small pool of threads that live for the whole run: one batch of tasks
// at a time, taken from a shared counter by the workers and the caller.
#include "model/parallel.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

int configured = 0;  // 0: the default

int default_count() {
  if (const char *env = std::getenv("QUIB_THREADS")) {
    int n = std::atoi(env);
    if (n >= 1) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n >= 1 ? (int)n : 1;
}

thread_local bool inside_task = false;

class Pool {
 public:
  void run(size_t count, int threads, const std::function<void(size_t)> &task) {
    std::lock_guard<std::mutex> one_batch(batch_mutex_);
    grow(threads - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_.store(0);
      wanted_ = threads - 1;
      busy_ = 0;
      error_ = nullptr;
      generation_++;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    // Every task has been taken: workers not yet awake (on a busy machine
    // they may wait long to be scheduled) are not waited for, only those
    // still running a task.
    wanted_ = 0;
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void grow(int workers) {
    while ((int)threads_.size() < workers) threads_.emplace_back([this] { loop(); });
  }

  // Takes tasks until none is left; the first exception is kept.
  void work() {
    inside_task = true;
    for (size_t i; (i = next_.fetch_add(1)) < count_;) {
      try {
        (*task_)(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
    }
    inside_task = false;
  }

  void loop() {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen && wanted_ > 0; });
      seen = generation_;
      wanted_--;
      busy_++;
      lock.unlock();
      work();
      lock.lock();
      busy_--;
      if (busy_ == 0) done_.notify_all();
    }
  }

  std::mutex batch_mutex_, mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(size_t)> *task_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  int wanted_ = 0, busy_ = 0;
  unsigned long generation_ = 0;
  std::exception_ptr error_;
};

Pool &pool() {
  // Never destroyed: the workers wait for ever and the process ends with them.
  static Pool *p = new Pool;
  return *p;
}

}  // namespace

int qb_worker_count(void) {
  if (configured >= 1) return configured;
  static int fallback = default_count();
  return fallback;
}

void qb_set_worker_count(int count) { configured = count >= 1 ? count : 0; }

void parallel_tasks(size_t count, const std::function<void(size_t)> &task) {
  int threads = qb_worker_count();
  if ((size_t)threads > count) threads = (int)count;
  if (threads <= 1 || inside_task) {
    for (size_t i = 0; i < count; i++) task(i);
    return;
  }
  pool().run(count, threads, task);
}

void parallel_for(size_t n, size_t grain, const std::function<void(size_t, size_t)> &body) {
  if (n == 0) return;
  if (grain < 1) grain = 1;
  size_t pieces = (size_t)qb_worker_count() * 4;
  if (pieces > n / grain) pieces = n / grain;
  if (pieces < 1) pieces = 1;
  parallel_tasks(pieces, [&](size_t k) { body(n * k / pieces, n * (k + 1) / pieces); });
}

// The threads that answer lines besides the one that runs a pipeline: one way
// to start them for both pipelines. Each is prepared (its chunks given their
// memory) before it starts; one that cannot be prepared or started means
// fewer threads, never a failure.
#pragma once

#include "chunk.hpp"
#include "threads.hpp"

namespace price::batch {

// What the threads of a pipeline do: plain functions and what they work for.
// Thread 0 is the one that runs the pipeline; the pool starts the others.
struct ThreadWork {
  // Before the thread starts, on the starting one: false if what the thread
  // needs cannot be had.
  bool (*prepare)(void* context, unsigned thread);
  void (*work)(void* context, unsigned thread);
  void* context;
};

// The work of `object.prepare(thread)` and `object.work(thread)`.
template <typename Object>
ThreadWork work_of(Object& object) {
  return {
      [](void* context, unsigned thread) { return static_cast<Object*>(context)->prepare(thread); },
      [](void* context, unsigned thread) { static_cast<Object*>(context)->work(thread); }, &object};
}

class WorkerPool {
 public:
  explicit WorkerPool(const ThreadWork& work) : work_(work) {}
  ~WorkerPool() { join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts threads until `threads` answer lines, thread 0 counted (at most
  // kMaxThreads); stops early, with the threads there are, at the first that
  // cannot be prepared or started.
  void start(unsigned threads);
  // Every thread answering lines, thread 0 counted.
  [[nodiscard]] unsigned threads() const { return 1 + started_; }
  // Waits for every started thread to return; the caller has made their work end.
  void join();

 private:
  struct Start {
    WorkerPool* pool;
    unsigned thread;
  };
  static void run(void* start);

  const ThreadWork work_;
  Start starts_[kMaxThreads] = {};
  Thread threads_[kMaxThreads];
  unsigned started_ = 0;
};

}  // namespace price::batch

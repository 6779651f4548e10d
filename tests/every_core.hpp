// Runs a piece of work on each core this process may use, with POSIX threads
// and no heap: the toolchain that builds tests without a C++ runtime library
// (musl's) has those, but neither std::thread nor operator new.
#pragma once

#include <pthread.h>

#include <array>

#include "usable_cores.hpp"

namespace price::testing {

inline constexpr unsigned kMaxThreads = 256;

// One thread for each core this process may run on, at most kMaxThreads.
inline unsigned thread_count() {
  const unsigned cores = price::usable_cores();
  return cores < kMaxThreads ? cores : kMaxThreads;
}

// Calls work(thread_index) on `count` (at most kMaxThreads) threads at once,
// thread_index from 0 to count - 1, and returns once every call has returned.
template <typename Work>
void run_on_threads(unsigned count, Work& work) {
  struct Job {
    Work* work;
    unsigned index;
  };
  const auto start = [](void* job) -> void* {
    const Job& j = *static_cast<Job*>(job);
    (*j.work)(j.index);
    return nullptr;
  };
  std::array<Job, kMaxThreads> jobs{};
  std::array<pthread_t, kMaxThreads> threads{};
  std::array<bool, kMaxThreads> started{};
  for (unsigned i = 0; i < count; ++i) {
    jobs[i] = Job{&work, i};
    started[i] = pthread_create(&threads[i], nullptr, start, &jobs[i]) == 0;
    if (!started[i]) {
      start(&jobs[i]);  // no thread to be had: this one does the share
    }
  }
  for (unsigned i = 0; i < count; ++i) {
    if (started[i]) {
      pthread_join(threads[i], nullptr);
    }
  }
}

}  // namespace price::testing

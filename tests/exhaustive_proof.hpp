// The harness of the exhaustive proofs: the items split into shares that a
// thread on each usable core takes in turn, each thread's tally of what it
// checked and of the first differences it found, the tallies merged, and the
// summary line, "N threads" and the proof's counts, that CI collects from the
// log. POSIX threads and no heap: the toolchain that builds the proofs
// without a C++ runtime library (musl's) has those, but neither std::thread
// nor operator new.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "usable_cores.hpp"

namespace price::testing {

inline constexpr unsigned kMaxThreads = 256;
inline constexpr std::size_t kDifferencesShown = 10;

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

// What a proof found, on one thread or, merged, on all: a count for each of
// the `Kinds` kinds of item that the proof tells apart (counts[0] alone when
// it tells none apart), the differences, and the first kDifferencesShown of
// them in the order found.
template <typename Difference, std::size_t Kinds = 1>
struct Tally {
  std::array<std::uint64_t, Kinds> counts{};
  std::uint64_t differences = 0;
  std::array<Difference, kDifferencesShown> first{};

  void count(std::size_t kind = 0, std::uint64_t items = 1) { counts[kind] += items; }

  void differ(const Difference& difference) {
    if (differences < kDifferencesShown) {
      first[differences] = difference;
    }
    ++differences;
  }

  // Adds another tally: its counts, and its differences after these.
  void merge(const Tally& other) {
    for (std::size_t kind = 0; kind < Kinds; ++kind) {
      counts[kind] += other.counts[kind];
    }
    for (std::uint64_t i = 0; i < other.differences && i < kDifferencesShown; ++i) {
      if (differences + i < kDifferencesShown) {
        first[differences + i] = other.first[i];
      }
    }
    differences += other.differences;
  }

  [[nodiscard]] std::uint64_t shown() const {
    return differences < kDifferencesShown ? differences : kDifferencesShown;
  }
};

// A proof that has run: on how many threads, and all that they found.
template <typename ProofTally>
struct Proof {
  unsigned threads = 0;
  ProofTally tally;
};

// Calls check(first, end, tally) for the items first to end - 1, in shares of
// `share` items that cover 0 to count - 1 once, on a thread for each usable
// core; each thread keeps its own tally, and the merged tally is returned.
template <typename ProofTally, typename Check>
Proof<ProofTally> run_proof(std::uint64_t count, std::uint64_t share, Check check) {
  std::atomic<std::uint64_t> next{0};
  // Not on the stack: a tally keeps the first differences, and there is one
  // a thread. Each proof program runs one proof, once.
  static std::array<ProofTally, kMaxThreads> tallies{};
  auto work = [&](unsigned thread) {
    for (std::uint64_t first; (first = next.fetch_add(share)) < count;) {
      check(first, count - first < share ? count : first + share, tallies[thread]);
    }
  };
  Proof<ProofTally> proof;
  proof.threads = thread_count();
  run_on_threads(proof.threads, work);
  for (unsigned thread = 0; thread < proof.threads; ++thread) {
    proof.tally.merge(tallies[thread]);
  }
  return proof;
}

// Prints the summary: "N threads", then what print_counts(tally) prints (the
// rest of the line, from ": " or ", " on), then show(difference) for each of
// the first differences; flushed, so that the log holds it whatever follows.
template <typename ProofTally, typename PrintCounts, typename Show>
void print_summary(const Proof<ProofTally>& proof, PrintCounts print_counts, Show show) {
  std::printf("%u threads", proof.threads);
  print_counts(proof.tally);
  for (std::uint64_t i = 0; i < proof.tally.shown(); ++i) {
    show(proof.tally.first[i]);
  }
  std::fflush(stdout);
}

}  // namespace price::testing

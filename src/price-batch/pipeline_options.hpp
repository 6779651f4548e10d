// What either pipeline is asked to do, and how its run ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace price::batch {

enum class Outcome {
  answered,      // every line was answered
  read_failed,   // every line read to its end was answered, then reading failed
  write_failed,  // a reply could not be written
  no_memory,     // not one chunk could be had, and no line was answered
};

struct PipelineResult {
  Outcome outcome;
  int error;             // errno of the failure
  unsigned threads = 0;  // every thread that answered lines
};

struct PipelineOptions {
  // Every thread that answers lines, the one that called the pipeline among
  // them (0 or 1: that one alone).
  unsigned threads = 1;
  // Lines start in a chunk's first `chunk_bytes` bytes; a longer line is
  // answered as it streams through the chunk.
  std::size_t chunk_bytes = std::size_t{64} * 1024;
  // Where the lines answered are counted, if anywhere (--progress): a chunk's
  // lines once they are answered, by the thread that answers them.
  std::atomic<std::uint64_t>* lines_answered = nullptr;
};

}  // namespace price::batch

// A file's hand-over: each thread reads and answers chunks of its own, taking
// the next sequence number as it starts one, and sleeps while all of its
// chunks wait to be written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunk.hpp"
#include "chunk_sequence.hpp"
#include "threads.hpp"

namespace price::batch {

class FileHandOver final : ChunkWaking, public ChunkSequence {
 public:
  FileHandOver(ChunkWriter& writer, std::size_t gathered_bytes)
      : ChunkSequence(writer, gathered_bytes, *this) {}

  // A thread of its own chunks: takes a free one to answer as the next
  // sequence number, below `end` (if none is free, it waits until all are
  // written); none once every number below `end` is taken, or the sequence
  // has stopped.
  Chunk* take_next(unsigned owner, std::uint64_t end);

 private:
  // An owner asleep is woken once all its chunks are written: where writing
  // is what holds the threads up, it then answers two chunks a wake-up, not
  // one; elsewhere its chunks are written together anyway.
  void keep_awaited(Wakes& wakes) override;
  void wake(const Wakes& wakes) override;

  Condition written_[kMaxThreads];       // the chunks of this owner were written
  bool owner_asleep_[kMaxThreads] = {};  // in take_next
  std::uint64_t next_taken_ = 0;         // the next sequence number take_next gives
};

}  // namespace price::batch

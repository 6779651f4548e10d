// A stream's hand-over: the reading thread fills free chunks and makes them
// ready, workers take the oldest ready one to answer, and a reading thread
// that waits answers ready chunks itself meanwhile, so that the sequence never
// waits for workers that are not there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunk.hpp"
#include "chunk_sequence.hpp"
#include "threads.hpp"

namespace price::batch {

class StreamHandOver final : ChunkWaking, public ChunkSequence {
 public:
  StreamHandOver(ChunkWriter& writer, std::size_t gathered_bytes)
      : ChunkSequence(writer, gathered_bytes, *this) {}

  // Reading thread: a free chunk, once there is one, now filling as the given
  // sequence number (ready chunks are answered meanwhile, as wait_written
  // does); none if the sequence has stopped.
  Chunk* start_filling(std::uint64_t sequence);
  // Reading thread: the filled chunk is ready to be answered.
  void make_ready(Chunk& chunk);

  // Worker: waits for the oldest ready chunk and takes it to answer; none once
  // the sequence is stopping.
  Chunk* take_ready();

  // Waits until every chunk before `sequence` is written, answering ready
  // chunks meanwhile; false if the sequence has stopped.
  bool wait_written(std::uint64_t sequence);

 private:
  // With the lock held.
  Chunk* oldest_ready();
  // With the lock released: waits until done() holds under the lock,
  // answering ready chunks meanwhile; false if the sequence has stopped.
  template <typename Done>
  bool wait_helping(const Done& done);

  // The reading thread waits for the turn to pass, workers for a ready chunk.
  void keep_awaited(Wakes& wakes) override;
  void wake(const Wakes& wakes) override;

  Condition chunk_ready_;       // a chunk became ready, or the sequence is stopping
  Condition turn_passed_;       // a chunk was written, or the sequence stopped
  unsigned ready_waiters_ = 0;  // in take_ready
  unsigned turn_waiters_ = 0;   // in wait_helping
};

}  // namespace price::batch

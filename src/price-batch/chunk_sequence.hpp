// The ordered hand-over of chunks, one rule for both pipelines: every chunk
// carries its own sequence number and state, each move from one state to the
// next is made under one lock, and whichever thread makes answered the chunk
// whose turn it is writes it, and every answered chunk after it, in order. So
// no answered chunk waits for a thread that sleeps, and no thread waits to
// write. Threads are woken only after the lock is released.
#pragma once

#include <cstdint>

#include "chunk.hpp"
#include "threads.hpp"

namespace price::batch {

// Writes the replies of the chunk whose turn has come; false stops the
// sequence (the pipeline keeps why). One chunk at a time, in order.
class ChunkWriter {
 public:
  ChunkWriter() = default;
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  virtual bool write(Chunk& chunk) = 0;

 protected:
  ~ChunkWriter() = default;
  ChunkWriter(ChunkWriter&&) = default;
  ChunkWriter& operator=(ChunkWriter&&) = default;
};

class ChunkSequence {
 public:
  explicit ChunkSequence(ChunkWriter& writer) : writer_(writer) {}
  ChunkSequence(const ChunkSequence&) = delete;
  ChunkSequence& operator=(const ChunkSequence&) = delete;

  // Adds a chunk that has its memory, free, of the thread `owner` (below
  // kMaxThreads), which take_next gives it to.
  void add(Chunk& chunk, unsigned owner);
  // Adds the thread's own chunks, `own` at the thread's indexes in the store,
  // as their memory can be had: whether one was at least.
  template <typename OwnChunk>
  bool add_own(ChunkStore& store, OwnChunk (&own)[kMaxChunks], unsigned thread) {
    unsigned given = 0;
    for (unsigned i = thread * kChunksPerThread; i < (thread + 1) * kChunksPerThread; ++i) {
      if (!store.give(i, own[i])) {
        break;
      }
      add(own[i], thread);
      ++given;
    }
    return given > 0;
  }

  // Reading thread: a free chunk, once there is one, now filling as the given
  // sequence number (ready chunks are answered meanwhile, as wait_written
  // does); none if the sequence has stopped.
  Chunk* start_filling(std::uint64_t sequence);
  // Reading thread: the filled chunk is ready to be answered.
  void make_ready(Chunk& chunk);

  // A thread of its own chunks: waits until one of them is free and takes it
  // to answer as the next sequence number, below `end`; none once every
  // number below `end` is taken, or the sequence has stopped.
  Chunk* take_next(unsigned owner, std::uint64_t end);

  // Worker: waits for the oldest ready chunk and takes it to answer; none once
  // the sequence is stopping.
  Chunk* take_ready();

  // The chunk's replies are made (it was answering, or filling for a thread
  // that answered it as it read it): it is written in its turn, by this
  // thread if the turn is its own.
  void finish(Chunk& chunk);

  // Waits until every chunk before `sequence` is written, answering ready
  // chunks meanwhile, so that the sequence never waits for workers that are
  // not there; false if the sequence has stopped.
  bool wait_written(std::uint64_t sequence);

  // The next chunk to write: every one before it is written.
  [[nodiscard]] std::uint64_t turn();
  // Whether a write failed, or stop was called.
  [[nodiscard]] bool stopped();
  // Every thread waiting in the sequence returns.
  void stop();

 private:
  // The threads to wake once the lock is released.
  struct Wakes {
    unsigned owners = 0;  // a bit for each owner asleep in take_next
    bool turn_waiters = false;
    bool everyone = false;
  };

  Chunk* find(std::uint64_t sequence, ChunkState state);
  Chunk* oldest_ready();
  // With the lock released: waits until done() holds under the lock,
  // answering ready chunks meanwhile; false if the sequence has stopped.
  template <typename Done>
  bool wait_helping(const Done& done);
  // With the lock held: writes every chunk in turn that is answered, until
  // one is not; returns with the lock released.
  void write_in_turn_and_unlock();
  void note_written(const Chunk& chunk, Wakes& wakes);
  void wake(const Wakes& wakes);

  ChunkWriter& writer_;
  Mutex mutex_;
  Condition chunk_ready_;           // a chunk became ready, or the sequence is stopping
  Condition turn_passed_;           // a chunk was written, or the sequence stopped
  Condition written_[kMaxThreads];  // a chunk of this owner was written
  Chunk* chunks_[kMaxChunks] = {};
  unsigned owners_[kMaxChunks] = {};
  unsigned count_ = 0;
  std::uint64_t turn_ = 0;               // the next chunk to write
  std::uint64_t next_taken_ = 0;         // the next sequence number take_next gives
  unsigned ready_waiters_ = 0;           // in take_ready
  unsigned turn_waiters_ = 0;            // in wait_written
  bool owner_asleep_[kMaxThreads] = {};  // in take_next
  bool stopped_ = false;
};

}  // namespace price::batch

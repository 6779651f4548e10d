// The ordered hand-over of chunks, one rule for both pipelines: every chunk
// carries its own sequence number and state, each move from one state to the
// next is made under one lock, and whichever thread makes answered the chunk
// whose turn it is writes it, and every answered chunk after it, in order. So
// no answered chunk waits for a thread that sleeps, and no thread waits to
// write. Threads are woken only after the lock is released.
//
// Answered chunks in turn are written together, in one gathered write of at
// least gathered_reply_bytes, as the system writes large blocks faster than
// small ones; while they come to less, and the chunk after them is being
// answered (its thread will write them with its own), they wait for it. So
// the chunks stay small, and the thread that writes has just made the last
// chunk's replies, which are still in its cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunk.hpp"
#include "threads.hpp"

namespace price::batch {

// Answered chunks in turn are written together once their replies come to
// this much: about two chunks' replies (each about twice the chunk's lines),
// 256 KiB for chunks of 64 KiB.
inline std::size_t gathered_reply_bytes(std::size_t chunk_bytes) { return 4 * chunk_bytes; }

// Writes the replies of the chunks whose turn has come, `count` of them (at
// most kMaxChunks) in sequence order; false stops the sequence (the pipeline
// keeps why), and the chunks after the one that failed are not written. One
// call at a time.
class ChunkWriter {
 public:
  ChunkWriter() = default;
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  virtual bool write(Chunk* const* chunks, unsigned count) = 0;

 protected:
  ~ChunkWriter() = default;
  ChunkWriter(ChunkWriter&&) = default;
  ChunkWriter& operator=(ChunkWriter&&) = default;
};

class ChunkSequence {
 public:
  // Chunks are written together once their replies come to `gathered_bytes`.
  ChunkSequence(ChunkWriter& writer, std::size_t gathered_bytes)
      : writer_(writer), gathered_bytes_(gathered_bytes) {}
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

  // A thread of its own chunks: takes a free one to answer as the next
  // sequence number, below `end` (if none is free, it waits until all are
  // written); none once every number below `end` is taken, or the sequence
  // has stopped.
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
  // Whether the chunk of this sequence number is ready or being answered:
  // whoever answers it will be the one to write it.
  bool being_answered(std::uint64_t sequence);
  Chunk* oldest_ready();
  // With the lock released: waits until done() holds under the lock,
  // answering ready chunks meanwhile; false if the sequence has stopped.
  template <typename Done>
  bool wait_helping(const Done& done);
  // With the lock held: writes every chunk in turn that is answered, until
  // one is not, those answered together in one call (unless they are few and
  // the next is being answered); returns with the lock released.
  void write_in_turn_and_unlock();
  void note_written(const Chunk& chunk, Wakes& wakes);
  void wake(const Wakes& wakes);

  ChunkWriter& writer_;
  const std::size_t gathered_bytes_;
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

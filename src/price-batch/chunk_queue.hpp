// The one queue of both pipelines: it hands chunks to the threads that answer
// them and writes them in order. Every chunk carries its own sequence number
// and state, each move from one state to the next is made under one lock, and
// whichever thread makes answered the chunk whose turn it is writes it, and
// every answered chunk after it, in order, through the pipeline's writer. So
// no answered chunk waits for a thread that sleeps, and no thread waits to
// write. Threads are woken only after the lock is released.
//
// Answered chunks in turn are written together, in one gathered write of at
// least gathered_reply_bytes, as the system writes large blocks faster than
// small ones; while they come to less, and the chunk after them is being
// answered (its thread will write them with its own), they wait for it. So
// the chunks stay small, and the thread that writes has just made the last
// chunk's replies, which are still in its cache.
//
// Chunks reach the threads in one of two ways: a file's threads take the next
// sequence number into a chunk of their own (take_next); a stream's reading
// thread fills chunks (start_filling, make_ready) that workers take
// (take_ready), and answers ready ones itself while it waits.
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
// most kMaxChunks) in sequence order; false stops the queue (the pipeline
// keeps why), and the chunks after the one that failed are not written. One
// call at a time. A plain function and what it writes for.
struct ChunkWriter {
  bool (*write)(void* context, Chunk* const* chunks, unsigned count);
  void* context;
};

// A writer that calls `object.write(chunks, count)`.
template <typename Object>
ChunkWriter writer_of(Object& object) {
  return {[](void* context, Chunk* const* chunks, unsigned count) {
            return static_cast<Object*>(context)->write(chunks, count);
          },
          &object};
}

class ChunkQueue {
 public:
  // Chunks are written together once their replies come to `gathered_bytes`.
  ChunkQueue(ChunkWriter writer, std::size_t gathered_bytes)
      : writer_(writer), gathered_bytes_(gathered_bytes) {}
  ChunkQueue(const ChunkQueue&) = delete;
  ChunkQueue& operator=(const ChunkQueue&) = delete;

  // Adds a chunk that has its memory, free, of the thread `owner` (below
  // kMaxThreads).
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

  // A file's thread, of its own chunks: takes a free one to answer as the
  // next sequence number, below `end` (if none is free, it waits until all
  // are written); none once every number below `end` is taken, or the queue
  // has stopped.
  Chunk* take_next(unsigned owner, std::uint64_t end);

  // A stream's reading thread: a free chunk, once there is one, now filling
  // as the given sequence number (ready chunks are answered meanwhile, as
  // wait_written does); none if the queue has stopped.
  Chunk* start_filling(std::uint64_t sequence);
  // A stream's reading thread: the filled chunk is ready to be answered.
  void make_ready(Chunk& chunk);
  // A stream's worker: waits for the oldest ready chunk and takes it to
  // answer; none once the queue is stopping.
  Chunk* take_ready();
  // Waits until every chunk before `sequence` is written, answering ready
  // chunks meanwhile; false if the queue has stopped.
  bool wait_written(std::uint64_t sequence);

  // The chunk's replies are made (it was answering, or filling for a thread
  // that answered it as it read it): it is written in its turn, by this
  // thread if the turn is its own.
  void finish(Chunk& chunk);

  // The next chunk to write: every one before it is written.
  [[nodiscard]] std::uint64_t turn();
  // Whether a write failed, or stop was called.
  [[nodiscard]] bool stopped();
  // Every thread waiting in the queue returns.
  void stop();

 private:
  // Whom chunks written may let go on, woken once the lock is released.
  struct Wakes {
    unsigned owners = 0;    // a bit for each owner whose chunks are all written
    bool written = false;   // a chunk was written: the turn passed
    bool everyone = false;  // the queue stopped
  };

  Chunk* find(std::uint64_t sequence, ChunkState state);
  // Whether the chunk of this sequence number is ready or being answered:
  // whoever answers it will be the one to write it.
  bool being_answered(std::uint64_t sequence);
  // With the lock held.
  Chunk* oldest_ready();
  // With the lock released: waits until done() holds under the lock,
  // answering ready chunks meanwhile; false if the queue has stopped.
  template <typename Done>
  bool wait_helping(const Done& done);
  // With the lock held: writes every chunk in turn that is answered, until
  // one is not, those answered together in one call (unless they are few and
  // the next is being answered); returns with the lock released.
  void write_in_turn_and_unlock();
  void note_written(const Chunk& chunk, Wakes& wakes);
  // Releases the lock, then wakes those of `wakes` that a thread waits for.
  // An owner asleep is woken once all its chunks are written: where writing
  // is what holds the threads up, it then answers two chunks a wake-up, not
  // one; elsewhere its chunks are written together anyway.
  void unlock_and_wake(Wakes& wakes);

  // Members in order of their alignment, the system's objects first.
  // Held for every change of a chunk's state, and of what follows.
  Mutex mutex_;
  // A file's threads wait for their chunks to be written (each owner on its
  // own); a stream's reading thread for the turn to pass, its workers for a
  // ready chunk. Each is notified, or all, once the queue stops.
  Condition written_[kMaxThreads];
  Condition turn_passed_;
  Condition chunk_ready_;
  const ChunkWriter writer_;
  const std::size_t gathered_bytes_;
  Chunk* chunks_[kMaxChunks] = {};
  std::uint64_t turn_ = 0;        // the next chunk to write
  std::uint64_t next_taken_ = 0;  // the next sequence number take_next gives
  unsigned owners_[kMaxChunks] = {};
  unsigned count_ = 0;
  unsigned ready_waiters_ = 0;  // in take_ready
  unsigned turn_waiters_ = 0;   // in wait_helping
  bool stopped_ = false;
  bool owner_asleep_[kMaxThreads] = {};  // in take_next
};

}  // namespace price::batch

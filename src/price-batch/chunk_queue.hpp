// The one queue of the pipeline: it hands chunks to the threads that fill and
// answer them and writes them in order. Every chunk carries its own sequence
// number and state, each move from one state to the next is made under one
// lock, and whichever thread makes answered the chunk whose turn it is writes
// it, and every answered chunk after it, in order, through the writer. So no
// answered chunk waits for a thread that sleeps, and no thread waits to
// write. Threads are woken only after the lock is released.
//
// Answered chunks in turn are written together, in one gathered write of at
// least gathered_reply_bytes, as the system writes large blocks faster than
// small ones; while they come to less, and the chunk after them is being
// answered (its thread will write them with its own), they wait for it. So
// the chunks stay small, and the thread that writes has just made the last
// chunk's replies, which are still in its cache.
//
// A chunk whose replies did not all fit is written as far as they go, and
// then handed to the thread that wrote them, to answer the rest: its turn
// passes only once every line of it is written.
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
// most kMaxChunks) in sequence order; false stops the queue (the writer keeps
// why), and the chunks after the one that failed are not written. One call
// at a time. A plain function and what it writes with.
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

  // Empties the queue of its chunks, its turn and its stop, for another run.
  void reset();
  // Adds a chunk that has its memory, free, of the thread `owner` (below
  // kMaxThreads).
  void add(Chunk& chunk, unsigned owner);
  // Adds the thread's own chunks, `own` at the thread's indexes in the store,
  // as their memory can be had: whether one was at least.
  bool add_own(ChunkStore& store, Chunk (&own)[kMaxChunks], unsigned thread);

  // Takes a free chunk of the owner's, now in the state `taken_as` (filling
  // or answering), as the next sequence number, below `end`: if none is
  // free, waits until all its chunks are written. None once every number
  // below `end` is taken, or the queue has stopped.
  Chunk* take_next(unsigned owner, std::uint64_t end, ChunkState taken_as);
  // A source filled in turn has one chunk filling at a time: a thread waits
  // for its turn to fill, in the order asked, so that one that has just
  // filled does not fill again ahead of those that wait. The turn passes on
  // once the chunk taken as filling is filled (its thread answers it), or at
  // once if none was taken.
  void wait_fill_turn();
  void filled(Chunk& chunk);
  void pass_fill_turn();
  // The chunk's replies are made: it is written in its turn, by this thread
  // if the turn is its own. Returns a chunk that this thread wrote without
  // all its lines answered, for it to answer the rest (and finish), or none.
  [[nodiscard]] Chunk* finish(Chunk& chunk);
  // Waits until every chunk before `sequence` is written; false if the queue
  // has stopped.
  bool wait_written(std::uint64_t sequence);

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
  // Whether the chunk of this sequence number is being answered: whoever
  // answers it will be the one to write it.
  bool being_answered(std::uint64_t sequence);
  // With the lock held: writes every chunk in turn that is answered, until
  // one is not, those answered together in one call (unless they are few and
  // the next is being answered); returns with the lock released, and the
  // chunk written in part, if one was, to answer on.
  Chunk* write_in_turn_and_unlock();
  void note_written(const Chunk& chunk, Wakes& wakes);
  // Releases the lock, then wakes those of `wakes` that a thread waits for.
  // An owner asleep is woken once all its chunks are written: where writing
  // is what holds the threads up, it then answers two chunks a wake-up, not
  // one; elsewhere its chunks are written together anyway.
  void unlock_and_wake(Wakes& wakes);

  // Members in order of their alignment, the system's objects first.
  // Held for every change of a chunk's state, and of what follows.
  Mutex mutex_;
  // Threads wait for their chunks to be written (each owner on its own), or
  // for the turn to pass. Each is notified, or all, once the queue stops.
  Condition written_[kMaxThreads];
  Condition turn_passed_;
  Condition fill_turn_passed_;
  const ChunkWriter writer_;
  const std::size_t gathered_bytes_;
  Chunk* chunks_[kMaxChunks] = {};
  std::uint64_t turn_ = 0;        // the next chunk to write
  std::uint64_t next_taken_ = 0;  // the next sequence number take_next gives
  std::uint64_t fill_turn_ = 0;   // the turn to fill, of those asked for
  std::uint64_t fill_turns_asked_ = 0;
  unsigned owners_[kMaxChunks] = {};
  unsigned count_ = 0;
  unsigned turn_waiters_ = 0;       // in wait_written
  unsigned fill_turn_waiters_ = 0;  // in wait_fill_turn
  bool stopped_ = false;
  bool owner_asleep_[kMaxThreads] = {};  // in take_next
};

}  // namespace price::batch

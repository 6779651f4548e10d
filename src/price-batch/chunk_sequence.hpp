// The ordered writer, one for both pipelines: every chunk carries its own
// sequence number and state, each move from one state to the next is made
// under one lock, and whichever thread makes answered the chunk whose turn it
// is writes it, and every answered chunk after it, in order. So no answered
// chunk waits for a thread that sleeps, and no thread waits to write. Threads
// are woken only after the lock is released.
//
// Answered chunks in turn are written together, in one gathered write of at
// least gathered_reply_bytes, as the system writes large blocks faster than
// small ones; while they come to less, and the chunk after them is being
// answered (its thread will write them with its own), they wait for it. So
// the chunks stay small, and the thread that writes has just made the last
// chunk's replies, which are still in its cache.
//
// How chunks come to be answered is each pipeline's hand-over, a type of its
// own under the same lock: a file's threads take the next sequence number
// into a chunk of their own (file_hand_over.hpp); a stream's reading thread
// fills chunks that workers take (stream_hand_over.hpp).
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

// Who waits for chunks to be written, and how they are woken: each
// hand-over's own part of the ordered writer. A hand-over derives from it
// before ChunkSequence, so that it is whole before the sequence is given it.
class ChunkWaking {
 public:
  ChunkWaking() = default;
  ChunkWaking(const ChunkWaking&) = delete;
  ChunkWaking& operator=(const ChunkWaking&) = delete;

  // Whom chunks written may let go on, woken once the lock is released.
  struct Wakes {
    unsigned owners = 0;    // a bit for each owner whose chunks are all written
    bool written = false;   // a chunk was written: the turn passed
    bool everyone = false;  // the sequence stopped
  };
  // With the sequence's lock held: leaves of the wakes only those that a
  // thread waits for.
  virtual void keep_awaited(Wakes& wakes) = 0;
  // With the lock released: wakes them.
  virtual void wake(const Wakes& wakes) = 0;

 protected:
  ~ChunkWaking() = default;
  ChunkWaking(ChunkWaking&&) = default;
  ChunkWaking& operator=(ChunkWaking&&) = default;
};

class ChunkSequence {
 public:
  ChunkSequence(const ChunkSequence&) = delete;
  ChunkSequence& operator=(const ChunkSequence&) = delete;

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

  // The chunk's replies are made (it was answering, or filling for a thread
  // that answered it as it read it): it is written in its turn, by this
  // thread if the turn is its own.
  void finish(Chunk& chunk);

  // The next chunk to write: every one before it is written.
  [[nodiscard]] std::uint64_t turn();
  // Whether a write failed, or stop was called.
  [[nodiscard]] bool stopped();
  // Every thread waiting in the sequence returns.
  void stop();

 protected:
  // Chunks are written together once their replies come to `gathered_bytes`;
  // `waking` wakes those that wait for them.
  ChunkSequence(ChunkWriter& writer, std::size_t gathered_bytes, ChunkWaking& waking)
      : writer_(writer), gathered_bytes_(gathered_bytes), waking_(waking) {}
  // Not deleted through this type: no virtual destructor, so the programs
  // need no operator delete (the musl build links no C++ runtime).
  ~ChunkSequence() = default;
  ChunkSequence(ChunkSequence&&) = delete;
  ChunkSequence& operator=(ChunkSequence&&) = delete;

  // Held for every change of a chunk's state, and of what follows.
  Mutex mutex_;
  Chunk* chunks_[kMaxChunks] = {};
  unsigned owners_[kMaxChunks] = {};
  unsigned count_ = 0;
  std::uint64_t turn_ = 0;  // the next chunk to write
  bool stopped_ = false;

 private:
  Chunk* find(std::uint64_t sequence, ChunkState state);
  // Whether the chunk of this sequence number is ready or being answered:
  // whoever answers it will be the one to write it.
  bool being_answered(std::uint64_t sequence);
  // With the lock held: writes every chunk in turn that is answered, until
  // one is not, those answered together in one call (unless they are few and
  // the next is being answered); returns with the lock released.
  void write_in_turn_and_unlock();
  void note_written(const Chunk& chunk, ChunkWaking::Wakes& wakes);
  // Releases the lock, then wakes those of `wakes` awaited.
  void unlock_and_wake(ChunkWaking::Wakes& wakes);

  ChunkWriter& writer_;
  const std::size_t gathered_bytes_;
  ChunkWaking& waking_;
};

}  // namespace price::batch

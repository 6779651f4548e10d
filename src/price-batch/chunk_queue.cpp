/*
 * Gives chunks their sequence numbers and writes them back in that order, on whichever thread
 * finishes the chunk whose turn it is. A thread takes a chunk, answers it and calls finish, which
 * writes the run of answered chunks from turn_ on with the lock released. Chunk states, turn_ and
 * the waiter marks are shared and change only under mutex_. A source read in turn also brackets
 * each fill with wait_fill_turn and then filled or pass_fill_turn.
 */
#include "chunk_queue.hpp"

namespace price::batch {

void ChunkQueue::reset() {
  const Lock lock(mutex_);
  count_ = 0;
  turn_ = 0;
  next_taken_ = 0;
  fill_turn_ = fill_turns_asked_ = 0;
  stopped_ = false;
}

void ChunkQueue::add(Chunk& chunk, unsigned owner) {
  const Lock lock(mutex_);
  chunk.state = ChunkState::free;
  chunks_[count_] = &chunk;
  owners_[count_] = owner;
  ++count_;
}

bool ChunkQueue::add_own(ChunkStore& store, Chunk (&own)[kMaxChunks], unsigned thread) {
  unsigned given = 0;
  // Thread 3 has indexes 6 and 7. The first failure ends the loop, as one chunk is enough to work
  // with.
  for (unsigned i = thread * kChunksPerThread; i < (thread + 1) * kChunksPerThread; ++i) {
    if (!store.give(i, own[i])) {
      break;
    }
    add(own[i], thread);
    ++given;
  }
  return given > 0;
}

Chunk* ChunkQueue::find(std::uint64_t sequence, ChunkState state) {
  for (unsigned i = 0; i < count_; ++i) {
    // The state must match too, since a free chunk keeps the number of its last use.
    if (chunks_[i]->state == state && chunks_[i]->sequence == sequence) {
      return chunks_[i];
    }
  }
  return nullptr;
}

bool ChunkQueue::being_answered(std::uint64_t sequence) {
  return find(sequence, ChunkState::answering) != nullptr;
}

Chunk* ChunkQueue::finish(Chunk& chunk) {
  mutex_.lock();
  chunk.state = ChunkState::answered;
  return write_in_turn_and_unlock();
}

Chunk* ChunkQueue::write_in_turn_and_unlock() {
  // The chunks in turn are written by one thread alone: they leave the
  // answered state as they are taken, and the turn passes only once they are
  // written.
  Wakes wakes;
  Chunk* answer_on = nullptr;
  while (answer_on == nullptr) {
    Chunk* in_turn[kMaxChunks];
    unsigned count = 0;
    std::size_t reply_bytes = 0;
    bool whole = true;  // every chunk taken has all its lines answered
    // With turn_ at 5, chunks 5 and 6 answered and 7 not, this takes two. A chunk answered in part
    // ends the run, as its remaining replies must go out before any later chunk's.
    for (; !stopped_ && whole && count < kMaxChunks; ++count) {
      in_turn[count] = find(turn_ + count, ChunkState::answered);
      if (in_turn[count] == nullptr) {
        break;
      }
      reply_bytes += in_turn[count]->replies_size;
      whole = all_answered(*in_turn[count]);
    }
    // Too few to write yet: whoever finishes the next chunk writes them.
    if (count == 0 || (whole && reply_bytes < gathered_bytes_ && being_answered(turn_ + count))) {
      // With a threshold of 256 KiB, 200 KiB of whole chunks wait only while the next is being
      // answered; if that one is still filling, they are written now.
      break;
    }
    // A thread that finishes a later chunk during the write finds none answered at turn_ and
    // leaves; this loop picks its chunk up on the next pass.
    for (unsigned i = 0; i < count; ++i) {
      in_turn[i]->state = ChunkState::writing;
    }
    // Those the last chunks written free go on while these are written.
    unlock_and_wake(wakes);
    wakes = Wakes{};
    const bool go_on = writer_.write(writer_.context, in_turn, count);
    mutex_.lock();
    if (!go_on) {
      stopped_ = true;
      wakes.everyone = true;
    }
    if (!whole && go_on) {
      // Its replies made are out: this thread answers the rest, in its turn still.
      answer_on = in_turn[--count];
      answer_on->state = ChunkState::answering;
      // lines_begin stays, so answer_rest resumes at the first unanswered line and reuses the
      // reply space from its start.
      answer_on->replies_size = 0;
    }
    // A chunk to answer on is no longer in count, so turn_ stops at it.
    for (unsigned i = 0; i < count; ++i) {
      note_written(*in_turn[i], wakes);
    }
  }
  unlock_and_wake(wakes);
  return answer_on;
}

void ChunkQueue::note_written(const Chunk& chunk, Wakes& wakes) {
  unsigned owner = 0;
  for (unsigned i = 0; i < count_; ++i) {
    if (chunks_[i] == &chunk) {
      chunks_[i]->state = ChunkState::free;
      owner = owners_[i];
    }
  }
  bool all_written = true;
  for (unsigned i = 0; i < count_ && all_written; ++i) {
    all_written = owners_[i] != owner || chunks_[i]->state == ChunkState::free;
  }
  if (all_written) {
    wakes.owners |= 1U << owner;
  }
  ++turn_;
  wakes.written = true;
}

void ChunkQueue::unlock_and_wake(Wakes& wakes) {
  // Only those a thread waits for.
  for (unsigned owner = 0; owner < kMaxThreads; ++owner) {
    // An owner not marked asleep checks its chunks under the lock before it waits, so dropping its
    // wake-up loses nothing.
    if (!owner_asleep_[owner]) {
      wakes.owners &= ~(1U << owner);
    }
  }
  wakes.written = wakes.written && turn_waiters_ > 0;
  mutex_.unlock();
  for (unsigned owner = 0; owner < kMaxThreads; ++owner) {
    if (wakes.everyone) {
      written_[owner].notify_all();
    } else if ((wakes.owners & (1U << owner)) != 0) {
      written_[owner].notify_one();
    }
  }
  if (wakes.written || wakes.everyone) {
    turn_passed_.notify_all();
  }
}

std::uint64_t ChunkQueue::turn() {
  const Lock lock(mutex_);
  return turn_;
}

bool ChunkQueue::stopped() {
  const Lock lock(mutex_);
  return stopped_;
}

void ChunkQueue::stop() {
  mutex_.lock();
  stopped_ = true;
  Wakes wakes;
  wakes.everyone = true;
  unlock_and_wake(wakes);
}

Chunk* ChunkQueue::take_next(unsigned owner, std::uint64_t end, ChunkState taken_as) {
  const Lock lock(mutex_);
  for (;;) {
    if (stopped_ || next_taken_ >= end) {
      return nullptr;
    }
    for (unsigned i = 0; i < count_; ++i) {
      Chunk& chunk = *chunks_[i];
      if (owners_[i] == owner && chunk.state == ChunkState::free) {
        chunk.state = taken_as;
        start_chunk(chunk, next_taken_++);
        return &chunk;
      }
    }
    owner_asleep_[owner] = true;
    written_[owner].wait(mutex_);
    owner_asleep_[owner] = false;
  }
}

void ChunkQueue::wait_fill_turn() {
  const Lock lock(mutex_);
  // With fill_turn_ at 4 and six turns asked for so far, the caller gets 6 and waits until 4 and 5
  // have passed.
  const std::uint64_t turn = fill_turns_asked_++;
  while (fill_turn_ != turn) {
    ++fill_turn_waiters_;
    fill_turn_passed_.wait(mutex_);
    --fill_turn_waiters_;
  }
}

void ChunkQueue::filled(Chunk& chunk) {
  mutex_.lock();
  chunk.state = ChunkState::answering;
  ++fill_turn_;
  const bool waiting = fill_turn_waiters_ > 0;
  mutex_.unlock();
  if (waiting) {
    // All are woken because they share one condition, and only the holder of the number now
    // reached goes on.
    fill_turn_passed_.notify_all();
  }
}

void ChunkQueue::pass_fill_turn() {
  mutex_.lock();
  ++fill_turn_;
  const bool waiting = fill_turn_waiters_ > 0;
  mutex_.unlock();
  if (waiting) {
    fill_turn_passed_.notify_all();
  }
}

bool ChunkQueue::wait_written(std::uint64_t sequence) {
  const Lock lock(mutex_);
  while (!stopped_ && turn_ < sequence) {
    ++turn_waiters_;
    turn_passed_.wait(mutex_);
    --turn_waiters_;
  }
  return !stopped_;
}

}  // namespace price::batch

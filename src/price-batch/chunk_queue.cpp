#include "chunk_queue.hpp"

namespace price::batch {

void ChunkQueue::add(Chunk& chunk, unsigned owner) {
  const Lock lock(mutex_);
  chunk.state = ChunkState::free;
  chunks_[count_] = &chunk;
  owners_[count_] = owner;
  ++count_;
}

Chunk* ChunkQueue::find(std::uint64_t sequence, ChunkState state) {
  for (unsigned i = 0; i < count_; ++i) {
    if (chunks_[i]->state == state && chunks_[i]->sequence == sequence) {
      return chunks_[i];
    }
  }
  return nullptr;
}

bool ChunkQueue::being_answered(std::uint64_t sequence) {
  for (unsigned i = 0; i < count_; ++i) {
    const ChunkState state = chunks_[i]->state;
    if (chunks_[i]->sequence == sequence &&
        (state == ChunkState::ready || state == ChunkState::answering)) {
      return true;
    }
  }
  return false;
}

void ChunkQueue::finish(Chunk& chunk) {
  mutex_.lock();
  chunk.state = ChunkState::answered;
  write_in_turn_and_unlock();
}

void ChunkQueue::write_in_turn_and_unlock() {
  // The chunks in turn are written by one thread alone: they leave the
  // answered state as they are taken, and the turn passes only once they are
  // written.
  Wakes wakes;
  for (;;) {
    Chunk* in_turn[kMaxChunks];
    unsigned count = 0;
    std::size_t reply_bytes = 0;
    for (; !stopped_ && count < kMaxChunks; ++count) {
      in_turn[count] = find(turn_ + count, ChunkState::answered);
      if (in_turn[count] == nullptr) {
        break;
      }
      reply_bytes += in_turn[count]->replies_size;
    }
    // Too few to write yet: whoever finishes the next chunk writes them.
    if (count == 0 || (reply_bytes < gathered_bytes_ && being_answered(turn_ + count))) {
      break;
    }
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
    for (unsigned i = 0; i < count; ++i) {
      note_written(*in_turn[i], wakes);
    }
  }
  unlock_and_wake(wakes);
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
  if (wakes.everyone) {
    chunk_ready_.notify_all();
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

Chunk* ChunkQueue::take_next(unsigned owner, std::uint64_t end) {
  const Lock lock(mutex_);
  for (;;) {
    if (stopped_ || next_taken_ >= end) {
      return nullptr;
    }
    for (unsigned i = 0; i < count_; ++i) {
      Chunk& chunk = *chunks_[i];
      if (owners_[i] == owner && chunk.state == ChunkState::free) {
        chunk.state = ChunkState::answering;
        start_chunk(chunk, next_taken_++);
        return &chunk;
      }
    }
    owner_asleep_[owner] = true;
    written_[owner].wait(mutex_);
    owner_asleep_[owner] = false;
  }
}

// The oldest first: its turn to be written comes first.
Chunk* ChunkQueue::oldest_ready() {
  Chunk* oldest = nullptr;
  for (unsigned i = 0; i < count_; ++i) {
    Chunk& chunk = *chunks_[i];
    if (chunk.state == ChunkState::ready &&
        (oldest == nullptr || chunk.sequence < oldest->sequence)) {
      oldest = &chunk;
    }
  }
  return oldest;
}

Chunk* ChunkQueue::start_filling(std::uint64_t sequence) {
  Chunk* filling = nullptr;
  const bool found = wait_helping([&] {
    for (unsigned i = 0; i < count_ && filling == nullptr; ++i) {
      if (chunks_[i]->state == ChunkState::free) {
        filling = chunks_[i];
      }
    }
    return filling != nullptr;
  });
  if (!found) {
    return nullptr;
  }
  // Only the reading thread fills chunks: the one found is still free.
  const Lock lock(mutex_);
  filling->state = ChunkState::filling;
  start_chunk(*filling, sequence);
  return filling;
}

void ChunkQueue::make_ready(Chunk& chunk) {
  mutex_.lock();
  chunk.state = ChunkState::ready;
  const bool waiting = ready_waiters_ > 0;
  mutex_.unlock();
  if (waiting) {
    chunk_ready_.notify_one();
  }
}

Chunk* ChunkQueue::take_ready() {
  const Lock lock(mutex_);
  for (;;) {
    if (stopped_) {
      return nullptr;
    }
    Chunk* const oldest = oldest_ready();
    if (oldest != nullptr) {
      oldest->state = ChunkState::answering;
      return oldest;
    }
    ++ready_waiters_;
    chunk_ready_.wait(mutex_);
    --ready_waiters_;
  }
}

bool ChunkQueue::wait_written(std::uint64_t sequence) {
  return wait_helping([&] { return turn_ >= sequence; });
}

template <typename Done>
bool ChunkQueue::wait_helping(const Done& done) {
  mutex_.lock();
  for (;;) {
    if (stopped_) {
      mutex_.unlock();
      return false;
    }
    if (done()) {
      mutex_.unlock();
      return true;
    }
    if (Chunk* const oldest = oldest_ready()) {
      oldest->state = ChunkState::answering;
      mutex_.unlock();
      answer_rest(*oldest);
      finish(*oldest);
      mutex_.lock();
      continue;
    }
    ++turn_waiters_;
    turn_passed_.wait(mutex_);
    --turn_waiters_;
  }
}

}  // namespace price::batch

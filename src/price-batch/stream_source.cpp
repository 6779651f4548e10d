#include "stream_source.hpp"

#include <cstring>

#include "lf_search.hpp"
#include "long_line.hpp"

namespace price::batch {
namespace {

// How long a read that would wait first waits for input with replies still
// being answered: long enough for a writer that refills a pipe, too short to
// notice at a terminal.
constexpr int kPatienceMilliseconds = 1;

}  // namespace

std::size_t StreamSource::read_more(ChunkQueue& queue, std::uint64_t sequence, char* buffer,
                                    std::size_t room, bool lines_in_hand) {
  while (!ended_ && !queue.stopped()) {
    if (blocked_) {
      blocked_ = false;
      if (queue.wait_written(sequence)) {
        source_.wait_readable();
      }
      continue;
    }
    if (queue.turn() < sequence && !source_.readable_within(0) &&
        !write_waiting_replies(queue, sequence)) {
      break;
    }
    const ReadResult result = source_.read(buffer, room);
    switch (result.status) {
      case ReadStatus::data:
        return result.size;
      case ReadStatus::would_block:
        blocked_ = true;
        if (lines_in_hand) {
          return 0;
        }
        break;
      case ReadStatus::ended:
        ended_ = true;
        break;
      case ReadStatus::failed:
        ended_ = true;
        read_error_ = failure_reason(result);
        break;
    }
  }
  return 0;
}

bool StreamSource::write_waiting_replies(ChunkQueue& queue, std::uint64_t sequence) {
  return source_.readable_within(kPatienceMilliseconds) || queue.wait_written(sequence);
}

bool StreamSource::fill(Chunk& chunk, ChunkQueue& queue) {
  if (carry_size_ > 0) {
    std::memmove(chunk.input, carry_, carry_size_);  // the carry may lie in this chunk
  }
  const std::size_t room = chunk.input_room;
  std::size_t filled = carry_size_;
  chunk.lines_end = after_last_lf(chunk.input, 0, filled);
  while (filled < room) {
    // Lines that have come are answered before a read that would wait.
    if (chunk.lines_end > 0 && !source_.readable_within(kPatienceMilliseconds)) {
      break;
    }
    const std::size_t got =
        read_more(queue, chunk.sequence, chunk.input + filled, room - filled, chunk.lines_end > 0);
    if (got == 0) {
      break;
    }
    const std::size_t end = after_last_lf(chunk.input + filled, 0, got);
    filled += got;
    if (end > 0) {
      chunk.lines_end = filled - got + end;
    }
  }
  if (chunk.lines_end == 0 && filled == room) {
    chunk.long_line = LongLine::to_answer;
    return true;
  }
  if (ended_ && read_error_ == 0) {
    chunk.lines_end = filled;  // the last line, without its LF
  }
  // A line that a failed read cut short is dropped with the carry.
  carry_ = chunk.input + chunk.lines_end;
  carry_size_ = filled - chunk.lines_end;
  end_if_ended(chunk);
  return filled == room;
}

void StreamSource::answer_long_line(Chunk& chunk, ChunkQueue& queue) {
  const auto read = [&](char* buffer, std::size_t room) {
    return read_more(queue, chunk.sequence, buffer, room, false);
  };
  const std::size_t replies_before = chunk.replies_size;
  const LongLineEnd end = batch::answer_long_line(chunk, 0, chunk.input_room, read);
  chunk.long_line = LongLine::answered;
  // Its reply stands if the line was read to its end: its LF, or the end of
  // the input, but not a failed read (which ends the input, so the line too).
  if (!end.ended_with_lf && read_error_ != 0) {
    chunk.replies_size = replies_before;
  }
  chunk.lines_begin = chunk.lines_end = end.rest_begin;
  carry_ = chunk.input + end.rest_begin;
  carry_size_ = end.rest_end - end.rest_begin;
  end_if_ended(chunk);
}

void StreamSource::end_if_ended(Chunk& chunk) {
  if (ended_) {
    chunk.read_error = read_error_;
    chunk_count_ = chunk.sequence + 1;
  }
}

}  // namespace price::batch

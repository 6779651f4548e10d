#include "line_pipeline.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "answer.hpp"
#include "chunk_sequence.hpp"
#include "line_ends.hpp"
#include "long_line.hpp"
#include "reply.hpp"
#include "worker_pool.hpp"

namespace price::batch {
namespace {

// How long a read that would wait first waits for input with replies still
// being answered: long enough for a writer that refills a pipe, too short to
// notice at a terminal.
constexpr int kPatienceMilliseconds = 1;

class Pipeline {
 public:
  Pipeline(ByteSource& source, ByteSink& sink, const PipelineOptions& options)
      : source_(source),
        sink_(sink),
        chunk_bytes_(options.chunk_bytes),
        threads_(options.threads),
        chunks_(options.chunk_bytes) {}

  PipelineResult run();

  // Reads into buffer, writing every reply ready before a read that would
  // wait: the bytes read, 0 once the input has ended or failed, or a write
  // has failed. With `lines_in_hand` (the chunk being filled holds whole
  // lines), a read that would block returns 0 at once instead, so that those
  // lines are handed on, and their replies written, before it waits.
  std::size_t read_more(char* buffer, std::size_t room, bool lines_in_hand);

 private:
  // Fills the chunk with whole lines after the carried bytes, and makes it
  // ready (or answered, when it holds part of a long line).
  void fill(Chunk& chunk);
  void answer_long_line(Chunk& chunk);
  // The next chunk to fill: a written one, once the oldest replies are out.
  Chunk* next_chunk();
  // Writes the replies of every chunk before `sequence`, in order.
  bool write_before(std::uint64_t sequence);
  // Before a read that would wait: the replies answered are written at once;
  // if input comes while the rest are still being answered, reading goes on,
  // else every reply is written before the read waits. So a pipe that a fast
  // writer refills does not hold up the workers at every pause.
  bool write_waiting_replies();
  // Writes the answered chunk, the next in sequence; false if a write failed.
  // Never called once one has.
  bool write_chunk(Chunk& chunk);
  [[nodiscard]] bool replies_pending() const { return written_ < submitted_; }

  ByteSource& source_;
  ByteSink& sink_;
  const std::size_t chunk_bytes_;
  const unsigned threads_;
  ChunkSequence chunks_;
  WorkerPool workers_{chunks_};  // declared after the chunks: stopped first
  bool workers_started_ = false;
  std::uint64_t submitted_ = 0;  // chunks filled: the next one's sequence number
  std::uint64_t written_ = 0;    // chunks written: the next one to write
  // The bytes after the last whole line of the last chunk filled, which start
  // the next one.
  const char* carry_ = nullptr;
  std::size_t carry_size_ = 0;
  // Once the input has ended it is not read again: at a terminal that read
  // would wait for more.
  bool ended_ = false;
  // The last read would have blocked: the next waits, once every reply is out.
  bool blocked_ = false;
  int read_error_ = 0;
  int write_error_ = 0;
};

std::size_t Pipeline::read_more(char* buffer, std::size_t room, bool lines_in_hand) {
  while (!ended_ && write_error_ == 0) {
    if (blocked_) {
      blocked_ = false;
      if (write_before(submitted_)) {
        source_.wait_readable();
      }
      continue;
    }
    if (replies_pending() && !source_.readable_within(0) && !write_waiting_replies()) {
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
        read_error_ = result.error != 0 ? result.error : EIO;
        break;
    }
  }
  return 0;
}

void Pipeline::fill(Chunk& chunk) {
  if (carry_size_ > 0) {
    std::memmove(chunk.input, carry_, carry_size_);  // the carry may lie in this chunk
  }
  std::size_t filled = carry_size_;
  chunk.lines_end = after_last_lf(chunk.input, 0, filled);
  while (filled < chunk_bytes_) {
    // Lines that have come are answered before a read that would wait.
    if (chunk.lines_end > 0 && !source_.readable_within(kPatienceMilliseconds)) {
      break;
    }
    const std::size_t got =
        read_more(chunk.input + filled, chunk_bytes_ - filled, chunk.lines_end > 0);
    if (got == 0) {
      break;
    }
    const std::size_t end = after_last_lf(chunk.input + filled, 0, got);
    filled += got;
    if (end > 0) {
      chunk.lines_end = filled - got + end;
    }
  }
  if (!workers_started_ && threads_ > 1 && filled == chunk_bytes_ && source_.readable_within(0)) {
    workers_started_ = true;  // bulk input: worth the threads, once
    workers_.start(threads_);
  }

  if (chunk.lines_end == 0 && filled == chunk_bytes_) {
    answer_long_line(chunk);
    return;
  }
  if (ended_ && read_error_ == 0) {
    chunk.lines_end = filled;  // the last line, without its LF
  }
  // A line that a failed read cut short is dropped with the carry.
  carry_ = chunk.input + chunk.lines_end;
  carry_size_ = filled - chunk.lines_end;
  chunks_.make_ready(chunk);
  ++submitted_;
}

void Pipeline::answer_long_line(Chunk& chunk) {
  const auto read = [this](char* buffer, std::size_t room) {
    return read_more(buffer, room, false);
  };
  LongLineStream<decltype(read)> line(chunk.input, chunk_bytes_, chunk_bytes_, read);
  const Reply reply = answer_request(line);
  line.skip_rest();
  // Its reply stands if the line was read to its end: its LF, or the end of
  // the input, but not a failed read (which ends the input, so the line too).
  if (read_error_ == 0) {
    chunk.replies_size =
        static_cast<std::size_t>(write_reply_line(reply, chunk.replies) - chunk.replies);
  }
  chunk.lines_end = chunk.lines_answered = line.rest_begin();
  carry_ = chunk.input + line.rest_begin();
  carry_size_ = line.rest_end() - line.rest_begin();
  chunks_.make_answered(chunk);
  ++submitted_;
}

bool Pipeline::write_waiting_replies() {
  while (replies_pending()) {
    Chunk* const chunk = chunks_.answered(written_);
    if (chunk == nullptr) {
      break;
    }
    if (write_error_ != 0 || !write_chunk(*chunk)) {
      return false;
    }
  }
  return !replies_pending() || source_.readable_within(kPatienceMilliseconds) ||
         write_before(submitted_);
}

Chunk* Pipeline::next_chunk() {
  for (;;) {
    if (Chunk* const chunk = chunks_.start_filling(submitted_)) {
      return chunk;
    }
    if (!write_before(written_ + 1)) {
      return nullptr;
    }
  }
}

bool Pipeline::write_before(std::uint64_t sequence) {
  while (write_error_ == 0 && written_ < sequence) {
    write_chunk(chunks_.wait_answered(written_));
  }
  return write_error_ == 0;
}

bool Pipeline::write_chunk(Chunk& chunk) {
  for (;;) {
    write_error_ = write_all(sink_, std::string_view(chunk.replies, chunk.replies_size));
    if (write_error_ != 0 || all_answered(chunk)) {
      break;
    }
    answer_more(chunk);  // the lines its reply space could not hold
  }
  chunks_.make_written(chunk);
  ++written_;
  return write_error_ == 0;
}

PipelineResult Pipeline::run() {
  if (chunks_.add_chunks(2) < 2) {
    return {Outcome::no_memory, ENOMEM};
  }
  while (!ended_ && write_error_ == 0) {
    Chunk* const chunk = next_chunk();
    if (chunk == nullptr) {
      break;
    }
    fill(*chunk);
  }
  if (write_before(submitted_) && read_error_ == 0) {
    return {Outcome::answered, 0};
  }
  return write_error_ != 0 ? PipelineResult{Outcome::write_failed, write_error_}
                           : PipelineResult{Outcome::read_failed, read_error_};
}

}  // namespace

PipelineResult answer_lines(ByteSource& source, ByteSink& sink, const PipelineOptions& options) {
  return Pipeline(source, sink, options).run();
}

}  // namespace price::batch

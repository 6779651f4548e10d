#include "stream_pipeline.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "chunk_queue.hpp"
#include "lf_search.hpp"
#include "long_line.hpp"
#include "worker_pool.hpp"

namespace price::batch {
namespace {

// How long a read that would wait first waits for input with replies still
// being answered: long enough for a writer that refills a pipe, too short to
// notice at a terminal.
constexpr int kPatienceMilliseconds = 1;

}  // namespace

class StreamPipeline final {
 public:
  StreamPipeline(ByteSource& source, ByteSink& sink, const PipelineOptions& options,
                 ChunkStore& store)
      : source_(source), sink_(sink), threads_(options.threads), store_(store) {}
  StreamPipeline(const StreamPipeline&) = delete;
  StreamPipeline& operator=(const StreamPipeline&) = delete;

  PipelineResult run();
  // The threads' work, and the queue's writer.
  bool prepare(unsigned thread);
  void work(unsigned thread);
  bool write(Chunk* const* chunks, unsigned count);

 private:
  // Reads into buffer: the bytes read, 0 once the input has ended or failed,
  // or a write has failed. Every reply ready is written before a read that
  // would wait. With `lines_in_hand` (the chunk being filled holds whole
  // lines), a read that would block returns 0 at once instead, so that those
  // lines are handed on, and their replies written, before it waits.
  std::size_t read_more(char* buffer, std::size_t room, bool lines_in_hand);
  // Fills the chunk with whole lines after the carried bytes, and makes it
  // ready (or answered, when it holds part of a long line).
  void fill(Chunk& chunk);
  void answer_long_line_of(Chunk& chunk);
  // Before a read that would wait: if input comes while replies are still
  // being answered, reading goes on, else every reply is written before the
  // read waits. So a pipe that a fast writer refills does not hold up the
  // workers at every pause.
  bool write_waiting_replies();
  [[nodiscard]] bool replies_pending() { return chunks_.turn() < submitted_; }

  ByteSource& source_;
  ByteSink& sink_;
  const unsigned threads_;
  ChunkStore& store_;
  Chunk own_[kMaxChunks];  // each thread's, at its own indexes in the store
  ChunkQueue chunks_{writer_of(*this), gathered_reply_bytes(store_.chunk_bytes())};
  WorkerPool workers_{work_of(*this)};  // declared after the chunks: joined first
  bool workers_started_ = false;
  std::uint64_t submitted_ = 0;  // chunks filled: the next one's sequence number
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
  int write_error_ = 0;  // set by the writing thread before the sequence stops
};

bool StreamPipeline::write(Chunk* const* chunks, unsigned count) {
  const int error = write_replies(chunks, count, sink_);
  if (error != 0) {
    write_error_ = error;
  }
  return error == 0;
}

bool StreamPipeline::prepare(unsigned thread) { return chunks_.add_own(store_, own_, thread); }

void StreamPipeline::work(unsigned /*thread*/) {
  while (Chunk* const chunk = chunks_.take_ready()) {
    answer_rest(*chunk);
    chunks_.finish(*chunk);
  }
}

std::size_t StreamPipeline::read_more(char* buffer, std::size_t room, bool lines_in_hand) {
  while (!ended_ && !chunks_.stopped()) {
    if (blocked_) {
      blocked_ = false;
      if (chunks_.wait_written(submitted_)) {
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
        read_error_ = failure_reason(result);
        break;
    }
  }
  return 0;
}

void StreamPipeline::fill(Chunk& chunk) {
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
    const std::size_t got = read_more(chunk.input + filled, room - filled, chunk.lines_end > 0);
    if (got == 0) {
      break;
    }
    const std::size_t end = after_last_lf(chunk.input + filled, 0, got);
    filled += got;
    if (end > 0) {
      chunk.lines_end = filled - got + end;
    }
  }
  if (!workers_started_ && threads_ > 1 && filled == room && source_.readable_within(0)) {
    workers_started_ = true;  // bulk input: worth the threads, once
    workers_.start(threads_);
  }

  if (chunk.lines_end == 0 && filled == room) {
    answer_long_line_of(chunk);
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

void StreamPipeline::answer_long_line_of(Chunk& chunk) {
  const auto read = [this](char* buffer, std::size_t room) {
    return read_more(buffer, room, false);
  };
  const LongLineEnd end = answer_long_line(chunk, 0, chunk.input_room, read);
  // Its reply stands if the line was read to its end: its LF, or the end of
  // the input, but not a failed read (which ends the input, so the line too).
  if (!end.ended_with_lf && read_error_ != 0) {
    chunk.replies_size = 0;
  }
  chunk.lines_begin = chunk.lines_end = end.rest_begin;
  carry_ = chunk.input + end.rest_begin;
  carry_size_ = end.rest_end - end.rest_begin;
  ++submitted_;
  chunks_.finish(chunk);
}

bool StreamPipeline::write_waiting_replies() {
  return source_.readable_within(kPatienceMilliseconds) || chunks_.wait_written(submitted_);
}

PipelineResult StreamPipeline::run() {
  if (!prepare(0)) {
    return {Outcome::no_memory, ENOMEM};
  }
  while (!ended_ && !chunks_.stopped()) {
    // A free chunk, once the oldest replies are out.
    Chunk* const chunk = chunks_.start_filling(submitted_);
    if (chunk == nullptr) {
      break;
    }
    fill(*chunk);
  }
  const bool written = chunks_.wait_written(submitted_);
  // The workers wait for chunks that no longer come: they return, and are
  // joined, as the file pipeline's are, before the result is told.
  chunks_.stop();
  workers_.join();
  const unsigned threads = workers_.threads();
  if (written && read_error_ == 0) {
    return {Outcome::answered, 0, threads};
  }
  return write_error_ != 0 ? PipelineResult{Outcome::write_failed, write_error_, threads}
                           : PipelineResult{Outcome::read_failed, read_error_, threads};
}

StreamAnswer::StreamAnswer(ByteSource& source, ByteSink& sink, const PipelineOptions& options,
                           ChunkStore& store) {
  static_cast<void>(pipeline_.make(source, sink, options, store));
}

StreamAnswer::~StreamAnswer() = default;

PipelineResult StreamAnswer::run() {
  return pipeline_ ? pipeline_->run() : PipelineResult{Outcome::no_memory, ENOMEM};
}

PipelineResult answer_stream(ByteSource& source, ByteSink& sink, const PipelineOptions& options,
                             ChunkStore& store) {
  StreamAnswer answer(source, sink, options, store);
  return answer.run();
}

}  // namespace price::batch

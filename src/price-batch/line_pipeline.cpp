#include "line_pipeline.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "answer.hpp"
#include "line_answers.hpp"
#include "reply.hpp"
#include "standard_input.hpp"
#include "standard_output.hpp"

#ifndef _WIN32
#include <poll.h>
#include <pthread.h>
#define PRICE_BATCH_THREADS 1
#endif

namespace price::batch {
namespace {

// Input is read and answered in chunks of whole lines. Replies take about twice
// the bytes of their requests; the space for a chunk's replies is four times its
// input, and lines beyond what fits (a chunk of very short lines) are answered
// when the chunk's replies are written. So memory is fixed, and only the pages
// written are ever touched.
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;
constexpr std::size_t kChunkReplyBytes = 4 * kChunkBytes;
constexpr unsigned kMaxThreads = 16;
// Two chunks in flight per thread keep every thread busy while the replies of
// the oldest are written.
constexpr unsigned kMaxChunks = 2 * kMaxThreads;

struct Chunk {
  char* input;
  std::size_t input_size;  // whole lines, or the last line of the input
  std::size_t input_answered;
  char* replies;
  std::size_t replies_size;
  bool answered;
};

// A line longer than a chunk, read through the chunk's buffer as a stream that
// ends with the line; what follows the line stays in the buffer.
class LongLineStream {
 public:
  LongLineStream(char* buffer, std::size_t filled) : buffer_(buffer), end_(filled) {}

  std::string_view refill() {
    if (line_ended_) {
      return {};
    }
    if (begin_ == end_) {
      const std::ptrdiff_t n = read_standard_input(buffer_, kChunkBytes);
      if (n <= 0) {
        read_error_ = n < 0 ? errno : 0;
        line_ended_ = input_ended_ = true;
        return {};
      }
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::string_view rest(buffer_ + begin_, end_ - begin_);
    const std::size_t lf = rest.find('\n');
    line_ended_ = lf != std::string_view::npos;
    const std::string_view part = rest.substr(0, lf);
    begin_ += line_ended_ ? lf + 1 : part.size();
    return part;
  }

  // Reads and drops the rest of the line.
  void skip_rest() {
    while (!refill().empty()) {
    }
  }

  [[nodiscard]] std::string_view after_line() const { return {buffer_ + begin_, end_ - begin_}; }
  [[nodiscard]] bool input_ended() const { return input_ended_; }
  [[nodiscard]] int read_error() const { return read_error_; }

 private:
  char* buffer_;
  std::size_t begin_ = 0;
  std::size_t end_;
  bool line_ended_ = false;
  bool input_ended_ = false;
  int read_error_ = 0;
};

class Pipeline {
 public:
  explicit Pipeline(unsigned threads)
      : threads_(std::clamp(threads, 1U, kMaxThreads)),
        chunk_count_(threads_ > 1 ? 2 * threads_ : 1),
        memory_(static_cast<char*>(std::malloc(chunk_count_ * (kChunkBytes + kChunkReplyBytes)))) {
    for (unsigned i = 0; memory_ != nullptr && i < chunk_count_; ++i) {
      char* const base = memory_ + i * (kChunkBytes + kChunkReplyBytes);
      chunks_[i] = Chunk{base, 0, 0, base + kChunkBytes, 0, false};
    }
  }
  ~Pipeline() {
    stop_workers();
    std::free(memory_);
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  PipelineResult run();

 private:
  Chunk& chunk(std::size_t sequence) { return chunks_[sequence % chunk_count_]; }

  // Hands the chunk to the workers, or answers it here.
  void submit(std::size_t sequence);
  // Writes the replies of every chunk before `sequence`, waiting for them.
  bool write_replies_before(std::size_t sequence);
  // Whether a read would find input without waiting.
  [[nodiscard]] bool input_waiting() const;

#ifdef PRICE_BATCH_THREADS
  void start_workers();
  void stop_workers();
  void work();
#else
  void stop_workers() {}
#endif

  const unsigned threads_;
  const unsigned chunk_count_;
  char* const memory_;
  Chunk chunks_[kMaxChunks] = {};
  std::size_t submitted_ = 0;  // chunks handed out
  std::size_t written_ = 0;    // chunks whose replies are written
  int write_error_ = 0;
  bool working_ = false;  // workers started
#ifdef PRICE_BATCH_THREADS
  unsigned workers_ = 0;
  pthread_t worker_threads_[kMaxThreads] = {};
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t chunk_submitted_ = PTHREAD_COND_INITIALIZER;
  pthread_cond_t chunk_answered_ = PTHREAD_COND_INITIALIZER;
  std::size_t taken_ = 0;  // chunks a worker has taken
  bool stopping_ = false;
#endif
};

// Answers as many of the chunk's lines, from the first not yet answered, as
// its reply space holds.
void answer(Chunk& c) {
  const LinesAnswered answered =
      answer_lines(std::string_view(c.input + c.input_answered, c.input_size - c.input_answered),
                   c.replies, kChunkReplyBytes);
  c.input_answered += answered.text_used;
  c.replies_size = static_cast<std::size_t>(answered.out_end - c.replies);
}

void Pipeline::submit(std::size_t sequence) {
#ifdef PRICE_BATCH_THREADS
  if (working_) {
    chunk(sequence).input_answered = 0;
    pthread_mutex_lock(&mutex_);
    submitted_ = sequence + 1;
    pthread_cond_signal(&chunk_submitted_);
    pthread_mutex_unlock(&mutex_);
    return;
  }
#endif
  Chunk& c = chunk(sequence);
  c.input_answered = 0;
  answer(c);
  c.answered = true;
  submitted_ = sequence + 1;
}

bool Pipeline::write_replies_before(std::size_t sequence) {
  for (; written_ < sequence; ++written_) {
    Chunk& c = chunk(written_);
#ifdef PRICE_BATCH_THREADS
    if (working_) {
      pthread_mutex_lock(&mutex_);
      while (!c.answered) {
        pthread_cond_wait(&chunk_answered_, &mutex_);
      }
      pthread_mutex_unlock(&mutex_);
    }
#endif
    c.answered = false;
    for (;;) {
      if (!write_standard_output(std::string_view(c.replies, c.replies_size))) {
        write_error_ = errno;
        return false;
      }
      if (c.input_answered == c.input_size) {
        break;
      }
      answer(c);  // the lines its reply space could not hold
    }
  }
  return true;
}

bool Pipeline::input_waiting() const {
#ifdef PRICE_BATCH_THREADS
  pollfd input{0, POLLIN, 0};
  return poll(&input, 1, 0) == 1;
#else
  return false;
#endif
}

#ifdef PRICE_BATCH_THREADS
void Pipeline::start_workers() {
  for (; workers_ < threads_; ++workers_) {
    const auto run = [](void* pipeline) -> void* {
      static_cast<Pipeline*>(pipeline)->work();
      return nullptr;
    };
    if (pthread_create(&worker_threads_[workers_], nullptr, run, this) != 0) {
      break;
    }
  }
  working_ = workers_ > 0;
}

void Pipeline::stop_workers() {
  pthread_mutex_lock(&mutex_);
  stopping_ = true;
  pthread_cond_broadcast(&chunk_submitted_);
  pthread_mutex_unlock(&mutex_);
  for (unsigned i = 0; i < workers_; ++i) {
    pthread_join(worker_threads_[i], nullptr);
  }
  workers_ = 0;
}

void Pipeline::work() {
  pthread_mutex_lock(&mutex_);
  for (;;) {
    while (taken_ == submitted_ && !stopping_) {
      pthread_cond_wait(&chunk_submitted_, &mutex_);
    }
    if (taken_ == submitted_) {
      break;
    }
    Chunk& c = chunk(taken_++);
    pthread_mutex_unlock(&mutex_);
    answer(c);
    pthread_mutex_lock(&mutex_);
    c.answered = true;
    pthread_cond_broadcast(&chunk_answered_);
  }
  pthread_mutex_unlock(&mutex_);
}
#endif

PipelineResult Pipeline::run() {
  if (memory_ == nullptr) {
    return {Outcome::read_failed, ENOMEM};
  }
  std::size_t sequence = 0;
  // The start of a line that the last chunk could not hold whole, or (after a
  // long line) what followed it.
  std::string_view carry;
  // Once the input has ended it is not read again: at a terminal that read
  // would wait for more.
  bool ended = false;
  int read_error = 0;
  for (;;) {
    // The chunk's buffer is free once its earlier replies are written.
    if (sequence >= chunk_count_ && !write_replies_before(sequence - chunk_count_ + 1)) {
      return {Outcome::write_failed, write_error_};
    }
    Chunk& c = chunk(sequence);
    if (!carry.empty()) {
      std::memmove(c.input, carry.data(), carry.size());
    }
    std::size_t filled = carry.size();
    const std::size_t carried_lf = carry.rfind('\n');
    std::size_t lines_end = carried_lf != std::string_view::npos ? carried_lf + 1 : 0;
    while (lines_end == 0 && filled < kChunkBytes && !ended) {
      // Replies ready are written before a read that would wait.
      if (submitted_ > written_ && !input_waiting() && !write_replies_before(submitted_)) {
        return {Outcome::write_failed, write_error_};
      }
      const std::ptrdiff_t n = read_standard_input(c.input + filled, kChunkBytes - filled);
      if (n <= 0) {
        read_error = n < 0 ? errno : 0;
        ended = true;
        break;
      }
      const std::string_view got(c.input + filled, static_cast<std::size_t>(n));
      const std::size_t lf = got.rfind('\n');
      filled += got.size();
      if (lf != std::string_view::npos) {
        lines_end = filled - got.size() + lf + 1;
      }
    }

    if (lines_end > 0) {
#ifdef PRICE_BATCH_THREADS
      // A full chunk with more input waiting: bulk input, worth the threads.
      if (!working_ && threads_ > 1 && filled == kChunkBytes && input_waiting()) {
        start_workers();
      }
#endif
      c.input_size = lines_end;
      carry = std::string_view(c.input + lines_end, filled - lines_end);
      submit(sequence++);
      if (submitted_ > written_ && !working_ && !write_replies_before(submitted_)) {
        return {Outcome::write_failed, write_error_};
      }
      continue;
    }
    if (ended) {
      // What is left is the last line, with no LF after it.
      if (filled > 0) {
        c.input_size = filled;
        submit(sequence++);
      }
      if (!write_replies_before(submitted_)) {
        return {Outcome::write_failed, write_error_};
      }
      return {read_error != 0 ? Outcome::read_failed : Outcome::answered, read_error};
    }

    // A line longer than a chunk: answered here, as it streams past, after
    // every reply before it.
    if (!write_replies_before(submitted_)) {
      return {Outcome::write_failed, write_error_};
    }
    LongLineStream line(c.input, filled);
    char reply[kReplyBufferSize];
    const std::string_view text = format_reply(answer_request(line), reply);
    line.skip_rest();
    if (!write_standard_output(text)) {
      return {Outcome::write_failed, errno};
    }
    if (line.input_ended()) {
      return {line.read_error() != 0 ? Outcome::read_failed : Outcome::answered, line.read_error()};
    }
    carry = line.after_line();
  }
}

}  // namespace

PipelineResult answer_standard_input(unsigned threads) { return Pipeline(threads).run(); }

}  // namespace price::batch

#include "file_pipeline.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "answer.hpp"
#include "line_answers.hpp"
#include "line_ends.hpp"
#include "long_line.hpp"
#include "reply.hpp"
#include "threads.hpp"
#include "worker_pool.hpp"

namespace price::batch {
namespace {

// A chunk of the file: its bytes, their replies, and what the thread that
// writes them needs once they are answered.
struct FileChunk {
  char* input = nullptr;
  std::size_t input_room = 0;
  char* replies = nullptr;
  std::size_t reply_room = 0;

  unsigned owner = 0;  // the thread that answers it
  std::uint64_t index = 0;
  std::uint64_t offset = 0;  // of input[0] in the file
  std::size_t size = 0;      // bytes read
  std::string_view rest;     // lines still to answer once the replies are written
  const char* replies_end = nullptr;
  // The line that starts at rest's end fills the buffer without an LF: it is
  // answered as it streams through the buffer.
  bool long_line = false;
  std::uint64_t lines_end = 0;  // just after the lines, in the file; 0 if none
  int read_error = 0;           // reading failed after the lines
  bool waiting = false;         // answered, its replies not yet written
};

struct ChunkWritten {
  Outcome outcome;
  int error;
  std::uint64_t lines_end;
};

class FilePipeline {
 public:
  FilePipeline(PositionedSource& file, FileRange range, ByteSink& sink,
               const PipelineOptions& options)
      : file_(file),
        range_(range),
        sink_(sink),
        chunk_bytes_(options.chunk_bytes),
        // Enough for the line that crosses a chunk's end, nearly always.
        overlap_bytes_(options.chunk_bytes / 16 + 1),
        threads_(std::clamp(options.threads, 1U, WorkerPool::kMaxWorkers)),
        lines_end_(range.begin) {}
  ~FilePipeline();
  FilePipeline(const FilePipeline&) = delete;
  FilePipeline& operator=(const FilePipeline&) = delete;

  FileAnswered run();

 private:
  // Each thread answers into chunks of its own, two, so that it goes on with
  // the next while the replies of one wait for those before them.
  static constexpr unsigned kChunksPerThread = 2;
  // Chunks taken but not yet written are at most all there are, so the ring
  // of those answered holds each at its own place.
  static constexpr unsigned kRing = WorkerPool::kMaxWorkers * kChunksPerThread;

  struct ThreadStart {
    FilePipeline* pipeline;
    unsigned thread;
  };

  static void work(void* start);
  bool allocate(FileChunk& chunk) const;
  // A thread's work, chunk after chunk, until the range is done or stopped.
  void answer_chunks(unsigned thread);
  // Takes the next chunk's index once `chunk` is free; false when none is left.
  bool take(FileChunk& chunk);
  void wake(unsigned thread);
  void answer(FileChunk& chunk);
  void read(FileChunk& chunk, bool& file_ended, int& error);
  // Hands the answered chunk on to be written; the thread that finds the
  // next chunk in order answered writes it, and every answered one after it.
  void publish(FileChunk& chunk);
  void write_answered();
  ChunkWritten write(FileChunk& chunk);
  bool write_bytes(const char* bytes, const char* end, int& error);

  PositionedSource& file_;
  const FileRange range_;
  ByteSink& sink_;
  const std::size_t chunk_bytes_;
  const std::size_t overlap_bytes_;
  const unsigned threads_;
  FileChunk chunks_[WorkerPool::kMaxWorkers * kChunksPerThread];

  Mutex mutex_;
  // Each thread sleeps on its own condition, so that writing a chunk wakes
  // its owner alone.
  Condition chunk_written_[WorkerPool::kMaxWorkers];
  // Under mutex_:
  std::uint64_t next_index_ = 0;  // the next chunk to take
  std::uint64_t turn_ = 0;        // the next chunk to write
  FileChunk* answered_[kRing] = {};
  bool writing_ = false;  // a thread is writing answered chunks
  bool sleeping_[WorkerPool::kMaxWorkers] = {};
  bool stopped_ = false;  // a failure: no more replies
  Outcome outcome_ = Outcome::answered;
  int error_ = 0;
  std::uint64_t lines_end_;
};

FilePipeline::~FilePipeline() {
  for (FileChunk& chunk : chunks_) {
    std::free(chunk.input);
  }
}

bool FilePipeline::allocate(FileChunk& chunk) const {
  // Only the pages that a chunk's bytes and replies touch are made resident.
  const std::size_t input_room = chunk_bytes_ + overlap_bytes_;
  const std::size_t reply_room = std::max(4 * chunk_bytes_, 2 * kMaxReplyLength);
  auto* const memory = static_cast<char*>(std::malloc(input_room + reply_room));
  if (memory == nullptr) {
    return false;
  }
  chunk.input = memory;
  chunk.input_room = input_room;
  chunk.replies = memory + input_room;
  chunk.reply_room = reply_room;
  return true;
}

void FilePipeline::work(void* start) {
  const auto& [pipeline, thread] = *static_cast<ThreadStart*>(start);
  pipeline->answer_chunks(thread);
}

void FilePipeline::answer_chunks(unsigned thread) {
  FileChunk* const own = chunks_ + std::size_t{thread} * kChunksPerThread;
  // A thread's chunks are allocated by the thread itself, near its processor;
  // one is enough to work with.
  unsigned count = 0;
  while (count < kChunksPerThread && (own[count].input != nullptr || allocate(own[count]))) {
    own[count++].owner = thread;
  }
  if (count == 0) {
    return;
  }
  for (unsigned next = 0;; next = (next + 1) % count) {
    FileChunk& chunk = own[next];
    if (!take(chunk)) {
      return;
    }
    answer(chunk);
    publish(chunk);
  }
}

bool FilePipeline::take(FileChunk& chunk) {
  const Lock lock(mutex_);
  while (chunk.waiting && !stopped_) {
    sleeping_[chunk.owner] = true;
    chunk_written_[chunk.owner].wait(mutex_);
    sleeping_[chunk.owner] = false;
  }
  if (stopped_ || range_.begin + next_index_ * chunk_bytes_ >= range_.end) {
    return false;
  }
  chunk.index = next_index_++;
  return true;
}

void FilePipeline::read(FileChunk& chunk, bool& file_ended, int& error) {
  const std::size_t want = chunk.input_room;
  chunk.size = 0;
  while (chunk.size < want) {
    const ReadResult result =
        file_.read_at(chunk.offset + chunk.size, chunk.input + chunk.size, want - chunk.size);
    if (result.status != ReadStatus::data) {
      file_ended = result.status != ReadStatus::failed;
      if (!file_ended) {
        error = result.error != 0 ? result.error : EIO;
      }
      return;
    }
    chunk.size += result.size;
  }
}

void FilePipeline::answer(FileChunk& chunk) {
  const std::uint64_t begin = range_.begin + chunk.index * chunk_bytes_;
  const std::uint64_t end = std::min<std::uint64_t>(begin + chunk_bytes_, range_.end);
  // The byte before the chunk tells whether a line starts at its first byte.
  chunk.offset = chunk.index == 0 ? begin : begin - 1;
  bool file_ended = false;
  int error = 0;
  read(chunk, file_ended, error);
  const char* const bytes = chunk.input;
  const std::size_t size = chunk.size;
  // Lines that start before `starts_end` are this chunk's.
  const auto starts_end = static_cast<std::size_t>(end - chunk.offset);
  std::size_t first = 0;
  if (chunk.index != 0) {
    const std::size_t starts_read = std::min(starts_end, size);
    first = find_lf(bytes, 0, starts_read);
    first = first < starts_read ? first + 1 : starts_end;  // else no line starts here
  }
  // The lines end at the LF of the one that holds the chunk's last byte, or
  // at the end of the file; a failed read ends them at the last LF before it,
  // and a line that fills the buffer without one is a long line. A failure
  // after the chunk's lines is the next chunk's to find.
  std::size_t lines_end = first;
  chunk.long_line = false;
  chunk.read_error = 0;
  if (first < starts_end && first < size) {
    const std::size_t lf = find_lf(bytes, std::min(std::max(first, starts_end - 1), size), size);
    if (lf < size) {
      lines_end = lf + 1;
    } else if (error != 0) {
      lines_end = after_last_lf(bytes, first, size);
      chunk.read_error = error;
    } else if (file_ended) {
      lines_end = size;
    } else {
      lines_end = after_last_lf(bytes, first, starts_end);
      chunk.long_line = true;
    }
  } else if (size < starts_end) {
    chunk.read_error = error;  // where lines start, if any, was not read
  }
  chunk.lines_end = lines_end > first ? chunk.offset + lines_end : 0;

  const std::string_view text(bytes + first, lines_end - first);
  const LinesAnswered answered = price::answer_lines(text, chunk.replies, chunk.reply_room);
  chunk.rest = text.substr(answered.text_used);
  chunk.replies_end = answered.out_end;
}

void FilePipeline::publish(FileChunk& chunk) {
  const Lock lock(mutex_);
  chunk.waiting = true;
  answered_[chunk.index % kRing] = &chunk;
  if (!writing_) {
    writing_ = true;
    write_answered();
    writing_ = false;
  }
}

// With mutex_ held; unlocks it while it writes.
void FilePipeline::write_answered() {
  while (!stopped_) {
    const std::uint64_t turn = turn_;
    FileChunk* const chunk = answered_[turn % kRing];
    if (chunk == nullptr || chunk->index != turn) {
      break;
    }
    answered_[turn % kRing] = nullptr;
    mutex_.unlock();
    const ChunkWritten written = write(*chunk);
    mutex_.lock();
    lines_end_ = std::max(lines_end_, written.lines_end);
    if (written.outcome != Outcome::answered) {
      stopped_ = true;
      outcome_ = written.outcome;
      error_ = written.error;
    }
    chunk->waiting = false;
    turn_ = turn + 1;
    wake(chunk->owner);
  }
  if (stopped_) {
    for (unsigned thread = 0; thread < threads_; ++thread) {
      wake(thread);
    }
  }
}

// With mutex_ held.
void FilePipeline::wake(unsigned thread) {
  if (sleeping_[thread]) {
    chunk_written_[thread].notify_one();
  }
}

bool FilePipeline::write_bytes(const char* bytes, const char* end, int& error) {
  error = write_all(sink_, std::string_view(bytes, static_cast<std::size_t>(end - bytes)));
  return error == 0;
}

ChunkWritten FilePipeline::write(FileChunk& chunk) {
  int error = 0;
  if (!write_bytes(chunk.replies, chunk.replies_end, error)) {
    return {Outcome::write_failed, error, 0};
  }
  while (!chunk.rest.empty()) {
    const LinesAnswered answered = price::answer_lines(chunk.rest, chunk.replies, chunk.reply_room);
    chunk.rest.remove_prefix(answered.text_used);
    if (!write_bytes(chunk.replies, answered.out_end, error)) {
      return {Outcome::write_failed, error, 0};
    }
  }
  if (!chunk.long_line) {
    return chunk.read_error != 0 ? ChunkWritten{Outcome::read_failed, chunk.read_error, 0}
                                 : ChunkWritten{Outcome::answered, 0, chunk.lines_end};
  }
  // Streamed through the buffer from where the line starts, once the lines
  // before it are answered: their bytes are no longer needed.
  const auto line_start =
      static_cast<std::size_t>(chunk.rest.data() + chunk.rest.size() - chunk.input);
  const std::size_t line_size = chunk.size - line_start;
  std::memmove(chunk.input, chunk.input + line_start, line_size);
  std::uint64_t next = chunk.offset + chunk.size;           // the next byte to read
  std::uint64_t buffer_offset = chunk.offset + line_start;  // of the buffer's first byte
  int read_error = 0;
  const auto read_more = [&](char* buffer, std::size_t room) -> std::size_t {
    const ReadResult result = file_.read_at(next, buffer, room);
    if (result.status != ReadStatus::data) {
      if (result.status == ReadStatus::failed) {
        read_error = result.error != 0 ? result.error : EIO;
      }
      buffer_offset = next;  // the line ends with the file
      return 0;
    }
    buffer_offset = next;
    next += result.size;
    return result.size;
  };
  LongLineStream<decltype(read_more)> line(chunk.input, chunk.input_room, line_size, read_more);
  const Reply reply = answer_request(line);
  line.skip_rest();
  if (read_error != 0) {
    return {Outcome::read_failed, read_error, 0};
  }
  if (!write_bytes(chunk.replies, write_reply_line(reply, chunk.replies), error)) {
    return {Outcome::write_failed, error, 0};
  }
  return {Outcome::answered, 0, buffer_offset + line.rest_begin()};
}

FileAnswered FilePipeline::run() {
  if (!allocate(chunks_[0])) {
    return {{Outcome::no_memory, ENOMEM}, range_.begin};
  }
  ThreadStart starts[WorkerPool::kMaxWorkers];
  Thread workers[WorkerPool::kMaxWorkers];
  for (unsigned i = 1; i < threads_; ++i) {
    starts[i] = {this, i};
    if (!workers[i].start(work, &starts[i])) {
      break;  // those there are do the work
    }
  }
  answer_chunks(0);
  for (unsigned i = 1; i < threads_; ++i) {
    workers[i].join();
  }
  const Lock lock(mutex_);
  return {{outcome_, error_}, lines_end_};
}

}  // namespace

FileAnswered answer_file_lines(PositionedSource& file, FileRange range, ByteSink& sink,
                               const PipelineOptions& options) {
  return FilePipeline(file, range, sink, options).run();
}

}  // namespace price::batch

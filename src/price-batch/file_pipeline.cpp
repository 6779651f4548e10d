#include "file_pipeline.hpp"

#include <algorithm>
#include <cerrno>

#include "chunk_queue.hpp"
#include "file_chunk.hpp"
#include "heap_object.hpp"
#include "long_line.hpp"
#include "worker_pool.hpp"

namespace price::batch {
namespace {

class FilePipeline final {
 public:
  FilePipeline(RequestInput& file, FileRange range, ByteSink& sink, const PipelineOptions& options,
               ChunkStore& store)
      : file_(file),
        range_(range),
        sink_(sink),
        chunk_bytes_(store.chunk_bytes()),
        chunk_count_((range.end - range.begin + chunk_bytes_ - 1) / chunk_bytes_),
        threads_(std::clamp(options.threads, 1U, kMaxThreads)),
        store_(store),
        resume_at_(range.begin),
        shown_at_(range.begin) {}
  FilePipeline(const FilePipeline&) = delete;
  FilePipeline& operator=(const FilePipeline&) = delete;

  FileAnswered run();
  // The threads' work, and the queue's writer.
  bool prepare(unsigned thread);
  void work(unsigned thread);
  bool write(Chunk* const* chunks, unsigned count);

 private:
  // Reads the chunk's bytes at its offset and answers its lines.
  void answer(FileChunk& chunk);
  ReadStop read(FileChunk& chunk, int& error);
  // Streams the chunk's long line from the file once the lines before it are
  // written, and writes its reply if it ends with its LF in the range.
  bool write_long_line(FileChunk& chunk);
  // Moves the file's offset to just after the lines whose replies are out,
  // where it is not already.
  void show_progress();
  bool fail(Outcome outcome, int error);

  RequestInput& file_;
  const FileRange range_;
  ByteSink& sink_;
  const std::size_t chunk_bytes_;
  const std::uint64_t chunk_count_;
  const unsigned threads_;
  ChunkStore& store_;
  FileChunk own_[kMaxChunks];  // each thread's, at its own indexes in the store
  ChunkQueue chunks_{writer_of(*this), gathered_reply_bytes(store_.chunk_bytes())};
  WorkerPool workers_{work_of(*this)};  // declared after the chunks: joined first
  // Written by the thread that writes, one at a time; read once all are joined.
  Outcome outcome_ = Outcome::answered;
  int error_ = 0;
  std::uint64_t resume_at_;
  std::uint64_t shown_at_;  // the file's offset, as this pipeline last set it
};

bool FilePipeline::prepare(unsigned thread) { return chunks_.add_own(store_, own_, thread); }

void FilePipeline::work(unsigned thread) {
  while (Chunk* const chunk = chunks_.take_next(thread, chunk_count_)) {
    answer(static_cast<FileChunk&>(*chunk));
    chunks_.finish(*chunk);
  }
}

ReadStop FilePipeline::read(FileChunk& chunk, int& error) {
  // Never past the size the file had at the start: what it grows by is read in turn.
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(chunk.input_room, range_.end - chunk.offset));
  const ReadResult read = read_at_fully(file_, chunk.offset, chunk.input, want);
  chunk.size = read.size;
  if (read.status == ReadStatus::failed) {
    error = read.error;
    return ReadStop::failed;
  }
  // Fewer bytes than asked for: the file has shrunk.
  return chunk.size == chunk.input_room ? ReadStop::room_filled : ReadStop::input_ended;
}

void FilePipeline::answer(FileChunk& chunk) {
  const std::uint64_t begin = range_.begin + chunk.sequence * chunk_bytes_;
  const std::uint64_t end = std::min<std::uint64_t>(begin + chunk_bytes_, range_.end);
  const bool first = chunk.sequence == 0;
  // The byte before the chunk tells whether a line starts at its first byte.
  chunk.offset = first ? begin : begin - 1;
  int error = 0;
  const ReadStop stop = read(chunk, error);
  const ChunkLines lines =
      find_chunk_lines({std::string_view(chunk.input, chunk.size),
                        static_cast<std::size_t>(end - chunk.offset), first, stop, error});
  chunk.lines_begin = lines.begin;
  chunk.lines_end = lines.end;
  chunk.has_lines = lines.end > lines.begin;
  chunk.long_line = lines.long_line;
  chunk.read_error = lines.read_error;
  answer_rest(chunk);
}

bool FilePipeline::fail(Outcome outcome, int error) {
  outcome_ = outcome;
  error_ = error;
  return false;
}

bool FilePipeline::write(Chunk* const* chunks, unsigned count) {
  // The replies of chunks up to one with a long line or a read error go out
  // together; the file's offset moves once they are out, not chunk by chunk.
  for (unsigned next = 0; next < count;) {
    const unsigned first = next;
    FileChunk* last = nullptr;
    do {
      last = static_cast<FileChunk*>(chunks[next++]);
    } while (next < count && !last->long_line && last->read_error == 0);
    if (const int error = write_replies(chunks + first, next - first, sink_); error != 0) {
      show_progress();  // of the calls before, whose replies are out
      return fail(Outcome::write_failed, error);
    }
    for (unsigned i = first; i < next; ++i) {
      const auto& chunk = static_cast<const FileChunk&>(*chunks[i]);
      if (chunk.has_lines) {
        resume_at_ = chunk.offset + chunk.lines_end;
      }
    }
    if (last->read_error != 0) {
      show_progress();
      return fail(Outcome::read_failed, last->read_error);
    }
    if (last->long_line) {
      show_progress();  // before a line that may take long to read
      if (!write_long_line(*last)) {
        return false;
      }
    }
  }
  show_progress();
  return true;
}

void FilePipeline::show_progress() {
  if (resume_at_ != shown_at_) {
    file_.seek_to(resume_at_);
    shown_at_ = resume_at_;
  }
}

bool FilePipeline::write_long_line(FileChunk& chunk) {
  std::uint64_t next = chunk.offset + chunk.size;                // the next byte to read
  std::uint64_t buffer_offset = chunk.offset + chunk.lines_end;  // of the input's first byte
  int read_error = 0;
  const auto read_more = [&](char* buffer, std::size_t room) -> std::size_t {
    if (next >= range_.end) {
      return 0;
    }
    room = static_cast<std::size_t>(std::min<std::uint64_t>(room, range_.end - next));
    const ReadResult result = file_.read_at(next, buffer, room);
    if (result.status != ReadStatus::data) {
      if (result.status == ReadStatus::failed) {
        read_error = failure_reason(result);
      }
      return 0;
    }
    buffer_offset = next;
    next += result.size;
    return result.size;
  };
  const LongLineEnd end = answer_long_line(chunk, chunk.lines_end, chunk.size, read_more);
  if (read_error != 0) {
    return fail(Outcome::read_failed, read_error);
  }
  if (!end.ended_with_lf) {
    return true;  // the range ended first: the line is read in turn, from its start
  }
  if (const int error = write_replies(chunk, sink_); error != 0) {
    return fail(Outcome::write_failed, error);
  }
  resume_at_ = buffer_offset + end.rest_begin;
  return true;
}

FileAnswered FilePipeline::run() {
  if (!prepare(0)) {
    return {{Outcome::no_memory, ENOMEM}, range_.begin};
  }
  workers_.start(threads_);
  work(0);
  workers_.join();
  return {{outcome_, error_, workers_.threads()}, resume_at_};
}

}  // namespace

FileAnswered answer_file(RequestInput& file, FileRange range, ByteSink& sink,
                         const PipelineOptions& options, ChunkStore& store) {
  HeapObject<FilePipeline> pipeline;
  if (!pipeline.make(file, range, sink, options, store)) {
    return {{Outcome::no_memory, ENOMEM}, range.begin};
  }
  return pipeline->run();
}

}  // namespace price::batch

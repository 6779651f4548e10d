// Answers request lines from a chunk source and writes their replies to a
// sink, in order, in bounded memory, on several threads when the input comes
// in bulk. Each thread takes the next chunk from the one queue, has the
// source fill it, answers its lines and hands it back to be written in turn.
// The threads are started here, once a full chunk has been read with more
// input waiting, and joined here, before the run's result is told.
#pragma once

#include <cstdint>

#include "byte_sink.hpp"
#include "byte_source.hpp"
#include "chunk.hpp"
#include "chunk_queue.hpp"
#include "chunk_source.hpp"
#include "file_source.hpp"
#include "pipeline_options.hpp"
#include "reply_writer.hpp"
#include "request_input.hpp"
#include "threads.hpp"

namespace price::batch {

// The reply to a line is the reply to a request whose whole input is that
// line. Up to `options.threads` threads answer, the one that runs the
// pipeline among them, with the store's chunks. Made on the heap
// (heap_object.hpp): its tables are sized for every thread.
class Pipeline {
 public:
  Pipeline(ByteSink& sink, const PipelineOptions& options, ChunkStore& store);
  ~Pipeline() = default;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Answers every line of the source, in order, on the sink.
  [[nodiscard]] PipelineResult run(ChunkSource& source);
  // After a run of a file: just after the LF of the last line whose reply is
  // out, where reading in turn goes on.
  [[nodiscard]] std::uint64_t resume_at() const { return writer_.resume_at(); }

 private:
  struct Start {
    Pipeline* pipeline;
    unsigned thread;
  };
  static void run_thread(void* start);
  // Starts threads until `threads_` answer lines; stops early, with the
  // threads there are, at the first whose chunks or thread cannot be had.
  void start_threads();
  void work(unsigned thread);
  // Takes the thread's next chunk and has the source fill it (`full`: its
  // input is full); none once the source has no more, or the queue has
  // stopped.
  Chunk* fill_next(unsigned thread, bool& full);
  // The one place a chunk's lines are answered, on the thread that holds it:
  // those that its reply space holds, then its long line.
  void answer(Chunk& chunk);

  // Members in order of their alignment, the system's objects first.
  Thread threads_[kMaxThreads];  // each joined by the run that started it
  ReplyWriter writer_;
  ChunkQueue queue_;
  Chunk own_[kMaxChunks];  // each thread's, at its own indexes in the store
  Start starts_[kMaxThreads] = {};
  ChunkSource* source_ = nullptr;
  ChunkStore& store_;
  const unsigned threads_wanted_;
  unsigned started_ = 0;  // threads started besides the one that runs the pipeline
  bool threads_tried_ = false;
};

struct FileAnswered {
  PipelineResult result;
  // Just after the LF of the last line answered: reading in turn goes on from
  // here. Meaningful when every line was answered.
  std::uint64_t resume_at;
};

// A pipeline over the file's range, as FileSource reads it.
[[nodiscard]] FileAnswered answer_file(RequestInput& file, FileRange range, ByteSink& sink,
                                       const PipelineOptions& options, ChunkStore& store);
// A pipeline over the stream, as StreamSource reads it.
[[nodiscard]] PipelineResult answer_stream(ByteSource& source, ByteSink& sink,
                                           const PipelineOptions& options, ChunkStore& store);

}  // namespace price::batch

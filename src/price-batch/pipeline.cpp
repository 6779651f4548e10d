/*
 * Drives a run from a chunk source to a sink: the calling thread becomes thread 0, and every
 * thread loops through filling, answering and finishing chunks until fill_next() returns null. The
 * source decides whether chunks are filled one thread at a time or side by side. Queue, writer and
 * chunk store are shared by the threads, and run() resets the first two, so one pipeline can serve
 * several runs, one after another.
 */
#include "pipeline.hpp"

#include <algorithm>
#include <cerrno>

#include "heap_object.hpp"
#include "reply.hpp"
#include "stream_source.hpp"

namespace price::batch {

// writer_ has to be declared before queue_, which is built from it. A request for 0 threads
// becomes 1, and one above kMaxThreads is cut to fit the arrays.
Pipeline::Pipeline(ByteSink& sink, const PipelineOptions& options, ChunkStore& store)
    : writer_(sink),
      queue_(writer_of(writer_), gathered_reply_bytes(store.chunk_bytes())),
      store_(store),
      threads_wanted_(std::clamp(options.threads, 1U, kMaxThreads)) {}

PipelineResult Pipeline::run(ChunkSource& source) {
  source_ = &source;
  queue_.reset();
  writer_.start(source.shown_file(), source.lines_start());
  started_ = 0;
  threads_tried_ = false;
  if (!queue_.add_own(store_, own_, 0)) {
    return {Outcome::no_memory, ENOMEM};
  }
  // Only this thread changes started_, inside work(0), so the count is final when the joins begin.
  work(0);
  // The others return too, as the source ends or the queue stops, once their
  // chunks are written.
  for (unsigned thread = 1; thread <= started_; ++thread) {
    threads_[thread].join();
  }
  return {writer_.outcome(), writer_.error(), 1 + started_};
}

void Pipeline::run_thread(void* start) {
  const Start& self = *static_cast<Start*>(start);
  self.pipeline->work(self.thread);
}

void Pipeline::start_threads() {
  threads_tried_ = true;
  while (1 + started_ < threads_wanted_) {
    const unsigned thread = 1 + started_;
    starts_[thread] = {this, thread};
    if (!queue_.add_own(store_, own_, thread) ||
        !threads_[thread].start(run_thread, &starts_[thread])) {
      return;  // what was had still serves the threads there are
    }
    // Counted only once the thread runs, so that run() joins no slot that failed to start. With 4
    // wanted, slots 1 to 3 are used.
    ++started_;
  }
}

void Pipeline::work(unsigned thread) {
  bool full = false;
  while (Chunk* chunk = fill_next(thread, full)) {
    // Bulk input, worth the threads, once.
    if (thread == 0 && !threads_tried_ && threads_wanted_ > 1 && full && source_->input_waiting()) {
      start_threads();
    }
    // A chunk that finish() hands back is answered further before this thread takes a new one.
    do {
      answer(*chunk);
      chunk = queue_.finish(*chunk);
    } while (chunk != nullptr);
  }
}

Chunk* Pipeline::fill_next(unsigned thread, bool& full) {
  ChunkSource& source = *source_;
  if (!source.fills_in_turn()) {
    Chunk* const chunk = queue_.take_next(thread, source.chunk_count(), ChunkState::answering);
    full = chunk != nullptr && source.fill(*chunk, queue_);
    return chunk;
  }
  // One thread at a time fills, in sequence order, and reads a long line to
  // its end, after which the next chunk starts.
  queue_.wait_fill_turn();
  Chunk* const chunk = queue_.take_next(thread, source.chunk_count(), ChunkState::filling);
  if (chunk == nullptr) {
    // filled() is not reached on this path, so the turn is passed on here, or threads waiting for
    // it would stay blocked.
    queue_.pass_fill_turn();
    return nullptr;
  }
  full = source.fill(*chunk, queue_);
  if (chunk->long_line == LongLine::to_answer) {
    answer(*chunk);
  }
  queue_.filled(*chunk);
  return chunk;
}

void Pipeline::answer(Chunk& chunk) {
  answer_rest(chunk);
  // The long line waits until the lines before it are answered, which keeps replies in order, and
  // until kReplyRoom is free; otherwise it stays to_answer for a later call.
  if (chunk.long_line == LongLine::to_answer && chunk.lines_begin == chunk.lines_end &&
      chunk.reply_room - chunk.replies_size >= kReplyRoom) {
    source_->answer_long_line(chunk, queue_);
  }
}

FileAnswered answer_file(RequestInput& file, FileRange range, ByteSink& sink,
                         const PipelineOptions& options, ChunkStore& store) {
  HeapObject<Pipeline> pipeline;
  if (!pipeline.make(sink, options, store)) {
    // No line was answered, so reading in turn would begin at the range's start.
    return {{Outcome::no_memory, ENOMEM}, range.begin};
  }
  FileSource source(file, range, store.chunk_bytes());
  const PipelineResult result = pipeline->run(source);
  return {result, pipeline->resume_at()};
}

PipelineResult answer_stream(ByteSource& source, ByteSink& sink, const PipelineOptions& options,
                             ChunkStore& store) {
  HeapObject<Pipeline> pipeline;
  if (!pipeline.make(sink, options, store)) {
    return {Outcome::no_memory, ENOMEM};
  }
  StreamSource stream(source);
  return pipeline->run(stream);
}

}  // namespace price::batch

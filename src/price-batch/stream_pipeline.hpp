// Reads request lines from a stream and writes their replies to a sink, in
// order, in bounded memory, on several threads when the input comes in bulk.
#pragma once

#include "byte_sink.hpp"
#include "byte_source.hpp"
#include "chunk.hpp"
#include "heap_object.hpp"
#include "pipeline_options.hpp"

namespace price::batch {

// Answers every line of the source, in order, on the sink. The reply to a line
// is the reply to a request whose whole input is that line; the last line
// needs no LF, unless reading failed, when a line not read to its end gets no
// reply. Replies that are ready are written before any read that would wait.
// The chunks are the store's; up to `options.threads` threads answer, this
// one among them, the others only once a full chunk has been read with more
// input waiting: bulk input, worth them.
class StreamPipeline;

// answer_stream made ahead, in memory of its own: an input whose file part is
// answered first has the memory of what follows it before any reply is
// written, so that it never answers part of the input and then fails for want
// of memory where a pipe would have answered it all.
class StreamAnswer {
 public:
  StreamAnswer(ByteSource& source, ByteSink& sink, const PipelineOptions& options,
               ChunkStore& store);
  ~StreamAnswer();
  StreamAnswer(const StreamAnswer&) = delete;
  StreamAnswer& operator=(const StreamAnswer&) = delete;

  // Whether its memory was had.
  explicit operator bool() const { return static_cast<bool>(pipeline_); }
  // Answers the source, as answer_stream does.
  [[nodiscard]] PipelineResult run();

 private:
  HeapObject<StreamPipeline> pipeline_;
};

[[nodiscard]] PipelineResult answer_stream(ByteSource& source, ByteSink& sink,
                                           const PipelineOptions& options, ChunkStore& store);

}  // namespace price::batch

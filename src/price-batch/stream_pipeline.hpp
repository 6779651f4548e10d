// Reads request lines from a stream and writes their replies to a sink, in
// order, in bounded memory, on several threads when the input comes in bulk.
#pragma once

#include "byte_sink.hpp"
#include "byte_source.hpp"
#include "chunk.hpp"
#include "pipeline_options.hpp"

namespace price::batch {

// Answers every line of the source, in order, on the sink. The reply to a line
// is the reply to a request whose whole input is that line; the last line
// needs no LF, unless reading failed, when a line not read to its end gets no
// reply. Replies that are ready are written before any read that would wait.
// The chunks are the store's; up to `options.threads` threads answer, this
// one among them, the others only once a full chunk has been read with more
// input waiting: bulk input, worth them.
[[nodiscard]] PipelineResult answer_stream(ByteSource& source, ByteSink& sink,
                                           const PipelineOptions& options, ChunkStore& store);

}  // namespace price::batch

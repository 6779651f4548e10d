// Answers the lines of a regular file on every thread at once: each thread
// takes the next chunk of the file, reads it at its offset into a chunk of its
// own, answers the lines that start in it, and hands it on to be written in
// order. No thread reads or writes for the others, so no bytes pass between
// the processors' caches but the file's and the replies' own.
#pragma once

#include <cstdint>

#include "byte_sink.hpp"
#include "chunk.hpp"
#include "pipeline_options.hpp"
#include "request_input.hpp"

namespace price::batch {

struct FileRange {
  std::uint64_t begin;  // where a line starts
  std::uint64_t end;    // the file's size when reading began
};

struct FileAnswered {
  PipelineResult result;
  // Just after the LF of the last line answered: reading in turn goes on from
  // here. Meaningful when every line was answered.
  std::uint64_t resume_at;
};

// Answers every line that starts in [range.begin, range.end) of the file and
// ends with its LF before range.end, in order, on the sink, with the replies
// that answer_stream gives. What follows the last such LF (a last line
// without one, and whatever the file has grown by) is left to be read in
// turn. On a failed read, the lines read to their LF before it are answered
// and none after. Up to `options.threads` threads read, answer and write,
// this one among them, with the store's chunks. The file's offset follows the
// lines whose replies are out, so that whoever watches it sees the progress.
[[nodiscard]] FileAnswered answer_file(RequestInput& file, FileRange range, ByteSink& sink,
                                       const PipelineOptions& options, ChunkStore& store);

}  // namespace price::batch

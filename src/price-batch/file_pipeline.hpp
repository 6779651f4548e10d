// Answers the lines of a regular file on every thread at once: each thread
// reads a chunk of the file at its own offset into its own buffer, answers the
// lines that start in it, and writes their replies once the chunks before it
// are written. No thread reads or writes for the others, so no bytes pass
// between the processors' caches but the file's and the replies' own.
#pragma once

#include <cstdint>

#include "byte_sink.hpp"
#include "line_pipeline.hpp"
#include "positioned_source.hpp"

namespace price::batch {

struct FileRange {
  std::uint64_t begin;  // where a line starts
  std::uint64_t end;
};

struct FileAnswered {
  PipelineResult result;
  // Just after the last line answered, where reading goes on; meaningful when
  // every line was answered.
  std::uint64_t lines_end;
};

// Answers every line that starts in [range.begin, range.end) of the file, in
// order, on the sink, with the replies answer_lines gives: a line that starts
// before range.end is read to its LF, or to the end of the file, wherever that
// is. On a failed read, the lines read to their LF before it are answered and
// none after. `options.threads` threads read, answer and write, this one
// among them, in chunks of `options.chunk_bytes`.
[[nodiscard]] FileAnswered answer_file_lines(PositionedSource& file, FileRange range,
                                             ByteSink& sink, const PipelineOptions& options);

}  // namespace price::batch

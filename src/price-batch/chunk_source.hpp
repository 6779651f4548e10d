// Where the pipeline's chunks get their lines: a source fills a chunk of a
// sequence number with the lines that are its own, and reads on through a
// line longer than a chunk as it is answered. A file fills each chunk at its
// offset, with the byte before it, on every thread at once (file_source.hpp);
// a stream fills them in turn, each after the carry of the last line of the
// one before (stream_source.hpp).
#pragma once

#include <cstdint>

#include "chunk.hpp"
#include "chunk_queue.hpp"
#include "request_input.hpp"

namespace price::batch {

class ChunkSource {
 public:
  ChunkSource() = default;
  ChunkSource(const ChunkSource&) = delete;
  ChunkSource& operator=(const ChunkSource&) = delete;

  // Whether each chunk starts where the one before ended, so that chunks are
  // filled one at a time, in sequence order, and a long line is read to its
  // end before the next chunk is filled.
  [[nodiscard]] virtual bool fills_in_turn() const = 0;
  // The chunks to fill, as far as is known: every sequence number below it.
  [[nodiscard]] virtual std::uint64_t chunk_count() const = 0;
  // Fills the chunk (started for its sequence number) with its lines, and
  // says whether they fill its input. A source read in turn may wait in the
  // queue for the replies before the chunk to be written.
  virtual bool fill(Chunk& chunk, ChunkQueue& queue) = 0;
  // Whether more input is there to read now: with a full chunk, bulk input,
  // worth the threads.
  virtual bool input_waiting() = 0;
  // Answers the chunk's long line as it reads on from the source, once the
  // lines before it are answered and its reply has room; it judges whether
  // the reply stands, and where the lines after the long line start.
  virtual void answer_long_line(Chunk& chunk, ChunkQueue& queue) = 0;
  // The file whose offset follows the replies written, if any, and where its
  // lines start.
  [[nodiscard]] virtual RequestInput* shown_file() const { return nullptr; }
  [[nodiscard]] virtual std::uint64_t lines_start() const { return 0; }

 protected:
  // Not deleted through this interface (as ByteSource).
  ~ChunkSource() = default;
  ChunkSource(ChunkSource&&) = default;
  ChunkSource& operator=(ChunkSource&&) = default;
};

}  // namespace price::batch

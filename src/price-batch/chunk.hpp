// A chunk: request lines read in one piece, the space for their replies, and
// where the chunk stands on its way from input to output. The pipeline passes
// its lines in chunks of this one kind, with memory of one size, whatever
// their source.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "line_end.hpp"

namespace price::batch {

// At most this many threads answer lines, two chunks each: one is answered
// while the replies of the other wait for those before them.
inline constexpr unsigned kMaxThreads = 16;
inline constexpr unsigned kChunksPerThread = 2;
inline constexpr unsigned kMaxChunks = kMaxThreads * kChunksPerThread;

// A chunk's life, in order. It is filled with lines (read into it), answered
// by the thread that holds it, then written in sequence order, which makes it
// free to be filled again. A chunk whose replies did not all fit goes back to
// answering once those made are written, held by the thread that wrote them.
enum class ChunkState {
  free,       // its replies, if any, are out: it may be filled again
  filling,    // its lines are being read into it, in turn with the chunks before
  answering,  // the thread that holds it is answering its lines
  answered,   // its replies are ready to be written
  writing,    // its replies are being written
};

// Whether a line starts at a chunk's lines_end and fills its input without
// its LF: it is answered as it streams on from the source, after the lines
// before it.
enum class LongLine : std::uint8_t { none, to_answer, answered };

struct Chunk {
  std::uint64_t sequence = 0;  // its place in the input: replies go out in this order
  std::uint64_t offset = 0;    // of input[0] in a file
  char* input = nullptr;
  std::size_t input_room = 0;
  // Its lines are the input's bytes from lines_begin to lines_end; those
  // before lines_begin have their replies made.
  std::size_t lines_begin = 0;
  std::size_t lines_end = 0;
  char* replies = nullptr;
  std::size_t reply_room = 0;
  std::size_t replies_size = 0;
  ChunkState state = ChunkState::free;
  LineEnd line_end = LineEnd::lf;  // of its replies: the sink's
  LongLine long_line = LongLine::none;
  bool has_lines = false;  // lines end in it: a file is read in turn after them
  int read_error = 0;      // reading failed after its lines: nothing after them is answered
  std::atomic<std::uint64_t>* lines_answered = nullptr;  // the store's: where its lines are counted
};

// The memory of every chunk, kept from the first pipeline run to the next, so
// that what was had once is had again. One rule sizes every chunk: lines start
// in its first `chunk_bytes` bytes, the input has room for a little more (the
// end of the line that crosses the chunk's end, nearly always), and the
// replies have four times the chunk's bytes, never less than two of the
// longest. Every chunk's replies end their lines with `line_end`: the sink's,
// so that each answering thread makes its own replies as they are written.
// The lines answered are counted at `lines_answered`, if given.
class ChunkStore {
 public:
  explicit ChunkStore(std::size_t chunk_bytes, LineEnd line_end = LineEnd::lf,
                      std::atomic<std::uint64_t>* lines_answered = nullptr);
  ~ChunkStore();
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  // Gives the chunk the memory kept at `index` (below kMaxChunks), which is
  // allocated the first time; false if it cannot be had. Different indexes
  // may be given from different threads at once.
  bool give(unsigned index, Chunk& chunk);

  [[nodiscard]] std::size_t chunk_bytes() const { return chunk_bytes_; }

 private:
  const std::size_t chunk_bytes_;
  const std::size_t input_room_;
  const std::size_t reply_room_;
  const LineEnd line_end_;
  std::atomic<std::uint64_t>* const lines_answered_;
  char* memory_[kMaxChunks] = {};
};

// Empties the chunk for the lines of its place in the input.
void start_chunk(Chunk& chunk, std::uint64_t sequence);

// Answers the chunk's lines from the first one not yet answered, with its
// line end, after the replies it holds, as many as its reply space holds: the
// rest once these are written.
void answer_rest(Chunk& chunk);

// Counts `lines` of the chunk answered, where its store counts them.
inline void count_answered(const Chunk& chunk, std::size_t lines) {
  if (chunk.lines_answered != nullptr) {
    chunk.lines_answered->fetch_add(lines, std::memory_order_relaxed);
  }
}

// Whether every line of the chunk, a long one too, has its reply made.
inline bool all_answered(const Chunk& chunk) {
  return chunk.lines_begin == chunk.lines_end && chunk.long_line != LongLine::to_answer;
}

}  // namespace price::batch

// A regular file as a chunk source: each chunk is read at its offset, with the
// byte before it, which tells whether a line starts at its first byte, and
// holds the lines that start in it. Every thread reads its own chunks at once,
// so no bytes pass between the processors' caches but the file's and the
// replies' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chunk_source.hpp"
#include "request_input.hpp"

namespace price::batch {

struct FileRange {
  std::uint64_t begin;  // where a line starts
  std::uint64_t end;    // the file's size when reading began
};

// The lines that start in [range.begin, range.end) of the file and end with
// their LF before range.end, chunk_bytes of the range a chunk. What follows
// the last such LF (a last line without one, and whatever the file has grown
// by) is left to be read in turn. On a failed read, the lines read to their
// LF before it are answered and none after.
class FileSource final : public ChunkSource {
 public:
  FileSource(RequestInput& file, FileRange range, std::size_t chunk_bytes);

  [[nodiscard]] bool fills_in_turn() const override { return false; }
  [[nodiscard]] std::uint64_t chunk_count() const override { return chunk_count_; }
  bool fill(Chunk& chunk, ChunkQueue& queue) override;
  bool input_waiting() override { return true; }
  void answer_long_line(Chunk& chunk, ChunkQueue& queue) override;
  [[nodiscard]] RequestInput* shown_file() const override { return &file_; }
  [[nodiscard]] std::uint64_t lines_start() const override { return range_.begin; }

 private:
  RequestInput& file_;
  const FileRange range_;
  const std::size_t chunk_bytes_;
  const std::uint64_t chunk_count_;
};

// How reading a chunk's bytes stopped.
enum class ReadStop {
  room_filled,  // the chunk's input is full
  input_ended,  // the file ended, or the part of it to answer
  failed,
};

struct ChunkBytes {
  std::string_view bytes;  // read from the chunk's offset
  // Lines that start before this byte are the chunk's (the next chunk's
  // start there).
  std::size_t starts_end;
  // Its first byte starts a line; else it is the byte before the chunk's
  // first, which tells whether a line starts there.
  bool starts_with_line;
  ReadStop stop;
  int error;  // with ReadStop::failed
};

struct ChunkLines {
  // The chunk's lines, each ended by its LF.
  std::size_t begin;
  std::size_t end;
  // A line starts at `end`, the chunk's last, and fills the bytes without an LF.
  bool long_line;
  // Reading failed before the end of the chunk's last line: these lines are
  // answered and nothing after them.
  int read_error;
};

// The lines of a chunk of a file: each line that starts in it and ends with
// its LF in the bytes read. A line that the bytes end without an LF is left
// to what reads on from there (the file's end may yet grow), unless it fills
// the chunk's input: then it is a long line.
[[nodiscard]] ChunkLines find_chunk_lines(const ChunkBytes& read);

}  // namespace price::batch

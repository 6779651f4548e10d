// A chunk of a regular file: the chunk that both pipelines pass, with what
// only a file needs (where its bytes lie in the file), and which of the bytes
// read at its offset hold its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chunk.hpp"

namespace price::batch {

struct FileChunk : Chunk {
  std::uint64_t offset = 0;  // of input[0] in the file
  std::size_t size = 0;      // bytes read from there
  bool has_lines = false;    // lines end in it: reading in turn may go on after them
  // A line starts at lines_end and fills the input without its LF: it is
  // answered as it streams through the input, once the lines before it are.
  bool long_line = false;
  int read_error = 0;  // reading failed after the chunk's lines: nothing after them is answered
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

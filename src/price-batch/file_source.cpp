#include "file_source.hpp"

#include <algorithm>

#include "lf_search.hpp"
#include "long_line.hpp"

namespace price::batch {

FileSource::FileSource(RequestInput& file, FileRange range, std::size_t chunk_bytes)
    : file_(file),
      range_(range),
      chunk_bytes_(chunk_bytes),
      chunk_count_((range.end - range.begin + chunk_bytes - 1) / chunk_bytes) {}

bool FileSource::fill(Chunk& chunk, ChunkQueue& /*queue*/) {
  const std::uint64_t begin = range_.begin + chunk.sequence * chunk_bytes_;
  const std::uint64_t end = std::min<std::uint64_t>(begin + chunk_bytes_, range_.end);
  const bool first = chunk.sequence == 0;
  chunk.offset = first ? begin : begin - 1;
  // Never past the size the file had at the start: what it grows by is read in turn.
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(chunk.input_room, range_.end - chunk.offset));
  const ReadResult read = read_at_fully(file_, chunk.offset, chunk.input, want);
  // Fewer bytes than asked for, unless reading failed: the file has shrunk.
  const ReadStop stop = read.status == ReadStatus::failed ? ReadStop::failed
                        : read.size == chunk.input_room   ? ReadStop::room_filled
                                                          : ReadStop::input_ended;
  const ChunkLines lines =
      find_chunk_lines({std::string_view(chunk.input, read.size),
                        static_cast<std::size_t>(end - chunk.offset), first, stop, read.error});
  chunk.lines_begin = lines.begin;
  chunk.lines_end = lines.end;
  chunk.has_lines = lines.end > lines.begin;
  chunk.long_line = lines.long_line ? LongLine::to_answer : LongLine::none;
  chunk.read_error = lines.read_error;
  return true;
}

void FileSource::answer_long_line(Chunk& chunk, ChunkQueue& /*queue*/) {
  std::uint64_t next = chunk.offset + chunk.input_room;          // the next byte to read
  std::uint64_t buffer_offset = chunk.offset + chunk.lines_end;  // of the input's first byte
  int read_error = 0;
  const auto read_more = [&](char* buffer, std::size_t room) -> std::size_t {
    if (next >= range_.end) {
      return 0;
    }
    room = static_cast<std::size_t>(std::min<std::uint64_t>(room, range_.end - next));
    const ReadResult result = file_.read_at(next, buffer, room);
    if (result.status != ReadStatus::data) {
      if (result.status == ReadStatus::failed) {
        read_error = failure_reason(result);
      }
      return 0;
    }
    buffer_offset = next;
    next += result.size;
    return result.size;
  };
  const std::size_t replies_before = chunk.replies_size;
  const LongLineEnd end =
      batch::answer_long_line(chunk, chunk.lines_end, chunk.input_room, read_more);
  chunk.long_line = LongLine::answered;
  if (read_error != 0 || !end.ended_with_lf) {
    // No reply: reading failed, or the range ended first and the line is read
    // in turn, from its start, where the file stays.
    chunk.replies_size = replies_before;
    chunk.read_error = read_error;
    return;
  }
  chunk.offset = buffer_offset;
  chunk.lines_begin = chunk.lines_end = end.rest_begin;
  chunk.has_lines = true;
}

ChunkLines find_chunk_lines(const ChunkBytes& read) {
  const char* const bytes = read.bytes.data();
  const std::size_t size = read.bytes.size();
  const int error = read.stop == ReadStop::failed ? read.error : 0;
  std::size_t begin = 0;
  if (!read.starts_with_line) {
    // A line starts after the first LF among the bytes where lines start.
    const std::size_t starts_read = std::min(read.starts_end, size);
    const std::size_t lf = find_lf(bytes, 0, starts_read);
    if (lf == starts_read) {
      // No line starts here; or, where reading failed first, none is known to.
      return {0, 0, false, size < read.starts_end ? error : 0};
    }
    begin = lf + 1;
  }
  if (begin >= read.starts_end) {
    return {begin, begin, false, 0};  // the line after that LF is the next chunk's
  }
  // The last line ends at the LF of the line that holds the last byte where
  // lines start.
  const std::size_t from = std::max(begin, read.starts_end - 1);
  if (from < size) {
    if (const std::size_t lf = find_lf(bytes, from, size); lf < size) {
      return {begin, lf + 1, false, 0};
    }
  }
  if (read.stop == ReadStop::room_filled) {
    return {begin, after_last_lf(bytes, begin, read.starts_end), true, 0};
  }
  return {begin, after_last_lf(bytes, begin, size), false, error};
}

}  // namespace price::batch

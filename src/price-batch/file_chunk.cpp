#include "file_chunk.hpp"

#include <algorithm>

#include "lf_search.hpp"

namespace price::batch {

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

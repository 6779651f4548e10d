// A line longer than a chunk, answered as it streams through the chunk's input
// (long_line_stream.hpp), through the one reply chain (reply_to_feed), by
// the source's own read of more bytes. Every source answers its long lines so.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "chunk.hpp"
#include "long_line_stream.hpp"
#include "reply.hpp"
#include "reply_chain.hpp"

namespace price::batch {

struct LongLineEnd {
  // Where the bytes after the line lie in the chunk's input.
  std::size_t rest_begin;
  std::size_t rest_end;
  bool ended_with_lf;  // else the input ended (or failed) first
};

// Answers the line that starts at `line_begin` in the chunk's input, whose
// bytes up to `filled` hold no LF, as it streams through the input: its reply
// follows the chunk's replies (room for kReplyRoom bytes). The caller judges
// whether a line that the input ended without its LF stands.
template <typename ReadMore>
LongLineEnd answer_long_line(Chunk& chunk, std::size_t line_begin, std::size_t filled,
                             ReadMore& read_more) {
  if (line_begin > 0) {
    std::memmove(chunk.input, chunk.input + line_begin, filled - line_begin);
  }
  LongLineStream<ReadMore> line(chunk.input, chunk.input_room, filled - line_begin, read_more);
  // What follows the request in the line is read by skip_rest alone.
  char* const reply_end = reply_to_feed(line, false, chunk.replies + chunk.replies_size).end;
  line.skip_rest();
  chunk.replies_size =
      static_cast<std::size_t>(end_line(reply_end, chunk.line_end) - chunk.replies);
  count_answered(chunk, 1);
  return {line.rest_begin(), line.rest_end(), line.ended_with_lf()};
}

}  // namespace price::batch

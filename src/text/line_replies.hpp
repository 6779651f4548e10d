// Answers requests one per line: the reply to a line is the reply to a request
// whose whole input is that line.
#pragma once

#include <cstddef>
#include <string_view>

#include "line_end.hpp"
#include "reply.hpp"

namespace price {

struct LinesReplied {
  std::size_t text_used;  // bytes of text whose lines were answered
  char* out_end;          // the end of the replies written
};

// Writes the reply lines to the lines of text, in order, at out, as long as
// `room` bytes leave space for one more (kReplyRoom), and says how far it
// got. A line is the bytes before each LF, and the bytes after the last LF, if
// any, are a last line (the end of the input ends it). Each reply line ends
// with `line_end`.
LinesReplied reply_to_lines(std::string_view text, char* out, std::size_t room,
                            LineEnd line_end = LineEnd::lf);

// Writes the reply lines to the whole lines of text, those ended by a LF, in
// order, at out, as long as each reply fits in what is left of `room` bytes,
// and says how far it got: nothing is written past the room, and the bytes
// after the last LF are left for a call that has the rest of the line. It
// reads the lines it answers and at most a room's bytes after them, or the
// line after them, never the rest of the text, so that a loop of calls over a
// long text, however its lines fall, costs what one pass costs.
LinesReplied reply_to_whole_lines(std::string_view text, char* out, std::size_t room);

}  // namespace price

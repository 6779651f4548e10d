// Answers requests one per line: the reply to a line is the reply to a request
// whose whole input is that line.
#pragma once

#include <cstddef>
#include <string_view>

#include "reply.hpp"

namespace price {

// Writes the reply line to the request `line` at out and returns the end of
// what it wrote. The line's LF may be given or left off: it is white space, and
// ends the request just as the end of the input does.
char* answer_line(std::string_view line, char* out);

// Writes the reply lines to the lines of text, in order, at out and returns the
// end of what it wrote. A line is the bytes before each LF, and the bytes after
// the last LF, if any, are a last line (the end of the input ends it). Out must
// have room for kMaxReplyLength bytes for each line.
char* answer_lines(std::string_view text, char* out);

}  // namespace price

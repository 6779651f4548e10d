// The general reader's reply to a line: the request whose whole input is the
// line, read as price reads its standard input, whatever its shape.
#pragma once

#include <cstddef>
#include <string_view>

namespace price {

// Writes the reply line to the request `line` at out (room for kReplyRoom
// bytes) and returns the end of what it wrote. The line's LF may be given or
// left off: it is white space, and ends the request just as the end of the
// input does.
char* general_reply_to_line(std::string_view line, char* out);

// general_reply_to_line for a whole request, the bytes of its input: the end
// of the input ends it as a LF does. A short one is read from a copy with a
// LF after it, so that a number at its end is read in place. Cold: few
// requests come here, and price_reply's path for the common ones is laid out
// without it in the way. Given as price_reply's arguments are, the request's
// start, then its size, so that none is moved to another register for it.
[[gnu::cold]] char* general_reply_to_request(const char* request, std::size_t size, char* out);

}  // namespace price

// The one chain from a request line's bytes to its reply line, tried in this
// order and in this place alone, as fast_float's parse_number tries its paths:
// the common line (an area digit, a comma, spaces, a short decimal and the
// line's end), read and priced in integers; then the general reader, which
// reads the quantity in place where the number ends inside the line, and digit
// by digit, with fast_float, where it does not. The exhaustive proofs hold
// the chain to the general reader's bytes over everything the common line
// takes.
#pragma once

#include <cstring>
#include <string_view>

#include "common_line.hpp"
#include "line_answers.hpp"

namespace price {

// Writes the reply to the line that starts at `line` and ends at its LF, or at
// `end` without one, at `out` (room for kMaxReplyLength bytes), moves `out`
// past it, and returns where the next line starts: just after the LF, or `end`.
inline const char* reply_to_line(const char* line, const char* end, char*& out) {
  const CommonLine common = read_common_line(line, end);
  if (common.next != nullptr) {
    out = write_common_line_reply(common, out);
    return common.next;
  }
  const void* const lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
  // With its LF: a number that ends before it can be read in place.
  const char* const next = lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
  out = answer_line(std::string_view(line, static_cast<std::size_t>(next - line)), out);
  return next;
}

}  // namespace price

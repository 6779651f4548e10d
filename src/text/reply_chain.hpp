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
// `end` without one, at `out` (room for kReplyRoom bytes), moves `out`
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

// Writes price's reply to a whole request, the bytes of its input and nothing
// after them, at out (room for kReplyRoom bytes), and returns its end: as
// reply_to_line, the common line first, then the general reader over it all.
// What follows a request's number is never read, and the end of the input
// ends it as a LF does: a short request is tried with a LF after it.
inline char* reply_to_request(std::string_view request, char* out) {
  constexpr std::size_t kShortRequest = 64;
  CommonLine common{};
  if (request.size() < kShortRequest) {
    char line[kShortRequest];
    if (!request.empty()) {
      std::memcpy(line, request.data(), request.size());
    }
    line[request.size()] = '\n';
    common = read_common_line(line, line + request.size() + 1);
  } else {
    common = read_common_line(request.data(), request.data() + request.size());
  }
  if (common.next != nullptr) {
    return write_common_line_reply(common, out);
  }
  return answer_line(request, out);
}

}  // namespace price

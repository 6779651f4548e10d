#include "line_replies.hpp"

#include "reply.hpp"
#include "reply_chain.hpp"

namespace price {
namespace {

// Lines answered with LF replies, the bytes written as they are sent.
LinesReplied reply_to_lf_lines(std::string_view text, char* out, std::size_t room) {
  const char* line = text.data();
  const char* const text_end = line + text.size();
  char* const out_limit = out + room;
  while (line != text_end && static_cast<std::size_t>(out_limit - out) >= kReplyRoom) {
    line = reply_to_line(line, text_end, out);
  }
  return {static_cast<std::size_t>(line - text.data()), out};
}

}  // namespace

LinesReplied reply_to_lines(std::string_view text, char* out, std::size_t room, LineEnd line_end) {
  if (line_end == LineEnd::lf) {
    return reply_to_lf_lines(text, out, room);
  }
  // Each line alone, as for LF (room for one reply answers one line), then its
  // LF turned into CR LF: the loop for LF carries no test of the line end.
  std::size_t used = 0;
  char* const out_limit = out + room;
  while (used != text.size() && static_cast<std::size_t>(out_limit - out) >= kReplyRoom) {
    const LinesReplied one = reply_to_lf_lines(
        std::string_view(text.data() + used, text.size() - used), out, kReplyRoom);
    used += one.text_used;
    out = end_line<LineEnd::crlf>(one.out_end);
  }
  return {used, out};
}

}  // namespace price

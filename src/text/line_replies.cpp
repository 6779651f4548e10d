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

// The replies to the lines of text, each ended by a LF, that fit `room` bytes
// at out: the loop above while the room left holds any reply, then line by
// line through a reply of its own, kept only where it fits.
LinesReplied reply_fitting(std::string_view text, char* out, std::size_t room) {
  LinesReplied answered = {0, out};
  if (room >= kReplyRoom) {
    answered = reply_to_lf_lines(text, out, room);
  }
  std::size_t left = room - static_cast<std::size_t>(answered.out_end - out);
  while (answered.text_used != text.size()) {
    const char* const line = text.data() + answered.text_used;
    char reply[kReplyRoom];
    char* reply_end = reply;
    const char* const next = reply_to_line(line, text.data() + text.size(), reply_end);
    const auto reply_length = static_cast<std::size_t>(reply_end - reply);
    if (reply_length > left) {
      break;
    }
    std::memcpy(answered.out_end, reply, reply_length);
    answered.out_end += reply_length;
    answered.text_used += static_cast<std::size_t>(next - line);
    left -= reply_length;
  }
  return answered;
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

LinesReplied reply_to_whole_lines(std::string_view text, char* out, std::size_t room) {
  char* const out_limit = out + room;
  std::size_t used = 0;
  // The lines a window at a time from the start, a window no longer than the
  // room left (or a reply's room), its whole lines those before its last LF.
  while (used != text.size()) {
    const char* const first = text.data() + used;
    const std::size_t rest = text.size() - used;
    const auto left = static_cast<std::size_t>(out_limit - out);
    const std::size_t window = std::min(rest, std::max(left, kReplyRoom));
    std::size_t last_lf = std::string_view(first, window).rfind('\n');
    if (last_lf == std::string_view::npos) {
      // A line longer than the window: up to its LF, if it has one.
      const void* const lf = std::memchr(first + window, '\n', rest - window);
      if (lf == nullptr) {
        break;
      }
      last_lf = static_cast<std::size_t>(static_cast<const char*>(lf) - first);
    }
    const std::size_t whole = last_lf + 1;
    const LinesReplied fitted = reply_fitting(std::string_view(first, whole), out, left);
    used += fitted.text_used;
    out = fitted.out_end;
    if (fitted.text_used != whole) {
      break;  // the next reply does not fit
    }
  }
  return {used, out};
}

}  // namespace price

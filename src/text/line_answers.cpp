#include "line_answers.hpp"

#include <cstring>
#include <utility>

#include "answer.hpp"
#include "common_line.hpp"
#include "reply.hpp"

namespace price {
namespace {

// One line as the whole of a request's input: it ends where the line ends.
class LineStream {
 public:
  explicit LineStream(std::string_view line) : line_(line) {}
  std::string_view refill() { return std::exchange(line_, std::string_view()); }

 private:
  std::string_view line_;
};

}  // namespace

char* answer_line(std::string_view line, char* out) {
  LineStream stream(line);
  return write_reply_line(answer_request(stream), out);
}

namespace {

// Lines answered with LF replies, the bytes written as they are sent.
LinesAnswered answer_lf_lines(std::string_view text, char* out, std::size_t room) {
  const char* line = text.data();
  const char* const text_end = line + text.size();
  char* const out_limit = out + room;
  while (line != text_end && static_cast<std::size_t>(out_limit - out) >= kMaxReplyLength) {
    const CommonLine common = read_common_line(line, text_end);
    if (common.next != nullptr) {
      out = write_common_line_reply(common, out);
      line = common.next;
      continue;
    }
    const void* const lf = std::memchr(line, '\n', static_cast<std::size_t>(text_end - line));
    // With its LF: a number that ends before it can be read in place.
    const char* const next = lf != nullptr ? static_cast<const char*>(lf) + 1 : text_end;
    out = answer_line(std::string_view(line, static_cast<std::size_t>(next - line)), out);
    line = next;
  }
  return {static_cast<std::size_t>(line - text.data()), out};
}

}  // namespace

LinesAnswered answer_lines(std::string_view text, char* out, std::size_t room, LineEnd line_end) {
  if (line_end == LineEnd::lf) {
    return answer_lf_lines(text, out, room);
  }
  // Each line alone, as for LF (room for one reply answers one line), then its
  // LF turned into CR LF: the loop for LF carries no test of the line end.
  std::size_t used = 0;
  char* const out_limit = out + room;
  while (used != text.size() && static_cast<std::size_t>(out_limit - out) >= kMaxReplyLength) {
    const LinesAnswered one = answer_lf_lines(
        std::string_view(text.data() + used, text.size() - used), out, kMaxReplyLength);
    used += one.text_used;
    out = end_line<LineEnd::crlf>(one.out_end);
  }
  return {used, out};
}

}  // namespace price

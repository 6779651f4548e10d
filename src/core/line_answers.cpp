#include "line_answers.hpp"

#include <cstring>
#include <utility>

#include "answer.hpp"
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

LinesAnswered answer_lines(std::string_view text, char* out, std::size_t room) {
  const char* const text_begin = text.data();
  char* const out_limit = out + room;
  while (!text.empty() && static_cast<std::size_t>(out_limit - out) >= kMaxReplyLength) {
    const void* const lf = std::memchr(text.data(), '\n', text.size());
    // With its LF: a number that ends before it can be read in place.
    const std::size_t length =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1
                      : text.size();
    out = answer_line(text.substr(0, length), out);
    text.remove_prefix(length);
  }
  return {static_cast<std::size_t>(text.data() - text_begin), out};
}

}  // namespace price

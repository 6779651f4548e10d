// A line longer than a chunk, read through the chunk's input as a stream that
// ends with the line: once the reader has taken the bytes in the buffer, the
// next bytes of input are read into it in their place. The line is never kept
// whole, and what follows its LF stays in the buffer, where the caller finds it.
// Both pipelines answer their long lines so.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "answer.hpp"
#include "chunk.hpp"
#include "reply.hpp"

namespace price::batch {

// ReadMore: std::size_t(char* buffer, std::size_t room), bytes read into the
// buffer, 0 once the input has ended or failed.
template <typename ReadMore>
class LongLineStream {
 public:
  LongLineStream(char* buffer, std::size_t room, std::size_t filled, ReadMore& read_more)
      : buffer_(buffer), room_(room), end_(filled), read_more_(read_more) {}

  // The next piece of the line, without its LF; empty once the line has ended.
  std::string_view refill() {
    if (line_ended_) {
      return {};
    }
    if (begin_ == end_) {
      begin_ = 0;
      end_ = read_more_(buffer_, room_);
      if (end_ == 0) {
        line_ended_ = true;
        return {};
      }
    }
    const std::string_view rest(buffer_ + begin_, end_ - begin_);
    const std::size_t lf = rest.find('\n');
    line_ended_ = ended_with_lf_ = lf != std::string_view::npos;
    const std::string_view piece = rest.substr(0, lf);
    begin_ += line_ended_ ? lf + 1 : piece.size();
    return piece;
  }

  // Reads the line to its end, once the reader needs no more of it.
  void skip_rest() {
    while (!line_ended_) {
      static_cast<void>(refill());
    }
  }

  // Where what follows the line lies in the buffer, once the line has ended.
  [[nodiscard]] std::size_t rest_begin() const { return begin_; }
  [[nodiscard]] std::size_t rest_end() const { return end_; }
  // Whether the line ended with its LF, not with the input.
  [[nodiscard]] bool ended_with_lf() const { return ended_with_lf_; }

 private:
  char* buffer_;
  std::size_t room_;
  std::size_t begin_ = 0;
  std::size_t end_;
  bool line_ended_ = false;
  bool ended_with_lf_ = false;
  ReadMore& read_more_;
};

struct LongLineEnd {
  // Where the bytes after the line lie in the chunk's input.
  std::size_t rest_begin;
  std::size_t rest_end;
  bool ended_with_lf;  // else the input ended (or failed) first
};

// Answers the line that starts at `line_begin` in the chunk's input, whose
// bytes up to `filled` hold no LF, as it streams through the input: its reply
// is the chunk's replies. The caller judges whether a line that the input
// ended without its LF stands.
template <typename ReadMore>
LongLineEnd answer_long_line(Chunk& chunk, std::size_t line_begin, std::size_t filled,
                             ReadMore& read_more) {
  if (line_begin > 0) {
    std::memmove(chunk.input, chunk.input + line_begin, filled - line_begin);
  }
  LongLineStream<ReadMore> line(chunk.input, chunk.input_room, filled - line_begin, read_more);
  const Reply reply = answer_request(line);
  line.skip_rest();
  chunk.replies_size = static_cast<std::size_t>(
      end_line(write_reply_line(reply, chunk.replies), chunk.line_end) - chunk.replies);
  return {line.rest_begin(), line.rest_end(), line.ended_with_lf()};
}

}  // namespace price::batch

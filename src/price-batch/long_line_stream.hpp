// A line longer than a chunk, read as a stream that ends with the line: once
// the reader has taken the bytes in the buffer, the next bytes of the line's
// source are read into it in their place. The line is never kept whole, and
// what follows its LF stays in the buffer, where the caller finds it. Both
// pipelines read their long lines so from their input.
#pragma once

#include <cstddef>
#include <string_view>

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

  // The stream's own reads never fail: the pipeline that reads more keeps a
  // failure, and judges the line.
  [[nodiscard]] int error() const { return 0; }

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

}  // namespace price::batch

#include "utf16_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "long_line_stream.hpp"
#include "request_reader.hpp"

namespace price::batch {
namespace {

// A request that reads back as what the reader read: the area code, and the
// quantity where one was read (the comma alone where none was). Nine
// significant digits tell any two floats apart, and an infinite quantity (too
// large for a float) is one that reads back infinite. The length written.
std::size_t write_request(std::int32_t area_code, std::optional<float> quantity, char* out,
                          std::size_t room) {
  const int area = static_cast<int>(area_code);
  const int length =
      !quantity ? std::snprintf(out, room, "%d,", area)
      : std::isinf(*quantity)
          ? std::snprintf(out, room, "%d,%s", area, *quantity < 0 ? "-1e39" : "1e39")
          : std::snprintf(out, room, "%d,%.9g", area, static_cast<double>(*quantity));
  return length > 0 ? std::min(static_cast<std::size_t>(length), room - 1) : 0;
}

}  // namespace

// The long line's characters after those held, as the long-line stream reads
// them: decoded into its buffer a block at a time, up to and with the line's
// LF. A character beyond 127 refuses the line whatever came before: the reader
// is given none of the line after it, only its LF once decoded. Reads of the
// raw source wait where it would block; 0 once the input has ended or failed,
// which after() keeps.
class Utf16Lines::LongLineCharacters {
 public:
  explicit LongLineCharacters(Utf16Lines& lines) : lines_(lines) {}

  std::size_t operator()(char* buffer, std::size_t room) {
    std::size_t size = 0;
    while (size == 0) {
      if (!lines_.whole_unit_read() && !read_more()) {
        return 0;
      }
      while (lines_.whole_unit_read() && size < room) {
        const std::uint16_t unit = lines_.take_unit();
        if (unit == '\n') {
          buffer[size++] = '\n';
          return size;
        }
        if (unit > 127) {
          lines_.refused_ = true;
        } else if (!lines_.refused_) {
          buffer[size++] = static_cast<char>(unit);
        }
      }
    }
    return size;
  }

  // How the input went on after the line: data if it ended at its LF.
  [[nodiscard]] const ReadResult& after() const { return after_; }

 private:
  // False once the input has ended or failed, which ends the line too.
  bool read_more() {
    for (;;) {
      const ReadResult result = lines_.read_raw();
      if (result.status == ReadStatus::data) {
        return true;
      }
      if (result.status != ReadStatus::would_block) {
        after_ = result;
        return false;
      }
      lines_.raw_.wait_readable();
    }
  }

  Utf16Lines& lines_;
  ReadResult after_{ReadStatus::data, 0, 0};
};

Utf16Lines::Utf16Lines(ByteSource& raw, ByteOrder order, std::size_t held_bytes)
    : raw_(raw), order_(order), held_bytes_(std::clamp<std::size_t>(held_bytes, 1, kHeldBytes)) {}

ReadResult Utf16Lines::read(char* buffer, std::size_t size) {
  for (;;) {
    if (handed_ < complete_) {
      const std::size_t n = std::min(size, complete_ - handed_);
      std::memcpy(buffer, held_.data() + handed_, n);
      handed_ += n;
      return {ReadStatus::data, n, 0};
    }
    if (finished_) {
      return last_;
    }
    switch (step()) {
      case Step::progress:
        break;
      case Step::waits:
        return {ReadStatus::would_block, 0, 0};
      case Step::long_line:
        shorten_long_line();
        break;
    }
  }
}

bool Utf16Lines::readable_within(int milliseconds) {
  for (int wait = milliseconds;; wait = 0) {
    if (handed_ < complete_ || finished_) {
      return true;
    }
    // A long line is read to its end before anything is handed on, so a
    // read may wait.
    if (raw_blocked_ || (!whole_unit_read() && !raw_.readable_within(wait)) ||
        step() != Step::progress) {
      return false;
    }
  }
}

void Utf16Lines::wait_readable() {
  raw_.wait_readable();
  raw_blocked_ = false;
}

Utf16Lines::Step Utf16Lines::step() {
  if (handed_ == complete_ && complete_ > 0) {
    // Every whole line is handed on: the line being decoded moves to the front.
    std::memmove(held_.data(), held_.data() + complete_, size_ - complete_);
    size_ -= complete_;
    handed_ = complete_ = 0;
  }
  if (size_ == held_bytes_ && !refused_) {
    return Step::long_line;
  }
  if (whole_unit_read()) {
    decode();
    return Step::progress;
  }
  if (raw_blocked_) {
    return Step::waits;
  }
  const ReadResult result = read_raw();
  if (result.status == ReadStatus::would_block) {
    raw_blocked_ = true;
    return Step::waits;
  }
  if (result.status != ReadStatus::data) {
    finish(result);
  }
  return Step::progress;
}

void Utf16Lines::decode() {
  while (whole_unit_read() && size_ < held_bytes_) {
    const std::uint16_t unit = take_unit();
    if (unit == '\n') {
      refused_ = false;  // a refused line is left empty: its LF alone
      held_[size_++] = '\n';
      complete_ = size_;
    } else if (unit > 127) {
      refused_ = true;
      size_ = complete_;
    } else if (!refused_) {
      held_[size_++] = static_cast<char>(unit);
    }
  }
}

ReadResult Utf16Lines::read_raw() {
  // What is left is at most one byte, half a character: it starts the buffer.
  const std::size_t left = raw_end_ - raw_begin_;
  if (left > 0) {
    raw_bytes_[0] = raw_bytes_[raw_begin_];
  }
  raw_begin_ = 0;
  raw_end_ = left;
  const ReadResult result = raw_.read(raw_bytes_.data() + left, raw_bytes_.size() - left);
  if (result.status == ReadStatus::data) {
    raw_end_ += result.size;
  }
  return result;
}

void Utf16Lines::finish(const ReadResult& last) {
  finished_ = true;
  last_ = last;
  if (last.status == ReadStatus::failed) {
    size_ = complete_;
    return;
  }
  if (take_half_character()) {
    refused_ = true;
    size_ = complete_;
  }
  if (refused_) {
    refused_ = false;
    held_[size_++] = '\n';
  }
  complete_ = size_;
}

void Utf16Lines::shorten_long_line() {
  // The bytes held are the reader's first block; the short form replaces them.
  LongLineCharacters characters(*this);
  LongLineStream<LongLineCharacters> line(held_.data(), held_bytes_, size_, characters);
  std::array<char, 64> request;
  std::size_t length = 0;
  {
    // What the reader read, written back as a short request that reads the
    // same: the reply is judged from it, as from any other line.
    RequestReader<LongLineStream<LongLineCharacters>> reader(line);
    const AreaCodeRead area_code = reader.read_area_code();
    if (area_code.status == AreaCodeStatus::too_large) {
      constexpr std::string_view kTooLarge = "2147483648,";  // beyond 32 bits
      length = kTooLarge.size();
      std::memcpy(request.data(), kTooLarge.data(), length);
    } else if (area_code.status == AreaCodeStatus::read) {
      const QuantityRead quantity = reader.read_quantity();
      length = write_request(area_code.value,
                             quantity.status == QuantityStatus::read
                                 ? std::optional<float>(quantity.value)
                                 : std::nullopt,
                             request.data(), request.size());
    }
    // Otherwise no request: an empty line.
  }
  line.skip_rest();
  size_ = complete_ = handed_ = 0;
  const ReadResult& after = characters.after();
  if (after.status != ReadStatus::data) {
    finished_ = true;
    last_ = after;
    if (after.status == ReadStatus::failed) {
      return;  // a line read in part gets no reply
    }
    refused_ = refused_ || take_half_character();
  }
  if (!refused_) {
    std::memcpy(held_.data(), request.data(), length);
    size_ = length;
  }
  refused_ = false;
  held_[size_++] = '\n';
  complete_ = size_;
}

bool Utf16Lines::take_half_character() {
  const bool left = raw_begin_ < raw_end_;
  raw_begin_ = raw_end_;
  return left;
}

std::uint16_t Utf16Lines::take_unit() {
  const auto first = static_cast<unsigned char>(raw_bytes_[raw_begin_]);
  const auto second = static_cast<unsigned char>(raw_bytes_[raw_begin_ + 1]);
  raw_begin_ += 2;
  return order_ == ByteOrder::little_endian ? static_cast<std::uint16_t>(first | second << 8)
                                            : static_cast<std::uint16_t>(first << 8 | second);
}

}  // namespace price::batch

// UTF-16 text read as request lines: each character below 128 is that byte,
// and a line with any other character (or a byte left over at the end, half a
// character) is made an empty line, which is refused as no request, wherever
// in the line that character stands. A line is therefore handed on only once
// its LF has been decoded, so that no byte of a line that turns out refused
// has gone out. A line longer than the bytes held is read to its end with the
// request reader, in bounded memory, and handed on as a short line of the same
// request: its area code and its quantity, written so that they read back the
// same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "byte_source.hpp"

namespace price::batch {

enum class ByteOrder { little_endian, big_endian };

class Utf16Lines final : public ByteSource {
 public:
  static constexpr std::size_t kHeldBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kRawBytes = std::size_t{64} * 1024;

  // Decodes `raw`, which starts after the byte order mark. A line of more than
  // `held_bytes` bytes (at most kHeldBytes) is read as a long one.
  Utf16Lines(ByteSource& raw, ByteOrder order, std::size_t held_bytes = kHeldBytes);

  ReadResult read(char* buffer, std::size_t size) override;
  // True when decoded lines are there to hand on, or the end; reads what the
  // raw source has at once, to see whether it completes a line.
  bool readable_within(int milliseconds) override;
  void wait_readable() override;

 private:
  class LongLineCharacters;

  enum class Step {
    progress,  // bytes decoded, a line handed on, or the input finished
    waits,     // the raw source would block
    long_line  // the line being decoded fills the bytes held
  };

  // One step towards more lines to hand on.
  Step step();
  // Decodes the raw bytes read into the held lines, as far as they go.
  void decode();
  // A read of the raw source after the bytes not yet decoded (at most one, half
  // a character).
  ReadResult read_raw();
  // At the end of the input: whether a last byte was left without its pair,
  // half a character, which is not one below 128.
  bool take_half_character();
  // Reads the long line held to its end and holds its short form instead.
  void shorten_long_line();
  // Ends the input: the line being decoded is the last one, unless reading
  // failed, when it is dropped (a line read in part gets no reply).
  void finish(const ReadResult& last);

  [[nodiscard]] bool whole_unit_read() const { return raw_end_ - raw_begin_ >= 2; }
  // Takes the next character read (whole_unit_read() must hold).
  std::uint16_t take_unit();

  ByteSource& raw_;
  const ByteOrder order_;
  const std::size_t held_bytes_;
  // The decoded lines: [handed_, complete_) are whole and not yet handed on,
  // [complete_, size_) is the line being decoded.
  std::array<char, kHeldBytes> held_;
  std::size_t handed_ = 0;
  std::size_t complete_ = 0;
  std::size_t size_ = 0;
  // The line being decoded has a character beyond 127: it is refused, and
  // nothing more of it is kept.
  bool refused_ = false;
  std::array<char, kRawBytes> raw_bytes_;
  std::size_t raw_begin_ = 0;
  std::size_t raw_end_ = 0;
  // The raw source ended or failed (`last` says which): once the held lines are
  // handed on, that is what every read gives.
  bool finished_ = false;
  ReadResult last_{ReadStatus::ended, 0, 0};
  // The raw source's last read would have blocked: it is not read again before
  // a wait.
  bool raw_blocked_ = false;
};

}  // namespace price::batch

// The requests of one input, as text: a byte order mark at its very start says
// how it is read. A UTF-8 mark is skipped, UTF-16 text is decoded to the same
// text in UTF-8 (utf16_source.hpp), and every other input is handed on byte
// for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "byte_order_mark.hpp"
#include "byte_source.hpp"
#include "heap_object.hpp"
#include "positioned_source.hpp"
#include "utf16_source.hpp"

namespace price::batch {

struct FileMark {
  ByteOrderMark mark;  // none if the read failed
  int read_error;      // errno of a failed read, or 0
};

// The mark at `offset` of a file, read there with read_at: what a regular
// file's requests start with. A read that fails here ends the input before
// its first line, as it would anywhere else.
[[nodiscard]] FileMark file_byte_order_mark(PositionedSource& file, std::uint64_t offset);

class TextSource final : public ByteSource {
 public:
  // Reads the first bytes of `raw` (waiting for them, and no further than a
  // mark could reach) to find its mark.
  explicit TextSource(ByteSource& raw);
  // `raw` after its mark, which the caller found (a file: see above).
  TextSource(ByteSource& raw, TextEncoding encoding);

  [[nodiscard]] TextEncoding encoding() const { return encoding_; }

  ReadResult read(char* buffer, std::size_t size) override;
  bool readable_within(int milliseconds) override;
  void wait_readable() override;

 private:
  // `raw` with the bytes that were read to look for a mark and follow it
  // given first, then the rest, as it comes.
  class AfterMark final : public ByteSource {
   public:
    explicit AfterMark(ByteSource& raw) : raw_(raw) {}
    // Reads the first bytes and takes the mark off; the encoding it tells.
    TextEncoding take_mark();
    ReadResult read(char* buffer, std::size_t size) override;
    bool readable_within(int milliseconds) override;
    void wait_readable() override { raw_.wait_readable(); }

   private:
    ByteSource& raw_;
    std::array<char, kLongestMark> first_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // The end of the input or a failed read met while looking for the mark:
    // what the next read gives once the bytes before it are handed on.
    std::optional<ReadResult> stop_;
  };

  // Makes the decoder, in memory of its own, if the text is UTF-16, and
  // chooses what is read.
  void start_decoding();

  AfterMark after_mark_;
  TextEncoding encoding_;
  HeapObject<Utf16Source> utf16_;  // its bytes held are too many for a stack
  // What is read: the input after its mark, decoded if it is UTF-16; none if
  // the decoder's memory could not be had.
  ByteSource* text_ = nullptr;
};

}  // namespace price::batch

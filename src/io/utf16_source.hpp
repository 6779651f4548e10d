// UTF-16 input as the same text in UTF-8: a byte source over the raw one that
// decodes each read's bytes as they come (utf16_decoder.hpp), so that whoever
// reads it reads text as from any other source, and answers the same text
// with the same replies whatever its encoding. Nothing is read ahead of a
// read, and a read never waits where the raw source would not.
#pragma once

#include <array>
#include <cstddef>

#include "byte_source.hpp"
#include "utf16_decoder.hpp"

namespace price {

class Utf16Source final : public ByteSource {
 public:
  // The raw bytes held between reads: each raw read is of this many at most.
  static constexpr std::size_t kRawBytes = std::size_t{64} * 1024;

  // Decodes `raw`, which starts after the byte order mark.
  Utf16Source(ByteSource& raw, ByteOrder order) : raw_(raw), decoder_(order) {}

  // The UTF-8 of the next characters; at the end, what the decoder still
  // holds (U+FFFD for half a character or a high surrogate alone) before the
  // end itself. A failed read is handed on as it came.
  ReadResult read(char* buffer, std::size_t size) override;
  bool readable_within(int milliseconds) override;
  void wait_readable() override { raw_.wait_readable(); }

 private:
  // Hands on the bytes decoded into `pending_` and not yet given.
  ReadResult give_pending(char* buffer, std::size_t size);

  ByteSource& raw_;
  Utf16Decoder decoder_;
  // Raw bytes read and not yet decoded: [begin_, end_).
  std::array<unsigned char, kRawBytes> raw_bytes_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // Characters decoded for a buffer too small for them, and the decoder's
  // last bytes at the end.
  std::array<char, Utf16Decoder::kMostBytesAUnit> pending_{};
  std::size_t pending_begin_ = 0;
  std::size_t pending_end_ = 0;
  // The raw source ended or failed: once all is handed on, every read gives this.
  bool stopped_ = false;
  ReadResult stop_{ReadStatus::ended, 0, 0};
};

}  // namespace price

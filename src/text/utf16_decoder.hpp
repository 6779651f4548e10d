// UTF-16 text as UTF-8 bytes, a piece at a time, so that a UTF-16 input is
// answered as the same text in UTF-8 would be. A piece may end anywhere: the
// first byte of a code unit, or a high surrogate waiting for its low one, is
// carried to the next piece. A surrogate without its pair is U+FFFD, as is a
// byte left over at the end (half a code unit).
#pragma once

#include <cstddef>
#include <cstdint>

namespace price {

enum class ByteOrder : std::uint8_t { little_endian, big_endian };

class Utf16Decoder {
 public:
  // The most bytes finish() writes: U+FFFD for a waiting high surrogate and
  // another for a byte left over.
  static constexpr std::size_t kMostBytesAtEnd = 6;
  // The most bytes decode() writes for one code unit it takes: U+FFFD for a
  // high surrogate that was waiting in vain, then the unit's own character.
  static constexpr std::size_t kMostBytesAUnit = 6;

  struct Decoded {
    std::size_t consumed;  // bytes of `in` taken, carried ones included
    std::size_t written;   // UTF-8 bytes written to `out`
  };

  explicit Utf16Decoder(ByteOrder order) : order_(order) {}

  // Decodes `in` as far as `out` has room for whole characters. Every byte
  // taken is consumed, even one carried to the next piece; what `out` has no
  // room for is left unconsumed.
  Decoded decode(const unsigned char* in, std::size_t in_size, char* out, std::size_t out_room);

  // The end of the text: writes what is carried as U+FFFD (at most
  // kMostBytesAtEnd bytes; nothing if `out_room` is smaller than needed) and
  // returns the bytes written. The decoder is then as new.
  std::size_t finish(char* out, std::size_t out_room);

  // Bytes that finish() would write now.
  [[nodiscard]] std::size_t bytes_at_end() const;

 private:
  ByteOrder order_;
  bool byte_carried_ = false;
  unsigned char carried_byte_ = 0;
  std::uint16_t waiting_high_ = 0;  // a high surrogate, or 0
};

}  // namespace price

/*
 * Turns UTF-16 bytes, in either byte order, into UTF-8 across input blocks that may be cut
 * anywhere. An odd last byte and a high surrogate still without its partner are kept in the
 * decoder between calls, so decode must see the blocks in order. Unpaired surrogates become
 * U+FFFD. Once the input is over, finish writes what is still held, and bytes_at_end tells the
 * room that takes.
 */
#include "utf16_decoder.hpp"

namespace price {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

constexpr bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr std::size_t utf8_size(std::uint32_t character) {
  if (character < 0x80) {
    return 1;
  }
  if (character < 0x800) {
    return 2;
  }
  return character < 0x10000 ? 3 : 4;
}

// Writes `character` (below U+110000, not a surrogate) as UTF-8.
char* write_utf8(std::uint32_t character, char* out) {
  const auto byte = [](std::uint32_t value) {
    return static_cast<char>(static_cast<unsigned char>(value));
  };
  if (character < 0x80) {
    *out++ = byte(character);
  } else if (character < 0x800) {
    *out++ = byte(0xC0 | character >> 6);
    *out++ = byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    *out++ = byte(0xE0 | character >> 12);
    *out++ = byte(0x80 | (character >> 6 & 0x3F));
    *out++ = byte(0x80 | (character & 0x3F));
  } else {
    *out++ = byte(0xF0 | character >> 18);
    *out++ = byte(0x80 | (character >> 12 & 0x3F));
    *out++ = byte(0x80 | (character >> 6 & 0x3F));
    *out++ = byte(0x80 | (character & 0x3F));
  }
  return out;
}

}  // namespace

Utf16Decoder::Decoded Utf16Decoder::decode(const unsigned char* in, std::size_t in_size, char* out,
                                           std::size_t out_room) {
  const unsigned char* const in_begin = in;
  const unsigned char* const in_end = in + in_size;
  char* const out_begin = out;
  char* const out_end = out + out_room;
  while (in != in_end) {
    // With no byte carried, the unit below reads in[0] and in[1], so a lone last byte is set aside
    // here. It counts as consumed.
    if (!byte_carried_ && in_end - in == 1) {
      carried_byte_ = *in++;
      byte_carried_ = true;
      break;
    }
    const unsigned char first = byte_carried_ ? carried_byte_ : in[0];
    const unsigned char second = byte_carried_ ? in[0] : in[1];
    const std::uint32_t unit = order_ == ByteOrder::little_endian
                                   ? std::uint32_t{first} | std::uint32_t{second} << 8
                                   : std::uint32_t{first} << 8 | std::uint32_t{second};
    // What taking this unit writes, and what then waits.
    std::uint32_t before = 0;     // U+FFFD for a high surrogate left unpaired, or 0
    std::uint32_t character = 0;  // the character the unit completes, if none waits
    std::uint16_t waiting = 0;
    if (waiting_high_ != 0 && is_low_surrogate(unit)) {
      // Each half gives 10 bits: D83D DE00 makes 0x10000 + 0xF400 + 0x200 = U+1F600.
      character = 0x10000 + ((std::uint32_t{waiting_high_} - 0xD800) << 10) + (unit - 0xDC00);
    } else {
      before = waiting_high_ != 0 ? kReplacement : 0;
      if (is_high_surrogate(unit)) {
        waiting = static_cast<std::uint16_t>(unit);
      } else {
        character = is_low_surrogate(unit) ? kReplacement : unit;
      }
    }
    // Judged by `waiting`, not by `character`, since U+0000 is a character too and takes one byte.
    const bool writes_character = waiting == 0;
    const std::size_t needed =
        (before != 0 ? utf8_size(before) : 0) + (writes_character ? utf8_size(character) : 0);
    // Tested before anything is written or any state changes, so the unit stays wholly untaken and
    // the caller can resume from the returned counts. At most 6 bytes are needed: U+FFFD for the
    // old surrogate and a three-byte character.
    if (static_cast<std::size_t>(out_end - out) < needed) {
      break;
    }
    if (before != 0) {
      out = write_utf8(before, out);
    }
    if (writes_character) {
      out = write_utf8(character, out);
    }
    // Zero can mean that none waits, as a high surrogate is at least 0xD800.
    waiting_high_ = waiting;
    in += byte_carried_ ? 1 : 2;
    byte_carried_ = false;
  }
  return {static_cast<std::size_t>(in - in_begin), static_cast<std::size_t>(out - out_begin)};
}

std::size_t Utf16Decoder::bytes_at_end() const {
  return (waiting_high_ != 0 ? utf8_size(kReplacement) : 0) +
         (byte_carried_ ? utf8_size(kReplacement) : 0);
}

std::size_t Utf16Decoder::finish(char* out, std::size_t out_room) {
  const std::size_t size = bytes_at_end();
  // Nothing is written and the state is kept, so finish can be called again with more room. The
  // same 0 is returned when nothing was held; bytes_at_end tells the two apart.
  if (out_room < size) {
    return 0;
  }
  for (std::size_t written = 0; written < size;) {
    written = static_cast<std::size_t>(write_utf8(kReplacement, out + written) - out);
  }
  waiting_high_ = 0;
  byte_carried_ = false;
  return size;
}

}  // namespace price

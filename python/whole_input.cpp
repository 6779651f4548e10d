// The replies to a whole input: its byte order mark read as price-batch reads
// it, its lines answered by price_replies into memory that grows, its last line
// without LF by price_reply.
#include "whole_input.h"

#include <price/price.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "byte_order_mark.hpp"
#include "page_advice.h"
#include "utf16_decoder.hpp"

namespace {

constexpr price_whole_replies kOutOfMemory = {nullptr, 1};

// The replies to UTF-8 lines. Room for replies twice the length of the lines
// at first, more than the usual requests need; doubled while they need more
// (realloc moves large blocks by remapping their pages, not by copying).
// Beyond this, twice the room would not fit a size_t: no memory holds it.
constexpr std::size_t kMostRoom = SIZE_MAX / 4;

price_whole_replies reply_to_lines(const char* lines, std::size_t length) {
  if (length > kMostRoom) {
    return kOutOfMemory;
  }
  std::size_t room = 2 * length + PRICE_REPLY_MAX;
  auto* replies = static_cast<char*>(std::malloc(room));
  if (replies == nullptr) {
    return kOutOfMemory;
  }
  price_advise_huge_pages(replies, room);
  std::size_t done = 0;
  std::size_t written = 0;
  while (done != length) {
    std::size_t consumed = 0;
    written +=
        price_replies(lines + done, length - done, replies + written, room - written, &consumed);
    done += consumed;
    if (done == length) {
      break;
    }
    if (room - written >= PRICE_REPLY_MAX) {
      // Room for any reply, and still a line left: the last one, without LF.
      written += price_reply(lines + done, length - done, replies + written);
      break;
    }
    auto* larger = room > kMostRoom ? nullptr : static_cast<char*>(std::realloc(replies, 2 * room));
    if (larger == nullptr) {
      std::free(replies);
      return kOutOfMemory;
    }
    price_advise_huge_pages(larger + room, room);
    replies = larger;
    room *= 2;
  }
  return {replies, written};
}

// UTF-16 decoded whole to UTF-8 (at most 3 bytes for each 2), then answered.
price_whole_replies reply_to_utf16(const unsigned char* text, std::size_t length,
                                   price::ByteOrder order) {
  const std::size_t room = length / 2 * 3 + price::Utf16Decoder::kMostBytesAtEnd;
  auto* decoded = static_cast<char*>(std::malloc(room));
  if (decoded == nullptr) {
    return kOutOfMemory;
  }
  price::Utf16Decoder decoder(order);
  const price::Utf16Decoder::Decoded body = decoder.decode(text, length, decoded, room);
  const std::size_t size =
      body.written + decoder.finish(decoded + body.written, room - body.written);
  const price_whole_replies replied = reply_to_lines(decoded, size);
  std::free(decoded);
  return replied;
}

}  // namespace

extern "C" price_whole_replies price_reply_to_whole_input(const char* input, std::size_t length) {
  const std::string_view first(input == nullptr ? "" : input,
                               length < price::kLongestMark ? length : price::kLongestMark);
  const price::ByteOrderMark mark = price::byte_order_mark(first);
  const char* const text = input + mark.size;
  const std::size_t text_length = length - mark.size;
  switch (mark.encoding) {
    case price::TextEncoding::utf16_little_endian:
      return reply_to_utf16(reinterpret_cast<const unsigned char*>(text), text_length,
                            price::ByteOrder::little_endian);
    case price::TextEncoding::utf16_big_endian:
      return reply_to_utf16(reinterpret_cast<const unsigned char*>(text), text_length,
                            price::ByteOrder::big_endian);
    default:
      return reply_to_lines(text, text_length);
  }
}

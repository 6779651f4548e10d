// The replies to a whole input: its byte order mark read as price-batch reads
// it, its lines answered by price_replies a window at a time, its last line
// without LF by price_reply.
#include "whole_input.h"

#include <price/price.h>

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "byte_order_mark.hpp"
#include "utf16_decoder.hpp"

namespace {

// UTF-16 decoded whole to UTF-8 (at most 3 bytes for each 2): 0, or -1 when
// memory ran out.
int decode_utf16(price_whole_input* whole, const unsigned char* text, std::size_t length,
                 price::ByteOrder order) {
  const std::size_t room = length / 2 * 3 + price::Utf16Decoder::kMostBytesAtEnd;
  auto* decoded = static_cast<char*>(std::malloc(room));
  if (decoded == nullptr) {
    return -1;
  }
  price::Utf16Decoder decoder(order);
  const price::Utf16Decoder::Decoded body = decoder.decode(text, length, decoded, room);
  whole->decoded = decoded;
  whole->lines = decoded;
  whole->left = body.written + decoder.finish(decoded + body.written, room - body.written);
  return 0;
}

}  // namespace

extern "C" int price_whole_input_begin(price_whole_input* whole, const char* input,
                                       std::size_t length) {
  const std::string_view first(input == nullptr ? "" : input,
                               length < price::kLongestMark ? length : price::kLongestMark);
  const price::ByteOrderMark mark = price::byte_order_mark(first);
  whole->lines = input + mark.size;
  whole->left = length - mark.size;
  whole->decoded = nullptr;
  switch (mark.encoding) {
    case price::TextEncoding::utf16_little_endian:
      return decode_utf16(whole, reinterpret_cast<const unsigned char*>(whole->lines), whole->left,
                          price::ByteOrder::little_endian);
    case price::TextEncoding::utf16_big_endian:
      return decode_utf16(whole, reinterpret_cast<const unsigned char*>(whole->lines), whole->left,
                          price::ByteOrder::big_endian);
    default:
      return 0;
  }
}

extern "C" std::size_t price_whole_input_next(price_whole_input* whole, char* window,
                                              std::size_t room) {
  if (whole->left == 0) {
    return 0;
  }
  std::size_t consumed = 0;
  std::size_t written = price_replies(whole->lines, whole->left, window, room, &consumed);
  whole->lines += consumed;
  whole->left -= consumed;
  if (whole->left != 0 && room - written >= PRICE_REPLY_MAX) {
    // Room for any reply, and still a line left: the last one, without LF.
    written += price_reply(whole->lines, whole->left, window + written);
    whole->lines += whole->left;
    whole->left = 0;
  }
  return written;
}

extern "C" void price_whole_input_end(price_whole_input* whole) {
  std::free(whole->decoded);
  whole->decoded = nullptr;
}

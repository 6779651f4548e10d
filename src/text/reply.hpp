// The reply line: what it says and how it is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "price_result.hpp"

namespace price {

// What a reply line says: the rule's price or why it has none, or that the
// request was not read at all, which the reader alone finds.
enum class ReplyKind {
  price = static_cast<int>(PriceStatus::priced),                   // "Price: %.2f\n"
  area_error = static_cast<int>(PriceStatus::area_error),          // "Error in Area\n"
  quantity_error = static_cast<int>(PriceStatus::quantity_error),  // "Error in Quantity\n"
  input_error,  // "Error in Input\n": incomplete, or not in the expected form
};

struct Reply {
  ReplyKind kind;
  float price;  // meaningful when kind is price
};

// The reply that the rule's result makes: the same kind and price.
constexpr Reply reply_of(const PriceResult& result) {
  return {static_cast<ReplyKind>(result.status), result.price};
}

// The room a writer of a reply line is given: more than the longest,
// "Price: -214748352.00\n", of 21 characters (22 ended by CR LF), since the
// writers store whole words and table texts that may reach past the reply's
// end. kReplyBufferSize is the buffer that format_reply writes into.
inline constexpr std::size_t kReplyRoom = 32;
inline constexpr std::size_t kReplyBufferSize = 64;

// Writes the reply line, newline included, at out (room for kReplyRoom
// bytes) and returns its end.
char* write_reply_line(const Reply& reply, char* out);

// The reply line to a price below kTabledHalves / 2 is written from a table
// of their texts by write_price_line: the prices of nearly every request.
inline constexpr std::uint32_t kTabledHalves = 2 * 10'000;

namespace detail {

// The text of each price below kTabledHalves / 2 after "Price: ": its digits,
// its cents and the LF, in 8 bytes, so that it is written as one word; and the
// length of each, looked up rather than counted. One object, so that code
// built position-independent (the library) finds both from one address.
// Made by the compiler in reply.cpp.
using PriceText = std::array<char, 8>;
struct TabledPrices {
  std::array<PriceText, kTabledHalves> texts;
  std::array<std::uint8_t, kTabledHalves> lengths;
};
extern const TabledPrices kTabledPrices;

// The price of `halves` half units after "Price: ", as "%.2f" and a newline
// write it, reckoned digit by digit, at out, and its end.
char* write_price_digits(std::uint32_t halves, char* out);

}  // namespace detail

// Writes the reply line to the price of `halves` half units, nonnegative, as
// write_reply_line writes it, at out (room for kReplyRoom bytes), and
// returns its end. Only this writer reads the table, so a program that never
// calls it (price) carries none. Inline, so that a caller in another part
// (the library, which is built without whole-program optimisation) makes no
// call for the common reply.
inline char* write_price_line(std::uint32_t halves, char* out) {
  // "Price: " and a byte that the price's first character overwrites.
  std::memcpy(out, "Price: ", 8);
  out += 7;
  if (halves < kTabledHalves) {
    std::memcpy(out, detail::kTabledPrices.texts[halves].data(), sizeof(detail::PriceText));
    return out + std::size_t{detail::kTabledPrices.lengths[halves]};
  }
  return detail::write_price_digits(halves, out);
}

// The reply line, newline included, written into buffer.
[[nodiscard]] std::string_view format_reply(const Reply& reply, char (&buffer)[kReplyBufferSize]);

}  // namespace price

#include "reply.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace price {
namespace {

constexpr std::string_view kPricePrefix = "Price: ";
constexpr std::string_view kDigitPairs =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndian = false;
#else
constexpr bool kLittleEndian = true;
#endif

// The two characters of a number below 100, as they lie in memory: built in a
// register, as a store of each pair and a load of both would stall.
std::uint32_t pair_of(std::uint32_t number) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, kDigitPairs.data() + std::size_t{2} * number, sizeof pair);
  return pair;
}

constexpr int whole_digits(std::uint32_t whole) {
  return 1 + int{whole >= 10} + int{whole >= 100} + int{whole >= 1000};
}

constexpr std::array<detail::PriceText, kTabledHalves> tabled_price_texts() {
  std::array<detail::PriceText, kTabledHalves> texts{};
  for (std::uint32_t halves = 0; halves < kTabledHalves; ++halves) {
    detail::PriceText& text = texts[halves];
    const int length = whole_digits(halves / 2);
    for (std::uint32_t whole = halves / 2, at = static_cast<std::uint32_t>(length); at-- > 0;
         whole /= 10) {
      text[at] = static_cast<char>('0' + whole % 10);
    }
    const auto at = static_cast<std::size_t>(length);
    text[at] = '.';
    text[at + 1] = halves % 2 != 0 ? '5' : '0';
    text[at + 2] = '0';
    text[at + 3] = '\n';
  }
  return texts;
}
static_assert(kTabledHalves <= 2 * 10'000, "a tabled price has at most 4 digits before its point");

// The length of each of those texts, looked up rather than counted.
constexpr std::array<std::uint8_t, kTabledHalves> tabled_price_lengths() {
  std::array<std::uint8_t, kTabledHalves> lengths{};
  for (std::uint32_t halves = 0; halves < kTabledHalves; ++halves) {
    lengths[halves] = static_cast<std::uint8_t>(whole_digits(halves / 2) + 4);
  }
  return lengths;
}

}  // namespace

namespace detail {

constexpr TabledPrices kTabledPrices = {tabled_price_texts(), tabled_price_lengths()};

// Writes `number`, below 10'000, with no leading zeros, at out and returns
// its end: four digits from two pairs, the leading zeros shifted out, with no
// branch on the number of digits. Stores 4 bytes whatever its length.
char* write_up_to_four_digits(std::uint32_t number, char* out) {
  const std::uint32_t digits = kLittleEndian ? pair_of(number / 100) | pair_of(number % 100) << 16
                                             : pair_of(number / 100) << 16 | pair_of(number % 100);
  const int length = whole_digits(number);
  // In memory order the first digit is the lowest byte, whichever the byte order.
  const int cut = 8 * (4 - length);
  const std::uint32_t shown = kLittleEndian ? digits >> cut : digits << cut;
  std::memcpy(out, &shown, sizeof shown);
  return out + length;
}

// Writes `number`, below 10'000, as four digits, leading zeros included.
char* write_four_digits(std::uint32_t number, char* out) {
  const std::uint32_t digits = kLittleEndian ? pair_of(number / 100) | pair_of(number % 100) << 16
                                             : pair_of(number / 100) << 16 | pair_of(number % 100);
  std::memcpy(out, &digits, sizeof digits);
  return out + 4;
}

// The price of `halves` half units, as "%.2f" and a newline write it,
// reckoned digit by digit: its whole part in groups of four digits, the
// first without its leading zeros, rather than pair by pair from the last.
char* write_price_digits(std::uint32_t halves, char* out) {
  constexpr std::uint32_t kGroup = 10'000;
  const std::uint32_t whole = halves / 2;
  const std::string_view cents = halves % 2 != 0 ? ".50\n" : ".00\n";
  if (whole < kGroup) {
    out = write_up_to_four_digits(whole, out);
  } else if (whole < kGroup * kGroup) {
    out = write_up_to_four_digits(whole / kGroup, out);
    out = write_four_digits(whole % kGroup, out);
  } else {
    // At most 2^31 - 1: two digits before the two groups.
    out = write_up_to_four_digits(whole / (kGroup * kGroup), out);
    out = write_four_digits(whole / kGroup % kGroup, out);
    out = write_four_digits(whole % kGroup, out);
  }
  std::copy_n(cents.data(), 4, out);
  return out + 4;
}

}  // namespace detail

char* write_reply_line(const Reply& reply, char* out) {
  const auto put = [&out](std::string_view text) {
    out = std::copy(text.begin(), text.end(), out);
    return out;
  };
  // Most replies are prices: they are told apart first.
  if (reply.kind != ReplyKind::price) {
    switch (reply.kind) {
      case ReplyKind::area_error:
        return put("Error in Area\n");
      case ReplyKind::input_error:
        return put("Error in Input\n");
      case ReplyKind::quantity_error:
        return put("Error in Quantity\n");
      case ReplyKind::price:
        break;
    }
  }
  // Every price is a whole number or a half well below 2^31 in magnitude, so it
  // is written exactly, as "%.2f" writes it, from its count of halves.
  assert(std::fabs(reply.price) < 2147483648.0F);
  const auto halves = static_cast<std::uint32_t>(std::fabs(reply.price) * 2.0F);
  assert(static_cast<float>(halves) == std::fabs(reply.price) * 2.0F);
  put(kPricePrefix);
  if (std::signbit(reply.price)) {
    *out++ = '-';
  }
  return detail::write_price_digits(halves, out);
}

std::string_view format_reply(const Reply& reply, char (&buffer)[kReplyBufferSize]) {
  const char* const end = write_reply_line(reply, buffer);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

}  // namespace price

#include "reply.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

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

}  // namespace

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
  auto whole = halves / 2;

  put(kPricePrefix);
  if (std::signbit(reply.price)) {
    *out++ = '-';
  }
  const std::string_view cents = halves % 2 != 0 ? ".50\n" : ".00\n";
  if (whole < 10'000) {
    // Most prices: four digits from two pairs, the leading zeros shifted out,
    // with no branch on the number of digits.
    const std::uint32_t digits = kLittleEndian ? pair_of(whole / 100) | pair_of(whole % 100) << 16
                                               : pair_of(whole / 100) << 16 | pair_of(whole % 100);
    const int length = 1 + int{whole >= 10} + int{whole >= 100} + int{whole >= 1000};
    // In memory order the first digit is the lowest byte, whichever the byte order.
    const int cut = 8 * (4 - length);
    const std::uint32_t shown = kLittleEndian ? digits >> cut : digits << cut;
    std::memcpy(out, &shown, sizeof shown);
    out += length;
  } else {
    // The whole part, written from its last digit back, two digits at a time.
    int length = 1;
    for (std::uint32_t rest = whole; rest >= 10; rest /= 10) {
      ++length;
    }
    char* digit = out + length;
    for (; whole >= 100; whole /= 100) {
      digit -= 2;
      std::copy_n(kDigitPairs.data() + std::size_t{2} * (whole % 100), 2, digit);
    }
    if (whole >= 10) {
      std::copy_n(kDigitPairs.data() + std::size_t{2} * whole, 2, digit - 2);
    } else {
      digit[-1] = static_cast<char>('0' + whole);
    }
    out += length;
  }
  std::copy_n(cents.data(), 4, out);
  return out + 4;
}

std::string_view format_reply(const Reply& reply, char (&buffer)[kReplyBufferSize]) {
  const char* const end = write_reply_line(reply, buffer);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

}  // namespace price

// Short decimals: the quantities that most request lines carry, converted by
// hand rather than by fast_float.
//
// A short decimal is 1 to kMaxShortDecimalDigits digits, leading zeros
// counted, with at most one point before, among or after them, and nothing
// else: no sign, no exponent. This is the whole of what is converted by hand;
// every other quantity goes to the general reader and fast_float. The
// exhaustive check reads every such text with read_short_decimal and compares
// each value, bit for bit, with fast_float's, taking its bounds from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace price {

inline constexpr int kMaxShortDecimalDigits = 8;

struct ShortDecimal {
  std::uint32_t digits;  // below 10^kMaxShortDecimalDigits
  int fraction_digits;   // 0 to kMaxShortDecimalDigits
};

// The nearest float to digits / 10^fraction_digits, ties to even: digits, which
// a double holds exactly, times the double nearest 10^-fraction_digits, rounded
// once to double and then once to float. The product lies within a few units
// of a double's last place of the quotient, far finer than a float's; it could
// in principle land on the wrong side of a midpoint between two floats, and
// the exhaustive check shows that no short decimal does. A multiplication, as
// a division would hold up every line behind it.
inline float short_decimal_value(ShortDecimal decimal) {
  static constexpr std::array<double, kMaxShortDecimalDigits + 1> kInversePowersOfTen = {
      1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
  return static_cast<float>(static_cast<double>(decimal.digits) *
                            kInversePowersOfTen[static_cast<std::size_t>(decimal.fraction_digits)]);
}

struct ShortDecimalRead {
  const char* end;  // the character after the number; null when there is no short decimal
  ShortDecimal decimal;
};

namespace detail {

// Reads as read_short_decimal does. With kNearEnd false the caller has made
// sure that [first, last) holds at least kFarFromEnd characters, more than are
// ever read (the digits before and after the point, 8 in all, the point, a
// ninth digit that refuses the number, and the character after), so no read
// is checked against `last`.
inline constexpr std::ptrdiff_t kFarFromEnd = 2 * kMaxShortDecimalDigits + 3;

template <bool kNearEnd, bool kLastEndsIt>
inline ShortDecimalRead read_short_decimal(const char* first, const char* last) {
  const auto more = [last](const char* p) { return !kNearEnd || p != last; };
  const auto digit_at = [](const char* p) { return static_cast<unsigned>(*p - '0'); };
  std::uint32_t digits = 0;
  int count = 0;
  const char* p = first;
  for (; more(p) && digit_at(p) <= 9; ++p) {
    if (++count > kMaxShortDecimalDigits) {
      return {nullptr, {}};
    }
    digits = digits * 10 + digit_at(p);
  }
  int fraction_digits = 0;
  if (more(p) && *p == '.') {
    for (++p; more(p) && digit_at(p) <= 9; ++p) {
      if (++count > kMaxShortDecimalDigits) {
        return {nullptr, {}};
      }
      digits = digits * 10 + digit_at(p);
      ++fraction_digits;
    }
  }
  if (count == 0 || (!kLastEndsIt && !more(p))) {
    return {nullptr, {}};
  }
  return {p, {digits, fraction_digits}};
}

}  // namespace detail

// Reads the short decimal at the start of [first, last). `end` is the first
// character that is not part of it, before `last`: the caller decides whether
// the number may end there. Null `end` when the text there does not start with
// a short decimal, or `last` comes first. Always inlined, as the common
// line's reader that calls it (common_line.hpp).
[[gnu::always_inline]] inline ShortDecimalRead read_short_decimal(const char* first,
                                                                  const char* last) {
  return last - first >= detail::kFarFromEnd ? detail::read_short_decimal<false, false>(first, last)
                                             : detail::read_short_decimal<true, false>(first, last);
}

// As read_short_decimal for a request given alone, whose text ends at `last`:
// `last` may be its `end`. It is read checking the end at each character: it
// holds kFarFromEnd characters only where it is too long to be a common line,
// and a test for that costs it more than it saves. Inlined whole into its
// caller: the library, built without whole-program optimisation, would
// otherwise call the reader, at a cost of a tenth of a request's
// instructions. The loop over a buffer's lines is left to the compiler:
// there, with the reader's forms forced inline, clang's musl build took 153.6
// instructions a line against 120.4.
[[gnu::always_inline, gnu::flatten]] inline ShortDecimalRead read_short_decimal_alone(
    const char* first, const char* last) {
  return detail::read_short_decimal<true, true>(first, last);
}

}  // namespace price

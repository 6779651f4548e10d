#include "decimal_quantity.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <system_error>

namespace price {
namespace {

// With at most 201 digits, any decimal exponent beyond this is far outside the
// float range in both directions, so it can be written out clamped.
constexpr std::int64_t kPrintedExponentCap = 99'999;

// Writes a decimal exponent of at most kPrintedExponentCap in magnitude.
char* write_exponent(char* out, std::int64_t exponent) {
  if (exponent < 0) {
    *out++ = '-';
    exponent = -exponent;
  }
  char digits[8];
  char* first = std::end(digits);
  do {
    *--first = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  return std::copy(first, std::end(digits), out);
}

}  // namespace

float DecimalQuantity::to_float() const {
  const float zero = negative_ ? -0.0F : 0.0F;
  if (digit_count_ == 0) {
    return zero;
  }
  const std::int64_t exponent =
      scale_ + (exponent_negative_ ? -written_exponent_ : written_exponent_);
  const auto digit_count = static_cast<std::int64_t>(digit_count_);

  // digits, an optional sticky digit, 'e', a sign and five exponent digits.
  std::array<char, kMaxSignificantDigits + 8> text;
  char* end = std::copy_n(digits_.begin(), digit_count_, text.begin());
  if (dropped_nonzero_) {
    *end++ = '1';
  }
  // The sticky digit takes one more place on the right.
  const std::int64_t printed_exponent =
      std::clamp(exponent - (dropped_nonzero_ ? 1 : 0), -kPrintedExponentCap, kPrintedExponentCap);
  *end++ = 'e';
  end = write_exponent(end, printed_exponent);

  // fast_float 3 gives infinity or zero for a number beyond the float range, as
  // strtof does; later versions report it as out of range instead, and then the
  // number's size says which way it went (the first digit is nonzero).
  float magnitude = 0.0F;
  const auto [ptr, ec] = fast_float::from_chars(text.data(), end, magnitude);
  static_cast<void>(ptr);
  if (ec == std::errc::result_out_of_range) {
    const bool at_least_one = digit_count + exponent > 0;
    return at_least_one ? (negative_ ? -HUGE_VALF : HUGE_VALF) : zero;
  }
  return negative_ ? -magnitude : magnitude;
}

DecimalRead read_decimal_prefix(const char* first, const char* last) {
  float value = 0.0F;
  const auto [ptr, ec] = fast_float::from_chars(first, last, value);
  if (ec != std::errc()) {
    return {std::nullopt, first};
  }
  return {value, ptr};
}

}  // namespace price

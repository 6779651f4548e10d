// Accumulates the text of a decimal quantity in bounded memory and converts it
// to the nearest single-precision value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace price {

// The digits of a decimal number as they arrive, one at a time.
//
// Only the first kMaxSignificantDigits significant digits are kept. Every
// rounding boundary of single precision (each float and each midpoint between
// two neighbouring floats) has at most 113 significant digits, so a number cut
// after more digits than that, with a nonzero "sticky" digit standing in for
// whatever nonzero digits were cut, rounds to the same float as the full text.
// Positions are counted, not stored, so a number of any length takes the same
// few hundred bytes.
class DecimalQuantity {
 public:
  static constexpr std::size_t kMaxSignificantDigits = 200;

  void set_negative() { negative_ = true; }
  void set_exponent_negative() { exponent_negative_ = true; }

  // Called once for each digit as it arrives; inline, as they run once a digit.
  void add_integer_digit(int digit) {
    if (digit_count_ == 0 && digit == 0) {
      return;  // a leading zero
    }
    if (digit_count_ == kMaxSignificantDigits && scale_ < kScaleCap) {
      ++scale_;  // the digit is cut, but its position still counts
    }
    keep_digit(digit);
  }
  void add_fraction_digit(int digit) {
    if (digit_count_ < kMaxSignificantDigits && scale_ > -kScaleCap) {
      --scale_;  // a kept digit (or a leading zero) one place further right
    }
    if (digit_count_ == 0 && digit == 0) {
      return;
    }
    keep_digit(digit);
  }
  void add_exponent_digit(int digit) {
    written_exponent_ =
        written_exponent_ > (kExponentCap - 9) / 10 ? kExponentCap : written_exponent_ * 10 + digit;
  }

  // The value rounded to nearest, ties to even, as the C library's strtof
  // rounds it: a value beyond the float range becomes infinity, a nonzero value
  // too small for a float becomes zero; both keep the sign.
  [[nodiscard]] float to_float() const;

 private:
  // Counters saturate far beyond any exponent that can matter: the scale moves
  // by one per input character, so it cannot come near its cap, and a written
  // exponent at its cap already puts any value far outside the float range.
  static constexpr std::int64_t kScaleCap = std::int64_t{1} << 60;
  static constexpr std::int64_t kExponentCap = std::int64_t{1} << 61;

  void keep_digit(int digit) {
    if (digit_count_ < kMaxSignificantDigits) {
      digits_[digit_count_++] = static_cast<char>('0' + digit);
    } else if (digit != 0) {
      dropped_nonzero_ = true;
    }
  }

  // Only the first digit_count_ are ever read, so the rest is left as it is.
  std::array<char, kMaxSignificantDigits + 1> digits_;  // + 1 for the sticky digit
  std::size_t digit_count_ = 0;
  bool dropped_nonzero_ = false;
  // Decimal exponent of the last kept digit, less the written exponent:
  // value = digits × 10^(scale_ + written exponent).
  std::int64_t scale_ = 0;
  std::int64_t written_exponent_ = 0;
  bool negative_ = false;
  bool exponent_negative_ = false;
};

// The longest unsigned decimal number (digits with an optional point, an
// optional exponent) at the start of [first, last), rounded to nearest as
// DecimalQuantity::to_float rounds it, and where it ends. No value if there is
// no such number, or the conversion reports a value out of range.
struct DecimalRead {
  std::optional<float> value;
  const char* end;
};
[[nodiscard]] DecimalRead read_decimal_prefix(const char* first, const char* last);

}  // namespace price

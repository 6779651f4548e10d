// Reads a request, an area code and a quantity separated by a comma, from a
// stream of characters, one character at a time and never further than needed.
#pragma once

#include <algorithm>
#include <cstdint>

#include "decimal_quantity.hpp"

namespace price {

// What a character stream gives: next() returns the next character as an
// unsigned char value, or kEndOfStream once the input is exhausted (or fails).
inline constexpr int kEndOfStream = -1;

enum class AreaCodeStatus {
  read,       // value holds the area code
  too_large,  // the digits form a number outside the 32-bit signed range
  missing,    // no digit where the area code should start
};

struct AreaCodeRead {
  AreaCodeStatus status;
  std::int32_t value;  // meaningful when status is read
};

enum class QuantityStatus {
  read,     // value holds the quantity, rounded to single precision
  missing,  // no comma right after the area code, or no decimal number after it
};

struct QuantityRead {
  QuantityStatus status;
  float value;  // meaningful when status is read; infinite when too large for a float
};

constexpr bool is_white_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads the request in the form "%d,%f" reads it: white space skipped before the
// area code and after the comma, the comma directly after the area code's last
// digit, and the quantity as the longest prefix of the text that forms a decimal
// number (optional sign, digits with an optional point, optional exponent), as
// strtof takes it. Quantities that strtof would read but that are not decimal
// numbers are refused as missing: hexadecimal ones by their "0x", while
// infinity and not-a-number have no digit, so no decimal number is found.
//
// Stream is any type with `int next()` as described at kEndOfStream. The reader
// holds one character of look-ahead, so it asks for at most one character past
// the end of what it reads.
template <typename Stream>
class RequestReader {
 public:
  explicit RequestReader(Stream& stream) : stream_(stream), current_(stream.next()) {}

  // Reads the area code; call once, first.
  AreaCodeRead read_area_code() {
    skip_white_space();
    const bool negative = take_sign();
    if (!is_digit(current_)) {
      return {AreaCodeStatus::missing, 0};
    }
    // The magnitude is kept exactly while it could still fit 32 bits, and
    // saturates past that, so an area code of any length is judged correctly.
    constexpr std::uint64_t kBeyond32Bits = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    while (is_digit(current_)) {
      magnitude =
          std::min(magnitude * 10 + static_cast<std::uint64_t>(current_ - '0'), kBeyond32Bits);
      advance();
    }
    constexpr std::uint64_t kMaxPositive = 0x7FFF'FFFF;
    if (magnitude > kMaxPositive + (negative ? 1 : 0)) {
      return {AreaCodeStatus::too_large, 0};
    }
    const auto signed_magnitude = static_cast<std::int64_t>(magnitude);
    return {AreaCodeStatus::read,
            static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude)};
  }

  // Reads the comma and the quantity; call after read_area_code() has read an
  // area code.
  QuantityRead read_quantity() {
    if (current_ != ',') {
      return {QuantityStatus::missing, 0.0F};
    }
    advance();
    skip_white_space();

    DecimalQuantity quantity;
    if (take_sign()) {
      quantity.set_negative();
    }
    bool any_digit = false;
    if (current_ == '0') {
      // "0x" starts a hexadecimal number; anything else after a zero is decimal.
      advance();
      if (current_ == 'x' || current_ == 'X') {
        return {QuantityStatus::missing, 0.0F};
      }
      any_digit = true;
    }
    for (; is_digit(current_); advance()) {
      quantity.add_integer_digit(current_ - '0');
      any_digit = true;
    }
    if (current_ == '.') {
      advance();
      for (; is_digit(current_); advance()) {
        quantity.add_fraction_digit(current_ - '0');
        any_digit = true;
      }
    }
    if (!any_digit) {
      return {QuantityStatus::missing, 0.0F};
    }
    if (current_ == 'e' || current_ == 'E') {
      // An exponent without digits ("1e", "1e+") is not part of the number; the
      // characters it consumed are simply never read as anything else.
      advance();
      if (current_ == '-') {
        quantity.set_exponent_negative();
      }
      take_sign();
      for (; is_digit(current_); advance()) {
        quantity.add_exponent_digit(current_ - '0');
      }
    }
    return {QuantityStatus::read, quantity.to_float()};
  }

 private:
  void advance() { current_ = stream_.next(); }

  void skip_white_space() {
    while (is_white_space(current_)) {
      advance();
    }
  }

  // Consumes an optional sign; true when it was a minus.
  bool take_sign() {
    const bool negative = current_ == '-';
    if (negative || current_ == '+') {
      advance();
    }
    return negative;
  }

  Stream& stream_;
  int current_;
};

}  // namespace price

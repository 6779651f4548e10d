// Reads a request, an area code and a quantity separated by a comma, from a
// feed of characters, one character at a time and never further than needed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "decimal_quantity.hpp"

namespace price {

// A feed gives the reader its characters a block at a time: refill() returns
// the next block, or an empty one once the input is exhausted (or fails), and
// is not called again after that. The reader takes characters from a block one
// by one; kEndOfFeed stands for the end.
inline constexpr int kEndOfFeed = -1;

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

// Space, or one of '\t' '\n' '\v' '\f' '\r' (9 to 13): two comparisons.
constexpr bool is_white_space(int c) {
  return c == ' ' || static_cast<unsigned>(c - '\t') <= static_cast<unsigned>('\r' - '\t');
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
// Feed is any type with `std::string_view refill()` as described at
// kEndOfFeed. The reader holds one character of look-ahead, so it takes at
// most one character past the end of what it reads, and asks for a new block
// only when it needs a character that the blocks so far did not hold.
template <typename Feed>
class RequestReader {
 public:
  explicit RequestReader(Feed& feed) : feed_(feed) { advance(); }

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
    take_while(is_digit, [&](int c) {
      magnitude = std::min(magnitude * 10 + static_cast<std::uint64_t>(c - '0'), kBeyond32Bits);
    });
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
    if (const std::optional<float> whole = read_quantity_in_place()) {
      return {QuantityStatus::read, *whole};
    }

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
    any_digit |= take_while(is_digit, [&](int c) { quantity.add_integer_digit(c - '0'); });
    if (current_ == '.') {
      advance();
      any_digit |= take_while(is_digit, [&](int c) { quantity.add_fraction_digit(c - '0'); });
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
      take_while(is_digit, [&](int c) { quantity.add_exponent_digit(c - '0'); });
    }
    return {QuantityStatus::read, quantity.to_float()};
  }

  // Characters of the last block given that the reader has not used: the rest
  // of the block, and the look-ahead character, which a C library's reader
  // would have pushed back.
  [[nodiscard]] std::size_t unread() const {
    return static_cast<std::size_t>(end_ - next_) + (current_ != kEndOfFeed ? 1 : 0);
  }

 private:
  // The common case, fast: a decimal number that the current block holds whole,
  // with the character after it, converted where it lies. None, with nothing
  // taken, in every other case (the number may go on in the next block, or is
  // not a decimal number): the character-by-character path decides those.
  std::optional<float> read_quantity_in_place() {
    if (current_ == kEndOfFeed) {
      return std::nullopt;
    }
    const char* const end = end_;
    const char* number = next_ - 1;  // the current character
    const bool negative = *number == '-';
    if (*number == '-' || *number == '+') {
      ++number;
    }
    if (end - number < 2 || !(is_digit(*number) || *number == '.') ||
        (number[0] == '0' && (number[1] == 'x' || number[1] == 'X'))) {
      return std::nullopt;
    }
    // The converter reads the same decimal grammar; where it stops is the
    // character after the number, unless the block ends first.
    const DecimalRead read = read_decimal_prefix(number, end);
    if (!read.value || read.end == end || exponent_may_go_on(read.end, end)) {
      return std::nullopt;
    }
    // An exponent without digits is taken and dropped, as the character by
    // character path takes it: what is left unread is the same either way.
    const char* after = read.end;
    if (*after == 'e' || *after == 'E') {
      ++after;
      if (*after == '+' || *after == '-') {
        ++after;
      }
    }
    next_ = after + 1;
    current_ = static_cast<unsigned char>(*after);
    return negative ? -*read.value : *read.value;
  }

  // After a number that stops at an 'e' with no exponent digits in the block,
  // the digits may come in the next one.
  static bool exponent_may_go_on(const char* p, const char* end) {
    if (*p != 'e' && *p != 'E') {
      return false;
    }
    ++p;
    if (p != end && (*p == '+' || *p == '-')) {
      ++p;
    }
    return p == end;
  }

  void advance() {
    if (next_ == end_ && !refill()) {
      current_ = kEndOfFeed;
      return;
    }
    current_ = static_cast<unsigned char>(*next_++);
  }

  bool refill() {
    if (ended_) {
      return false;
    }
    const std::string_view block = feed_.refill();
    next_ = block.data();
    end_ = next_ + block.size();
    ended_ = block.empty();
    return !ended_;
  }

  // Hands each(c) the current character and every one after it for which
  // is(c) holds, and leaves the first one that fails as the current one; true
  // if any was taken. Long runs (blanks, digits) go at memory speed: the block
  // is scanned in place.
  template <typename Is, typename Each>
  bool take_while(Is is, Each each) {
    if (!is(current_)) {
      return false;
    }
    do {
      each(current_);
      const char* next = next_;
      const char* const end = end_;
      for (; next != end && is(static_cast<unsigned char>(*next)); ++next) {
        each(static_cast<unsigned char>(*next));
      }
      next_ = next;
      advance();
    } while (is(current_));
    return true;
  }

  void skip_white_space() {
    take_while(is_white_space, [](int) {});
  }

  // Consumes an optional sign; true when it was a minus.
  bool take_sign() {
    const bool negative = current_ == '-';
    if (negative || current_ == '+') {
      advance();
    }
    return negative;
  }

  Feed& feed_;
  const char* next_ = nullptr;  // the rest of the current block
  const char* end_ = nullptr;
  bool ended_ = false;
  int current_ = kEndOfFeed;
};

}  // namespace price

// Every short decimal, read by hand as price-batch's common line reads it,
// against fast_float: each text of 1 to kMaxShortDecimalDigits digits (leading
// zeros included) with no point or a point at each place before, among or after
// them must be read whole by read_short_decimal, in the midst of a text, at
// its end and as a whole request, and short_decimal_value must
// give fast_float's float for the same text, bit for bit. About 1.1 x 10^9
// texts. A plain program, so that every toolchain builds it: it prints its
// counts and exits 1 on a difference.
#include <fast_float/fast_float.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "exhaustive_proof.hpp"
#include "float_bits.hpp"
#include "short_decimal.hpp"

namespace price {
namespace {

constexpr int kNoPoint = -1;
// Room for the longest, a point, the LF after and enough bytes after those that
// the hand reader reads a word at a time, as it does in the midst of a text.
constexpr std::size_t kMaxText = 32;

// The texts of `digit_count` digits with the point before digit `point`
// (kNoPoint: none) whose leading digits are `leading`, `leading_count` of them:
// a slice of the work.
struct Slice {
  int digit_count;
  int point;
  std::uint32_t leading;
  int leading_count;
};

struct Text {
  std::array<char, kMaxText> chars{};
  std::size_t length = 0;  // without the LF
};

using Tally = testing::Tally<Text>;

std::uint64_t power_of_ten(int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) {
    power *= 10;
  }
  return power;
}

// The text of the slice's first number, all its free digits zero, and where its
// digits lie.
Text first_text(const Slice& slice, std::array<std::size_t, kMaxShortDecimalDigits>& places) {
  Text text;
  text.chars.fill('7');  // digits after the LF, which a reader must not take
  std::size_t at = 0;
  for (int digit = 0; digit < slice.digit_count; ++digit) {
    if (digit == slice.point) {
      text.chars[at++] = '.';
    }
    places[static_cast<std::size_t>(digit)] = at;
    text.chars[at++] = '0';
  }
  if (slice.point == slice.digit_count) {
    text.chars[at++] = '.';
  }
  text.length = at;
  text.chars[at] = '\n';
  std::uint32_t leading = slice.leading;
  for (int digit = slice.leading_count - 1; digit >= 0; --digit) {
    text.chars[places[static_cast<std::size_t>(digit)]] = static_cast<char>('0' + leading % 10);
    leading /= 10;
  }
  return text;
}

bool same_decimal(const ShortDecimal& one, const ShortDecimal& other) {
  return one.digits == other.digits && one.fraction_digits == other.fraction_digits;
}

// Read in the midst of a text (a word at a time), at its very end with the
// LF the last character there (a character at a time), and as a request given
// alone, whose end is the number's (price_reply's), the same.
bool reads_as_fast_float(const Text& text) {
  const char* const first = text.chars.data();
  const char* const end = first + text.length;
  const ShortDecimalRead read = read_short_decimal(first, first + kMaxText);
  const ShortDecimalRead read_at_end = read_short_decimal(first, end + 1);
  const ShortDecimalRead read_as_request = read_short_decimal_alone(first, end);
  if (read.end != end || read_at_end.end != end || read_as_request.end != end ||
      !same_decimal(read.decimal, read_at_end.decimal) ||
      !same_decimal(read.decimal, read_as_request.decimal)) {
    return false;
  }
  float expected = 0.0F;
  const auto [ptr, ec] = fast_float::from_chars(first, end, expected);
  return ec == std::errc() && ptr == end &&
         testing::float_bits(short_decimal_value(read.decimal)) == testing::float_bits(expected);
}

void check_slice(const Slice& slice, Tally& tally) {
  std::array<std::size_t, kMaxShortDecimalDigits> places{};
  Text text = first_text(slice, places);
  const std::uint64_t count = power_of_ten(slice.digit_count - slice.leading_count);
  for (std::uint64_t n = 0; n < count; ++n) {
    tally.count();
    if (!reads_as_fast_float(text)) {
      tally.differ(text);
    }
    // The next number: the free digits count up like an odometer.
    for (int digit = slice.digit_count - 1; digit >= slice.leading_count; --digit) {
      char& c = text.chars[places[static_cast<std::size_t>(digit)]];
      if (c != '9') {
        ++c;
        break;
      }
      c = '0';
    }
  }
}

// Texts one digit longer are refused, with the point at each place: the hand
// reader must not take a text that no check covers. The count of them refused.
int refused_longer_texts(int& tried) {
  constexpr int kDigits = kMaxShortDecimalDigits + 1;
  int refused = 0;
  tried = 0;
  for (int point = kNoPoint; point <= kDigits; ++point) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::array<char, kMaxText> text{};
      std::size_t at = 0;
      for (int place = 0; place < kDigits; ++place) {
        if (place == point) {
          text[at++] = '.';
        }
        text[at++] = digit;
      }
      if (point == kDigits) {
        text[at++] = '.';
      }
      text[at] = '\n';
      tried += 3;
      refused += read_short_decimal(text.data(), text.data() + at + 1).end == nullptr ? 1 : 0;
      refused += read_short_decimal(text.data(), text.data() + kMaxText).end == nullptr ? 1 : 0;
      refused += read_short_decimal_alone(text.data(), text.data() + at).end == nullptr ? 1 : 0;
    }
  }
  return refused;
}

int run() {
  // Up to 3 leading digits fixed in each slice, so that the work spreads evenly.
  constexpr int kLeadingDigits = 3;
  constexpr std::size_t kMaxSlices =
      std::size_t{kMaxShortDecimalDigits} * (kMaxShortDecimalDigits + 2) * 1000;
  static std::array<Slice, kMaxSlices> slices{};  // 1.3 MB: not on the stack
  std::size_t slice_count = 0;
  std::uint64_t expected = 0;
  for (int digit_count = 1; digit_count <= kMaxShortDecimalDigits; ++digit_count) {
    const int leading_count = digit_count > kLeadingDigits ? kLeadingDigits : 0;
    for (int point = kNoPoint; point <= digit_count; ++point) {
      expected += power_of_ten(digit_count);
      for (std::uint64_t leading = 0; leading < power_of_ten(leading_count); ++leading) {
        slices[slice_count++] = {digit_count, point, static_cast<std::uint32_t>(leading),
                                 leading_count};
      }
    }
  }
  const auto proof = testing::run_proof<Tally>(
      slice_count, 1, [](std::uint64_t first, std::uint64_t end, Tally& tally) {
        for (std::uint64_t s = first; s < end; ++s) {
          check_slice(slices[s], tally);
        }
      });
  const std::uint64_t checked = proof.tally.counts[0];
  const std::uint64_t differences = proof.tally.differences;
  testing::print_summary(
      proof,
      [](const Tally& tally) {
        std::printf(
            ": %llu short decimals of up to %d digits read by hand and by fast_float, "
            "%llu differ\n",
            static_cast<unsigned long long>(tally.counts[0]), kMaxShortDecimalDigits,
            static_cast<unsigned long long>(tally.differences));
      },
      [](const Text& text) {
        std::printf("\"%.*s\": read by hand differently from fast_float\n",
                    static_cast<int>(text.length), text.chars.data());
      });
  int longer = 0;
  const int refused = refused_longer_texts(longer);
  std::printf("%d of %d texts of %d digits refused\n", refused, longer, kMaxShortDecimalDigits + 1);
  return checked == expected && differences == 0 && refused == longer ? 0 : 1;
}

}  // namespace
}  // namespace price

int main() { return price::run(); }

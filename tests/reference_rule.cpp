#include "reference_rule.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

namespace price::testing {
namespace {

// Values are ±magnitude × 2^exponent, kept as plain integers.

constexpr int kSignificandBits = 24;
constexpr int kLowestExponent = -149;  // of the smallest subnormal float

int width(std::uint64_t magnitude) { return static_cast<int>(std::bit_width(magnitude)); }

// Rounds magnitude × 2^exponent to single precision: to a multiple of the unit
// in the last place of the float range it falls in, nearest, ties to even.
void round_to_float(std::uint64_t& magnitude, int& exponent) {
  const int last_place = std::max(width(magnitude) - kSignificandBits + exponent, kLowestExponent);
  if (magnitude == 0 || last_place <= exponent) {
    return;  // exact already
  }
  const int shift = last_place - exponent;
  if (shift > 64) {
    magnitude = 0;  // below half the smallest subnormal
  } else {
    const std::uint64_t kept = shift < 64 ? magnitude >> shift : 0;
    const std::uint64_t cut =
        shift < 64 ? magnitude & ((std::uint64_t{1} << shift) - 1) : magnitude;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = cut > half || (cut == half && (kept & 1) != 0);
    magnitude = kept + (up ? 1 : 0);
  }
  exponent = last_place;
}

// The bits of ±magnitude × 2^exponent, a value that single precision holds.
std::uint32_t float_bits(bool negative, std::uint64_t magnitude, int exponent) {
  const std::uint32_t sign = negative ? 0x8000'0000U : 0;
  if (magnitude == 0) {
    return sign;
  }
  const int biased = width(magnitude) - 1 + exponent + 127;
  if (biased <= 0) {
    // A subnormal: fewer than 24 bits, the last at 2^-149 or above.
    assert(exponent >= kLowestExponent && exponent - kLowestExponent < kSignificandBits);
    return sign | static_cast<std::uint32_t>(magnitude << (exponent - kLowestExponent));
  }
  const int excess = width(magnitude) - kSignificandBits;
  const std::uint64_t significand = excess > 0 ? magnitude >> excess : magnitude << -excess;
  return sign | static_cast<std::uint32_t>(biased) << 23 |
         static_cast<std::uint32_t>(significand & 0x7F'FFFF);
}

// The integer part of magnitude × 2^exponent, a value below 2^40.
std::uint64_t whole_part(std::uint64_t magnitude, int exponent) {
  if (exponent >= 0) {
    return magnitude << exponent;
  }
  return exponent <= -64 ? 0 : magnitude >> -exponent;
}

bool has_fraction(std::uint64_t magnitude, int exponent) {
  if (exponent >= 0) {
    return false;
  }
  return exponent <= -64 ? magnitude != 0
                         : (magnitude & ((std::uint64_t{1} << -exponent) - 1)) != 0;
}

std::int64_t with_sign(bool negative, std::uint64_t magnitude) {
  return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

std::uint64_t magnitude_of(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

std::optional<std::int64_t> reference_units(std::uint32_t quantity_bits) {
  const bool negative = (quantity_bits >> 31) != 0;
  const auto biased = static_cast<int>((quantity_bits >> 23) & 0xFF);
  if (biased == 0xFF) {
    return std::nullopt;  // infinite or not a number
  }
  const std::uint64_t fraction = quantity_bits & 0x7F'FFFF;
  const std::uint64_t magnitude = biased == 0 ? fraction : fraction | 0x80'0000;
  const int exponent = biased == 0 ? kLowestExponent : biased - 150;

  // Far out of range (2^25 × 100 > 2^32), or so small that the product stays
  // below 1/2, and so rounds below 1: no need to round anything.
  if (magnitude != 0 && width(magnitude) + exponent > 25) {
    return std::nullopt;
  }
  if (width(magnitude * 100) + exponent < 0) {
    return 0;
  }

  // The product, rounded; it fits 32 bits when -2^31 <= product < 2^31.
  std::uint64_t product = magnitude * 100;
  int product_exponent = exponent;
  round_to_float(product, product_exponent);
  if (product != 0 && width(product) + product_exponent > 32) {
    return std::nullopt;  // 2^32 or more in magnitude
  }
  constexpr std::uint64_t k2To31 = std::uint64_t{1} << 31;
  const std::uint64_t hundredfold = whole_part(product, product_exponent);
  const bool fits = negative ? hundredfold < k2To31 || (hundredfold == k2To31 &&
                                                        !has_fraction(product, product_exponent))
                             : hundredfold < k2To31;
  if (!fits) {
    return std::nullopt;
  }

  if (hundredfold % 100 == 0) {
    return with_sign(negative, whole_part(magnitude, exponent));
  }
  // The quantity + 1, rounded; the quantity is below 2^25 in magnitude here.
  std::int64_t sum = 1;
  int sum_exponent = 0;
  if (exponent >= 0) {
    sum = with_sign(negative, magnitude << exponent) + 1;
  } else if (exponent >= -62) {
    sum = with_sign(negative, magnitude) + (std::int64_t{1} << -exponent);
    sum_exponent = exponent;
  }  // else |quantity| < 2^-38, far below half a unit in the last place of 1: the sum is 1.
  std::uint64_t charged = magnitude_of(sum);
  round_to_float(charged, sum_exponent);
  return with_sign(sum < 0, whole_part(charged, sum_exponent));
}

std::uint32_t reference_tariff_bits(int area_code, std::int64_t units) {
  const std::int64_t further_units = units - 1;
  // Area 3 works in halves: 15 + 6.5 n = (30 + 13 n) / 2.
  std::int64_t amount = 0;
  int exponent = 0;
  switch (area_code) {
    case 0:
      amount = further_units * 3 + 10;
      break;
    case 1:
      amount = further_units * 4 + 10;
      break;
    case 2:
      amount = further_units * 5 + 15;
      break;
    case 3:
      amount = further_units * 13 + 30;
      exponent = -1;
      break;
    default:
      amount = further_units * 10 + 15;
      break;
  }
  std::uint64_t price = magnitude_of(amount);
  round_to_float(price, exponent);
  return float_bits(amount < 0, price, exponent);
}

std::optional<std::uint32_t> reference_price_bits(int area_code, std::uint32_t quantity_bits) {
  const std::optional<std::int64_t> units = reference_units(quantity_bits);
  if (!units) {
    return std::nullopt;
  }
  return reference_tariff_bits(area_code, *units);
}

}  // namespace price::testing

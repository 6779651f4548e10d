// Turns a quantity into the whole units that are charged for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace price {

// Whether quantity × 100, multiplied in single precision, is finite and fits a
// 32-bit signed integer once truncated toward zero. The product grows with the
// quantity, so this holds between two quantities, the last that fit: it is
// told from the quantity's bits, with no floating-point operation, which for a
// large quantity or NaN would raise an overflow or invalid exception (a trap
// in a program that enables them, a flag left set in any other).
inline bool has_hundredfold_quantity(float quantity) {
  // The largest magnitudes whose hundredfold product still fits: 21474834
  // (0x4BA3D709), whose product is the float below 2^31, and -21474836
  // (magnitude 0x4BA3D70A), whose product is -2^31 itself. Infinities and NaN
  // have larger magnitudes than either.
  constexpr std::int32_t kHighestPositive = 0x4BA3'D709;
  constexpr std::int32_t kHighestNegative = 0x4BA3'D70A;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &quantity, sizeof bits);
  const auto magnitude = static_cast<std::int32_t>(bits & 0x7FFF'FFFFU);
  // Compared as signed integers, with no branch, as a vectorised loop compares.
  return magnitude <= ((bits >> 31U) != 0 ? kHighestNegative : kHighestPositive);
}

// Quantity × 100, multiplied in single precision and truncated toward zero; none
// when the product is not finite or does not fit a 32-bit signed integer.
[[nodiscard]] inline std::optional<std::int32_t> hundredfold_quantity(float quantity) {
  if (!has_hundredfold_quantity(quantity)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(quantity * 100.0F);
}

inline constexpr std::int32_t kMaxChargeableUnits = 21'474'840;

// Whether a quantity whose hundredfold quantity is `hundredfold` is charged
// a unit beyond its whole part: the hundredths are not all 0.
inline bool starts_a_unit(std::int32_t hundredfold) { return hundredfold % 100 != 0; }

// chargeable_units(quantity) of a quantity whose hundredfold quantity has a
// value.
inline std::int32_t units_of_fitting_quantity(float quantity) {
  const auto hundredfold = static_cast<std::int32_t>(quantity * 100.0F);
  // An addition either way, chosen from a table rather than by a branch, as
  // whether a quantity is rounded up follows no pattern from one request to
  // the next. Adding zero changes no quantity but -0, whose units are 0 all
  // the same.
  static constexpr std::array<float, 2> kRoundUp = {0.0F, 1.0F};
  const float charged = quantity + kRoundUp[std::size_t{starts_a_unit(hundredfold)}];
  // |charged| <= 2^31 / 100 + 1, well inside the 32-bit range.
  return static_cast<std::int32_t>(charged);
}

// starts_a_unit by the divisibility test a compiler makes of it: times the
// inverse of 25 modulo 2^32, moved into the range of the multiples of 100,
// turned right by 2 for the factor 4, and compared with the count of those
// multiples. (True of every 32-bit hundredfold, as a run over all of them
// showed.) A vectorised loop makes it with multiplications and shifts, where
// the remainder needs a signed high multiplication that SSE2 lacks.
inline bool starts_a_unit_in_lanes(std::int32_t hundredfold) {
  const std::uint32_t turned =
      static_cast<std::uint32_t>(hundredfold) * 0xC28F'5C29U + 0x051E'B850U;
  return ((turned >> 2U) | (turned << 30U)) > 0x028F'5C28U;
}

// units_of_fitting_quantity for each of many quantities in a loop, which a
// table would keep from being vectorised: the addition chosen by a select.
inline std::int32_t units_of_fitting_quantity_in_lanes(float quantity) {
  const auto hundredfold = static_cast<std::int32_t>(quantity * 100.0F);
  return static_cast<std::int32_t>(quantity + (starts_a_unit_in_lanes(hundredfold) ? 1.0F : 0.0F));
}

// The units charged for a quantity: a fraction of one hundredth or more, as the
// single-precision hundredfold quantity sees it, starts a new unit; a smaller one
// is dropped. None when the hundredfold quantity has no value (see above).
// Every result lies within ±kMaxChargeableUnits. Inline, as every caller's
// cost is mostly this: built apart, its optional is stored and then loaded
// back at once.
[[nodiscard]] inline std::optional<std::int32_t> chargeable_units(float quantity) {
  if (!has_hundredfold_quantity(quantity)) {
    return std::nullopt;
  }
  return units_of_fitting_quantity(quantity);
}

}  // namespace price

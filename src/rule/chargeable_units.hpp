// Turns a quantity into the whole units that are charged for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace price {

// Quantity × 100, multiplied in single precision and truncated toward zero; none
// when the product is not finite or does not fit a 32-bit signed integer.
[[nodiscard]] std::optional<std::int32_t> hundredfold_quantity(float quantity);

// The units charged for a quantity: a fraction of one hundredth or more, as the
// single-precision hundredfold quantity sees it, starts a new unit; a smaller one
// is dropped. None when the hundredfold quantity has no value (see above).
// Every result lies within ±kMaxChargeableUnits.
[[nodiscard]] std::optional<std::int32_t> chargeable_units(float quantity);

inline constexpr std::int32_t kMaxChargeableUnits = 21'474'840;

// chargeable_units(quantity) of a quantity whose hundredfold quantity has a
// value.
inline std::int32_t units_of_fitting_quantity(float quantity) {
  const auto hundredfold = static_cast<std::int32_t>(quantity * 100.0F);
  // An addition either way, chosen from a table rather than by a branch, as
  // whether a quantity is rounded up follows no pattern from one request to
  // the next. Adding zero changes no quantity but -0, whose units are 0 all
  // the same.
  constexpr std::array<float, 2> kRoundUp = {0.0F, 1.0F};
  const float charged = quantity + kRoundUp[std::size_t{hundredfold % 100 != 0}];
  // |charged| <= 2^31 / 100 + 1, well inside the 32-bit range.
  return static_cast<std::int32_t>(charged);
}

}  // namespace price

// Turns a quantity into the whole units that are charged for it.
#pragma once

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

}  // namespace price

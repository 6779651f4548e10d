#include "chargeable_units.hpp"

namespace price {

std::optional<std::int32_t> hundredfold_quantity(float quantity) {
  const float product = quantity * 100.0F;
  // -2^31 itself fits; the next float above 2^31 - 1 is 2^31, which does not.
  // Both bounds are exact floats, and NaN fails both tests.
  constexpr float kLowest = -2147483648.0F;
  constexpr float kBeyondHighest = 2147483648.0F;
  if (!(product >= kLowest && product < kBeyondHighest)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(product);
}

std::optional<std::int32_t> chargeable_units(float quantity) {
  const std::optional<std::int32_t> hundredfold = hundredfold_quantity(quantity);
  if (!hundredfold) {
    return std::nullopt;
  }
  return units_of_fitting_quantity(quantity);
}

}  // namespace price

#include "tariff.hpp"

#include <cassert>

#include "chargeable_units.hpp"

namespace price {

float tariff_price(std::int32_t area_code, std::int32_t chargeable_units) {
  assert(is_tariff_area(area_code));
  assert(chargeable_units >= -kMaxChargeableUnits && chargeable_units <= kMaxChargeableUnits);
  // The base charge covers the first unit.
  const std::int32_t further_units = chargeable_units - 1;
  switch (area_code) {
    case 0:
      return static_cast<float>(further_units * 3 + 10);
    case 1:
      return static_cast<float>(further_units * 4 + 10);
    case 2:
      return static_cast<float>(further_units * 5 + 15);
    case 3:
      // Priced in halves, in double precision.
      return static_cast<float>(static_cast<double>(further_units) * 6.5 + 15.0);
    case 4:
    default:
      return static_cast<float>(further_units * 10 + 15);
  }
}

}  // namespace price

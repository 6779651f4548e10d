// The tariff: a base charge for the first unit and a unit rate for each further
// unit, in each of the five areas.
#pragma once

#include <cstdint>

namespace price {

constexpr bool is_tariff_area(std::int32_t area_code) { return area_code >= 0 && area_code <= 4; }

// The price of the chargeable units in the area. Requires is_tariff_area(area_code)
// and |chargeable_units| <= kMaxChargeableUnits, which keeps the integer
// arithmetic of every area inside 32 bits.
[[nodiscard]] float tariff_price(std::int32_t area_code, std::int32_t chargeable_units);

}  // namespace price

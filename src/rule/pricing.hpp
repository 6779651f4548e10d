// The pricing rule: from an area code and a quantity to its price, or why there
// is none.
#pragma once

#include <cstdint>
#include <cstring>

#include "chargeable_units.hpp"
#include "price_result.hpp"
#include "tariff.hpp"

namespace price {

// The price of a quantity in an area, or why there is none: an area code outside
// the tariff, or a quantity whose hundredfold value does not fit 32 bits (which
// includes infinities and NaN). Defined for every area code and every float.
// Inline, so that the callers that price values already read (the library's
// price_of above all) cost no calls.
[[nodiscard]] inline PriceResult price_request(std::int32_t area_code, float quantity) {
  if (!is_tariff_area(area_code)) {
    return {PriceStatus::area_error, 0.0F};
  }
  if (!has_hundredfold_quantity(quantity)) {
    return {PriceStatus::quantity_error, 0.0F};
  }
  return {PriceStatus::priced, tariff_price(area_code, units_of_fitting_quantity(quantity))};
}

// price_request for each of many requests in a loop, which it leaves free to
// be vectorised: no branch, no table, every step taken for every request with
// the values that have no price put to 0 first.
[[nodiscard]] inline PriceResult price_request_in_lanes(std::int32_t area_code, float quantity) {
  const bool in_tariff = is_tariff_area(area_code);
  const bool fits = has_hundredfold_quantity(quantity);
  const std::int32_t area = area_code & -static_cast<std::int32_t>(in_tariff);
  // The quantity, or 0 where it has no price, chosen on its bits: a select of
  // floats may be made after the steps below, on a quantity that overflows
  // them or is NaN (an exception in a lane whose result is dropped).
  std::uint32_t bits = 0;
  std::memcpy(&bits, &quantity, sizeof bits);
  bits &= -static_cast<std::uint32_t>(fits);
  float charged = 0.0F;
  std::memcpy(&charged, &bits, sizeof charged);
  const bool priced = in_tariff & fits;
  const float price =
      tariff_price(area_halves_in_lanes(area), units_of_fitting_quantity_in_lanes(charged));
  const PriceStatus status = priced      ? PriceStatus::priced
                             : in_tariff ? PriceStatus::quantity_error
                                         : PriceStatus::area_error;
  return {status, priced ? price : 0.0F};
}

}  // namespace price

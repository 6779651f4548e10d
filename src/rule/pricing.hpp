// The pricing rule: from an area code and a quantity to the reply.
#pragma once

#include <cstdint>

#include "outcome.hpp"

namespace price {

// The price of a quantity in an area, or why there is none: an area code outside
// the tariff, or a quantity whose hundredfold value does not fit 32 bits (which
// includes infinities and NaN). Defined for every area code and every float.
[[nodiscard]] Reply price_request(std::int32_t area_code, float quantity);

}  // namespace price

// What the rule makes of an area code and a quantity: the price, or why there
// is none.
#pragma once

namespace price {

enum class PriceStatus {
  priced,          // the price is set
  area_error,      // the area code is not in the tariff
  quantity_error,  // the quantity is too large to be priced, infinite or NaN
};

struct PriceResult {
  PriceStatus status;
  float price;  // meaningful when status is priced
};

}  // namespace price

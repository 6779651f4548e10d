// price_of_each's loop, written so that the compiler vectorises it, and the C
// status of the rule's result, which price_of gives too.
#pragma once

#include <price/price.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "pricing.hpp"

namespace price {

// The C status of the rule's result; without a branch, as price_each takes it.
constexpr price_status status_of(PriceStatus status) {
  return status == PriceStatus::priced       ? PRICE_OK
         : status == PriceStatus::area_error ? PRICE_AREA_ERROR
                                             : PRICE_QUANTITY_ERROR;
}

// price_of_each, the statuses kept or not. The count of prices is kept in 32
// bits, a block at a time, as a count as wide as size_t would keep the loop
// from being vectorised.
template <bool keep_statuses>
std::size_t price_each(const std::int32_t* areas, const float* quantities, std::size_t count,
                       float* prices, std::uint8_t* statuses) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::size_t priced = 0;
  for (std::size_t start = 0; start < count; start += kBlock) {
    const std::size_t end = count - start < kBlock ? count : start + kBlock;
    std::uint32_t block_priced = 0;
    for (std::size_t i = start; i < end; ++i) {
      const PriceResult result = price_request_in_lanes(areas[i], quantities[i]);
      const bool is_price = result.status == PriceStatus::priced;
      prices[i] = is_price ? result.price : std::numeric_limits<float>::quiet_NaN();
      if constexpr (keep_statuses) {
        statuses[i] = static_cast<std::uint8_t>(status_of(result.status));
      }
      block_priced += static_cast<std::uint32_t>(is_price);
    }
    priced += block_priced;
  }
  return priced;
}

// price_each in the widest form that this processor runs; statuses may be
// null. Defined once for each kind of processor (price_each_*.cpp).
std::size_t price_each_on_this_processor(const std::int32_t* areas, const float* quantities,
                                         std::size_t count, float* prices, std::uint8_t* statuses);

// price_each in the form built for every processor of its kind (SSE2 on
// x86-64), whichever this one is: the tests run it beside the form chosen
// here, so that both loops are run on a processor that would choose the wider.
std::size_t price_each_baseline(const std::int32_t* areas, const float* quantities,
                                std::size_t count, float* prices, std::uint8_t* statuses);

}  // namespace price

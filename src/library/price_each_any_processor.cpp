// price_of_each's loop on a processor of any other kind: as the compiler
// builds it for the target's baseline.
#include "price_each.hpp"

namespace price {

std::size_t price_each_on_this_processor(const std::int32_t* areas, const float* quantities,
                                         std::size_t count, float* prices, std::uint8_t* statuses) {
  return price_each_baseline(areas, quantities, count, prices, statuses);
}

std::size_t price_each_baseline(const std::int32_t* areas, const float* quantities,
                                std::size_t count, float* prices, std::uint8_t* statuses) {
  return statuses == nullptr ? price_each<false>(areas, quantities, count, prices, statuses)
                             : price_each<true>(areas, quantities, count, prices, statuses);
}

}  // namespace price

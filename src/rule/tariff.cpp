#include "tariff.hpp"

#include <array>
#include <cassert>
#include <cstddef>

#include "chargeable_units.hpp"

namespace price {
namespace {

// This file's own copy of the tariff, made at compile time: MinGW's linker
// cannot follow a reference from here to the header's inline table under
// link-time optimisation.
constexpr std::array<detail::AreaCharges, 5> kCharges = detail::kTariff;

}  // namespace

float tariff_price(std::int32_t area_code, std::int32_t chargeable_units) {
  assert(is_tariff_area(area_code));
  assert(chargeable_units >= -kMaxChargeableUnits && chargeable_units <= kMaxChargeableUnits);
  // The base charge covers the first unit. Every area's price is reckoned in
  // double precision, where each is exact (whole numbers and halves far below
  // 2^53), and then rounded once to float: the same price as whole-number
  // arithmetic would give for the areas with whole rates. A table, not a branch
  // per area, as the areas of successive requests follow no pattern.
  const detail::AreaCharges& charges = kCharges[static_cast<std::size_t>(area_code)];
  const std::int32_t further_units = chargeable_units - 1;
  return static_cast<float>(static_cast<double>(further_units) * charges.unit_rate +
                            charges.base_charge);
}

}  // namespace price

#include "tariff.hpp"

#include <array>
#include <cassert>
#include <cstddef>

#include "chargeable_units.hpp"

namespace price {
namespace {

struct AreaCharges {
  double base_charge;  // for the first unit
  double unit_rate;    // for each further unit
};

constexpr std::array<AreaCharges, 5> kTariff = {{
    {10.0, 3.0},
    {10.0, 4.0},
    {15.0, 5.0},
    {15.0, 6.5},
    {15.0, 10.0},
}};

// The same tariff in half units.
constexpr bool tariff_halves_agree() {
  for (std::size_t area = 0; area < kTariff.size(); ++area) {
    if (kTariff[area].base_charge * 2 != detail::kTariffHalves[area].base_charge ||
        kTariff[area].unit_rate * 2 != detail::kTariffHalves[area].unit_rate) {
      return false;
    }
  }
  return true;
}
static_assert(tariff_halves_agree(), "the tariff in half units is twice the tariff");

}  // namespace

float tariff_price(std::int32_t area_code, std::int32_t chargeable_units) {
  assert(is_tariff_area(area_code));
  assert(chargeable_units >= -kMaxChargeableUnits && chargeable_units <= kMaxChargeableUnits);
  // The base charge covers the first unit. Every area's price is reckoned in
  // double precision, where each is exact (whole numbers and halves far below
  // 2^53), and then rounded once to float: the same price as whole-number
  // arithmetic would give for the areas with whole rates. A table, not a branch
  // per area, as the areas of successive requests follow no pattern.
  const AreaCharges& charges = kTariff[static_cast<std::size_t>(area_code)];
  const std::int32_t further_units = chargeable_units - 1;
  return static_cast<float>(static_cast<double>(further_units) * charges.unit_rate +
                            charges.base_charge);
}

}  // namespace price

// The tariff: a base charge for the first unit and a unit rate for each further
// unit, in each of the five areas.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "chargeable_units.hpp"

namespace price {

constexpr bool is_tariff_area(std::int32_t area_code) { return area_code >= 0 && area_code <= 4; }

// Up to this many units, every area's price is below 2^23, where a float holds
// each whole number and half exactly: twice the price is then an integer
// reckoned exactly in 32 bits.
inline constexpr std::int32_t kMaxHalvedUnits = std::int32_t{1} << 20;

namespace detail {

struct AreaCharges {
  double base_charge;  // for the first unit
  double unit_rate;    // for each further unit
};

// The tariff, the one table of it: every other form is made from this one.
inline constexpr std::array<AreaCharges, 5> kTariff = {{
    {10.0, 3.0},
    {10.0, 4.0},
    {15.0, 5.0},
    {15.0, 6.5},
    {15.0, 10.0},
}};

struct AreaHalves {
  std::uint32_t base_charge;  // twice the base charge
  std::uint32_t unit_rate;    // twice the unit rate
};

// The tariff in half units, where every charge is a whole number.
constexpr std::array<AreaHalves, 5> in_halves(const std::array<AreaCharges, 5>& tariff) {
  std::array<AreaHalves, 5> halves{};
  for (std::size_t area = 0; area < tariff.size(); ++area) {
    halves[area] = {static_cast<std::uint32_t>(tariff[area].base_charge * 2),
                    static_cast<std::uint32_t>(tariff[area].unit_rate * 2)};
  }
  return halves;
}

inline constexpr std::array<AreaHalves, 5> kTariffHalves = in_halves(kTariff);

// Every charge is a whole number of half units, so nothing was dropped.
constexpr bool is_in_whole_halves(const std::array<AreaCharges, 5>& tariff) {
  for (const AreaCharges& charges : tariff) {
    if (charges.base_charge * 2 !=
            static_cast<double>(static_cast<std::uint32_t>(charges.base_charge * 2)) ||
        charges.unit_rate * 2 !=
            static_cast<double>(static_cast<std::uint32_t>(charges.unit_rate * 2))) {
      return false;
    }
  }
  return true;
}
static_assert(is_in_whole_halves(kTariff), "every charge is a whole number of half units");

}  // namespace detail

// Twice tariff_price(area_code, chargeable_units), exactly, for 0 <=
// chargeable_units <= kMaxHalvedUnits: the price in half units, by integer
// arithmetic alone.
inline std::uint32_t tariff_halves(std::int32_t area_code, std::int32_t chargeable_units) {
  assert(is_tariff_area(area_code));
  assert(chargeable_units >= 0 && chargeable_units <= kMaxHalvedUnits);
  const detail::AreaHalves& charges = detail::kTariffHalves[static_cast<std::size_t>(area_code)];
  // For no units, the base charge less one unit rate, still positive.
  return charges.base_charge +
         (static_cast<std::uint32_t>(chargeable_units) - 1) * charges.unit_rate;
}

// Twice the base charge and twice the unit rate of an area in the tariff, by
// arithmetic rather than from kTariffHalves (which tariff.cpp checks it
// against), for a loop over the requests of many areas, which a table would
// keep from being vectorised (it needs a gather): the rates 6, 8, 10, 13 and
// 20 are 6 + 2a but in areas 3 and 4, the base charges 20 for areas 0 and 1,
// 30 from 2 on.
constexpr detail::AreaHalves area_halves_in_lanes(std::int32_t area_code) {
  // Comparisons, which a vectorised loop makes in every lane at once.
  const auto higher_base = static_cast<std::uint32_t>(area_code >= 2);
  const auto area = static_cast<std::uint32_t>(area_code);
  return {20U + 10U * higher_base, 6U + 2U * area + static_cast<std::uint32_t>(area_code == 3) +
                                       6U * static_cast<std::uint32_t>(area_code == 4)};
}

// The price of the chargeable units in an area whose charges are `charges`,
// from kTariffHalves or area_halves_in_lanes. Requires |chargeable_units| <=
// kMaxChargeableUnits, which keeps twice the price inside 32 bits.
[[nodiscard]] inline float tariff_price(const detail::AreaHalves& charges,
                                        std::int32_t chargeable_units) {
  assert(chargeable_units >= -kMaxChargeableUnits && chargeable_units <= kMaxChargeableUnits);
  // The base charge covers the first unit. Twice the price is an integer,
  // exact in 32 bits; rounded once to float and halved, which is exact and
  // commutes with the rounding, it is the price rounded once to float.
  const std::int32_t halves = static_cast<std::int32_t>(charges.base_charge) +
                              (chargeable_units - 1) * static_cast<std::int32_t>(charges.unit_rate);
  return static_cast<float>(halves) * 0.5F;
}

// The price of the chargeable units in the area. Requires is_tariff_area(area_code)
// and |chargeable_units| <= kMaxChargeableUnits.
[[nodiscard]] inline float tariff_price(std::int32_t area_code, std::int32_t chargeable_units) {
  assert(is_tariff_area(area_code));
  return tariff_price(detail::kTariffHalves[static_cast<std::size_t>(area_code)], chargeable_units);
}

}  // namespace price

// The tariff's checks, made once at compile time: the charges that a loop
// over many areas reckons are the table's.
#include "tariff.hpp"

#include <array>
#include <cstddef>

namespace price {
namespace {

constexpr bool area_halves_agree() {
  for (std::size_t area = 0; area < detail::kTariffHalves.size(); ++area) {
    const detail::AreaHalves reckoned = area_halves_in_lanes(static_cast<std::int32_t>(area));
    if (reckoned.base_charge != detail::kTariffHalves[area].base_charge ||
        reckoned.unit_rate != detail::kTariffHalves[area].unit_rate) {
      return false;
    }
  }
  return true;
}
static_assert(area_halves_agree(), "area_halves_in_lanes reckons the tariff in half units");

}  // namespace
}  // namespace price

// The pricing rule derived again without floating-point arithmetic: every
// single-precision step is an exact integer computation followed by rounding to
// 24 significant bits, nearest with ties to even, done on integers.
#pragma once

#include <cstdint>
#include <optional>

namespace price::testing {

// The bits of the price of the quantity with the given bits in a tariff area
// (0 to 4); none when the quantity cannot be priced: it is not finite, or its
// hundredfold product leaves the 32-bit signed range.
[[nodiscard]] std::optional<std::uint32_t> reference_price_bits(int area_code,
                                                                std::uint32_t quantity_bits);

// The chargeable units of the quantity with the given bits, on the same terms.
[[nodiscard]] std::optional<std::int64_t> reference_units(std::uint32_t quantity_bits);

// The bits of the price of a number of chargeable units in a tariff area.
[[nodiscard]] std::uint32_t reference_tariff_bits(int area_code, std::int64_t units);

}  // namespace price::testing

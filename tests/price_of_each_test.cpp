// price_of_each, the call for arrays, against price_of element by element:
// the same status and price bits, a quiet NaN for each price there is none
// of, whatever the count (vector widths are no concern of the caller's).
#include <price/price.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "float_bits.hpp"

namespace price {
namespace {

struct Arrays {
  std::vector<std::int32_t> areas;
  std::vector<float> quantities;
};

// Every element's price and status as price_of gives them.
void expect_as_price_of(const Arrays& given, bool with_statuses) {
  const std::size_t count = given.areas.size();
  std::vector<float> prices(count + 1, -1.0F);
  std::vector<std::uint8_t> statuses(count + 1, 0xEE);
  const std::size_t priced =
      price_of_each(given.areas.data(), given.quantities.data(), count, prices.data(),
                    with_statuses ? statuses.data() : nullptr);
  std::size_t expected_priced = 0;
  for (std::size_t i = 0; i < count; ++i) {
    float price = 0.0F;
    const price_status status = price_of(given.areas[i], given.quantities[i], &price);
    const std::uint32_t bits = testing::float_bits(given.quantities[i]);
    if (with_statuses) {
      ASSERT_EQ(statuses[i], status) << "area " << given.areas[i] << ", bits " << bits;
    }
    if (status == PRICE_OK) {
      ++expected_priced;
      ASSERT_EQ(testing::float_bits(prices[i]), testing::float_bits(price))
          << "area " << given.areas[i] << ", bits " << bits;
    } else {
      ASSERT_TRUE(std::isnan(prices[i])) << "area " << given.areas[i] << ", bits " << bits;
      // Quiet: the top bit of the fraction is set.
      ASSERT_NE(testing::float_bits(prices[i]) & 0x0040'0000U, 0U);
    }
  }
  EXPECT_EQ(priced, expected_priced);
  // Nothing written past the count.
  EXPECT_EQ(prices[count], -1.0F);
  EXPECT_EQ(statuses[count], 0xEE);
}

// The float edges: zeros, denormals, the largest exact halves, the bounds
// where a hundredfold quantity stops fitting, infinities and NaN, each with
// its neighbours.
std::vector<float> edge_quantities() {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const float edges[] = {0.0F,
                         -0.0F,
                         std::numeric_limits<float>::denorm_min(),
                         1e-40F,
                         -1e-40F,
                         std::numeric_limits<float>::min(),
                         0.01F,
                         0.005F,
                         0.99F,
                         1.0F,
                         1.01F,
                         3.4F,
                         8388607.5F,
                         8388608.0F,
                         -8388607.5F,
                         16777216.0F,
                         21474836.0F,
                         21474836.47F,
                         21474838.0F,
                         -21474836.0F,
                         -21474836.48F,
                         -21474838.0F,
                         1e30F,
                         -1e30F,
                         kInfinity,
                         -kInfinity,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max()};
  std::vector<float> quantities;
  for (const float edge : edges) {
    quantities.push_back(edge);
    quantities.push_back(std::nextafter(edge, kInfinity));
    quantities.push_back(std::nextafter(edge, -kInfinity));
  }
  quantities.push_back(
      testing::float_from_bits(0xFFC0'0001U));  // a NaN of another sign and payload
  return quantities;
}

// Every area from -2 to 6 crossed with the edges, the arrays cut at every
// count up to their whole length, so that no count is a multiple of every
// vector width; with the statuses and without.
TEST(PriceOfEachTest, PricesEveryAreaAndEdgeAsPriceOf) {
  Arrays all;
  for (const float quantity : edge_quantities()) {
    for (std::int32_t area = -2; area <= 6; ++area) {
      all.areas.push_back(area);
      all.quantities.push_back(quantity);
    }
  }
  for (std::size_t count = 0; count <= all.areas.size(); ++count) {
    SCOPED_TRACE("count " + std::to_string(count));
    const auto end = static_cast<std::ptrdiff_t>(count);
    const Arrays cut = {std::vector<std::int32_t>(all.areas.begin(), all.areas.begin() + end),
                        std::vector<float>(all.quantities.begin(), all.quantities.begin() + end)};
    expect_as_price_of(cut, true);
    expect_as_price_of(cut, false);
  }
}

// Quantities spread over every float, in every area and around the tariff.
TEST(PriceOfEachTest, PricesQuantitiesOverEveryFloatAsPriceOf) {
  Arrays spread;
  const std::int32_t areas[] = {INT32_MIN, -1, 0, 1, 2, 3, 4, 5, INT32_MAX};
  std::size_t next_area = 0;
  for (std::uint64_t bits = 0; bits <= 0xFFFF'FFFF; bits += 4'099) {
    spread.areas.push_back(areas[next_area]);
    next_area = (next_area + 1) % std::size(areas);
    spread.quantities.push_back(testing::float_from_bits(static_cast<std::uint32_t>(bits)));
  }
  expect_as_price_of(spread, true);
}

TEST(PriceOfEachTest, TakesNoArraysForNoElements) {
  EXPECT_EQ(price_of_each(nullptr, nullptr, 0, nullptr, nullptr), 0U);
}

}  // namespace
}  // namespace price

// Both of price_of_each's loops run on this processor, whichever it would
// choose: the baseline one (SSE2 on x86-64) and the chosen one (AVX2 where
// the processor has it) give price_of's status and price bits for every
// element, special values and every lane of a remainder included. Through the
// static library, which holds both.
#include <price/price.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "price_each.hpp"

namespace price {
namespace {

using Loop = std::size_t (*)(const std::int32_t*, const float*, std::size_t, float*, std::uint8_t*);

struct Form {
  const char* name;
  Loop loop;
};

const Form kForms[] = {{"baseline", price_each_baseline},
                       {"chosen here", price_each_on_this_processor}};

std::uint32_t bits_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(PriceEachForms, BothLoopsGivePriceOfForEveryElement) {
  std::mt19937 random(34);
  std::vector<std::int32_t> areas;
  std::vector<float> quantities;
  const float specials[] = {0.0F,
                            -0.0F,
                            0.01F,
                            0.015F,
                            3.4F,
                            2.3F,
                            21474834.0F,
                            21474836.0F,
                            -21474836.0F,
                            -21474838.0F,
                            3e38F,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
  for (std::size_t i = 0; i < 100'003; ++i) {  // a remainder after every width of lanes
    areas.push_back(static_cast<std::int32_t>(random() % 8) - 1);
    if (i % 7 == 0) {
      areas.back() = static_cast<std::int32_t>(random());
    }
    float quantity = 0.0F;
    switch (i % 4) {
      case 0:
        quantity = specials[random() % std::size(specials)];
        break;
      case 1:
        quantity = static_cast<float>(random() % 100'000) / 100.0F;
        break;
      default: {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        std::memcpy(&quantity, &bits, sizeof quantity);
      }
    }
    quantities.push_back(quantity);
  }
  const std::size_t count = areas.size();
  for (const Form& form : kForms) {
    for (const bool with_statuses : {true, false}) {
      std::vector<float> prices(count, -1.0F);
      std::vector<std::uint8_t> statuses(count, 0xEE);
      const std::size_t priced = form.loop(areas.data(), quantities.data(), count, prices.data(),
                                           with_statuses ? statuses.data() : nullptr);
      std::size_t expected_priced = 0;
      for (std::size_t i = 0; i < count; ++i) {
        float price = -1.0F;
        const price_status status = price_of(areas[i], quantities[i], &price);
        expected_priced += status == PRICE_OK ? 1 : 0;
        if (with_statuses) {
          ASSERT_EQ(statuses[i], status) << form.name << " at " << i;
        }
        if (status == PRICE_OK) {
          ASSERT_EQ(bits_of(prices[i]), bits_of(price)) << form.name << " at " << i;
        } else {
          ASSERT_TRUE(std::isnan(prices[i])) << form.name << " at " << i;
        }
      }
      EXPECT_EQ(priced, expected_priced) << form.name;
    }
  }
}

}  // namespace
}  // namespace price

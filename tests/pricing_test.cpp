#include "pricing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "case_names.hpp"

#include "reply.hpp"

namespace price {
namespace {

struct PricingCase {
  std::int32_t area_code;
  float quantity;
  PriceStatus status;
  float price;
};

void PrintTo(const PricingCase& c, std::ostream* out) {
  *out << "area " << c.area_code << ", quantity " << testing::float_text(c.quantity) << " -> "
       << testing::reply_kind_name(reply_of({c.status, c.price}).kind);
  if (c.status == PriceStatus::priced) {
    *out << " " << testing::float_text(c.price);
  }
}

// The request the case prices, "2,2.3", spelled out.
std::string pricing_case_name(const ::testing::TestParamInfo<PricingCase>& info) {
  return testing::case_name(info.index, std::to_string(info.param.area_code) + "," +
                                            testing::float_text(info.param.quantity));
}

class PricingTest : public ::testing::TestWithParam<PricingCase> {};

TEST_P(PricingTest, PricesFromTheTariff) {
  const PricingCase& c = GetParam();
  const PriceResult result = price_request(c.area_code, c.quantity);
  EXPECT_EQ(result.status, c.status);
  if (c.status == PriceStatus::priced) {
    EXPECT_EQ(result.price, c.price);
  }
}

constexpr PriceStatus kPrice = PriceStatus::priced;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, PricingTest,
    ::testing::Values(
        // One unit costs the base charge; each further unit the area's rate.
        PricingCase{0, 1.0F, kPrice, 10.0F}, PricingCase{0, 2.3F, kPrice, 16.0F},
        PricingCase{1, 2.3F, kPrice, 18.0F}, PricingCase{2, 2.3F, kPrice, 25.0F},
        PricingCase{3, 2.3F, kPrice, 28.0F}, PricingCase{4, 2.3F, kPrice, 35.0F},
        PricingCase{3, 2.0F, kPrice, 21.5F}, PricingCase{0, 0.5F, kPrice, 10.0F},
        PricingCase{2, 1.01F, kPrice, 20.0F}, PricingCase{2, 1.001F, kPrice, 15.0F},
        PricingCase{0, 32.01F, kPrice, 103.0F}, PricingCase{2, 3.4F, kPrice, 30.0F},
        // Zero units cost the base charge less one rate; negative units go on down.
        PricingCase{4, 0.0F, kPrice, 5.0F}, PricingCase{3, 0.0F, kPrice, 8.5F},
        PricingCase{0, -2.0F, kPrice, 1.0F}, PricingCase{3, -3.0F, kPrice, -11.0F},
        // Prices that single precision cannot hold are rounded to nearest, ties to even.
        PricingCase{4, 2000000.0F, kPrice, 20000004.0F},
        PricingCase{3, 21474834.0F, kPrice, 139586448.0F},
        // 15 + 6.5 × 4194305 = 27262997.5 rounds once, to 27262998; in single
        // precision it would round twice, to 27262996.
        PricingCase{3, 4194305.5F, kPrice, 27262998.0F},
        PricingCase{4, -21474836.0F, kPrice, -214748352.0F},
        // The area is judged first, whatever the quantity.
        PricingCase{5, 1.0F, PriceStatus::area_error, 0.0F},
        PricingCase{-1, 1.0F, PriceStatus::area_error, 0.0F},
        PricingCase{std::numeric_limits<std::int32_t>::min(), kInfinity, PriceStatus::area_error,
                    0.0F},
        PricingCase{7, std::numeric_limits<float>::quiet_NaN(), PriceStatus::area_error, 0.0F},
        PricingCase{0, 21474836.0F, PriceStatus::quantity_error, 0.0F},
        PricingCase{3, kInfinity, PriceStatus::quantity_error, 0.0F},
        PricingCase{4, -kInfinity, PriceStatus::quantity_error, 0.0F},
        PricingCase{1, std::numeric_limits<float>::quiet_NaN(), PriceStatus::quantity_error, 0.0F}),
    pricing_case_name);

}  // namespace
}  // namespace price

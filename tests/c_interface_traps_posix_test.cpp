// libprice under enabled floating-point traps (glibc's feenableexcept), as a
// numerical program built to trap runs it: every call gives its documented
// result for quantities that overflow when multiplied, infinities and quiet
// NaN, raises no signal, and leaves the caller's flags as they were.
#include <price/price.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kTrapped = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;

// Traps enabled and flags cleared while the test runs; as they were after.
class TrapsEnabled : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(fegetenv(&saved_), 0);
    ASSERT_EQ(feclearexcept(FE_ALL_EXCEPT), 0);
    ASSERT_NE(feenableexcept(kTrapped), -1);
  }
  void TearDown() override {
    EXPECT_EQ(fetestexcept(kTrapped), 0) << "a call left an exception flag set";
    fesetenv(&saved_);
  }

 private:
  std::fenv_t saved_{};
};

const std::vector<float> kQuantities = {3.4F,
                                        3e38F,
                                        -3e38F,
                                        1e37F,
                                        21474836.0F,
                                        21474838.0F,
                                        -21474838.0F,
                                        std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::lowest(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        -std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::denorm_min(),
                                        0.0F,
                                        -0.0F};

TEST_F(TrapsEnabled, PriceOfGivesItsStatusForEveryQuantity) {
  for (const float quantity : kQuantities) {
    float price = -1.0F;
    const bool priced = std::isfinite(quantity) && std::fabs(quantity) < 2e7F;
    EXPECT_EQ(price_of(2, quantity, &price), priced ? PRICE_OK : PRICE_QUANTITY_ERROR) << quantity;
    EXPECT_EQ(price_of(7, quantity, &price), PRICE_AREA_ERROR);
  }
}

TEST_F(TrapsEnabled, PriceOfEachGivesNanAndStatusesInEveryLane) {
  // Enough elements for every lane of the widest loop and its remainder.
  std::vector<std::int32_t> areas;
  std::vector<float> quantities;
  for (int round = 0; round < 9; ++round) {
    for (const float quantity : kQuantities) {
      areas.push_back(round % 6);
      quantities.push_back(quantity);
    }
  }
  std::vector<float> prices(areas.size());
  std::vector<std::uint8_t> statuses(areas.size());
  price_of_each(areas.data(), quantities.data(), areas.size(), prices.data(), statuses.data());
  price_of_each(areas.data(), quantities.data(), areas.size(), prices.data(), nullptr);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    float price = 0.0F;
    EXPECT_EQ(statuses[i], price_of(areas[i], quantities[i], &price)) << i;
    EXPECT_EQ(std::isnan(prices[i]), statuses[i] != PRICE_OK) << i;
  }
}

TEST_F(TrapsEnabled, TextRepliesToNumbersBeyondEveryBound) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2,1e38", "Error in Quantity\n"},
      {"2,3e38", "Error in Quantity\n"},
      {"2,1e39", "Error in Quantity\n"},
      {"2,-1e39", "Error in Quantity\n"},
      {"2,1e99999", "Error in Quantity\n"},
      {"2,nan", "Error in Input\n"},
      {"2,inf", "Error in Input\n"},
      {"2,1e-99999", "Price: 10.00\n"},
      {"3,2.3", "Price: 28.00\n"},
      {"2,340282356779733661637539395458142568448", "Error in Quantity\n"},
  };
  std::string lines;
  std::string replies;
  for (const auto& [request, reply] : cases) {
    char line[PRICE_REPLY_MAX];
    const std::size_t length = price_reply(request.data(), request.size(), line);
    EXPECT_EQ(std::string(line, length), reply) << request;
    lines += request + '\n';
    replies += reply;
  }
  std::string out(replies.size() + PRICE_REPLY_MAX, '\0');
  std::size_t consumed = 0;
  const std::size_t written =
      price_replies(lines.data(), lines.size(), out.data(), out.size(), &consumed);
  EXPECT_EQ(consumed, lines.size());
  EXPECT_EQ(out.substr(0, written), replies);
}

}  // namespace

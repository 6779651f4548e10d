// libprice under enabled floating-point traps (glibc's feenableexcept), as a
// numerical program built to trap runs it: every call gives its documented
// result for quantities that overflow when multiplied, infinities and quiet
// NaN, raises no signal, and leaves the caller's flags as they were. And in
// any caller's environment: every flag, set or clear before a call, is as it
// was after it; every rounding gives the replies of rounding to nearest, and
// is the caller's again after the call.
#include <price/price.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kTrapped = FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO;

// The traps of the parameter enabled and flags cleared while the test runs;
// as they were after.
class UnderTraps : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(fegetenv(&saved_), 0);
    ASSERT_EQ(feclearexcept(FE_ALL_EXCEPT), 0);
    ASSERT_NE(feenableexcept(GetParam()), -1);
  }
  void TearDown() override {
    const int left = fetestexcept(FE_ALL_EXCEPT);
    fesetenv(&saved_);
    EXPECT_EQ(left, 0) << "a call left an exception flag set";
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
                                        -std::numeric_limits<float>::denorm_min(),
                                        1.01F,
                                        32.01F,
                                        0.0F,
                                        -0.0F};

// Requests and their replies: numbers beyond every bound, and ordinary ones
// whose arithmetic is inexact or underflows.
const std::vector<std::pair<std::string, std::string>> kTextCases = {
    {"2,1e38", "Error in Quantity\n"},
    {"2,3e38", "Error in Quantity\n"},
    {"2,1e39", "Error in Quantity\n"},
    {"2,-1e39", "Error in Quantity\n"},
    {"2,1e99999", "Error in Quantity\n"},
    {"2,nan", "Error in Input\n"},
    {"2,inf", "Error in Input\n"},
    {"2,1e-99999", "Price: 10.00\n"},
    {"3,2.3", "Price: 28.00\n"},
    {"2,1.01", "Price: 20.00\n"},
    {"0,32.01", "Price: 103.00\n"},
    {"2,1e-40", "Price: 10.00\n"},
    {"4,12.75", "Price: 135.00\n"},
    {"2,340282356779733661637539395458142568448", "Error in Quantity\n"},
};

TEST_P(UnderTraps, PriceOfGivesItsStatusForEveryQuantity) {
  for (const float quantity : kQuantities) {
    float price = -1.0F;
    const bool priced = std::isfinite(quantity) && std::fabs(quantity) < 2e7F;
    EXPECT_EQ(price_of(2, quantity, &price), priced ? PRICE_OK : PRICE_QUANTITY_ERROR) << quantity;
    EXPECT_EQ(price_of(7, quantity, &price), PRICE_AREA_ERROR);
  }
}

// Every quantity in areas in and out of the tariff: enough elements for
// every lane of the widest loop and its remainder.
struct Elements {
  std::vector<std::int32_t> areas;
  std::vector<float> quantities;
};

Elements elements_in_every_lane() {
  Elements elements;
  for (int round = 0; round < 9; ++round) {
    for (const float quantity : kQuantities) {
      elements.areas.push_back(round % 6);
      elements.quantities.push_back(quantity);
    }
  }
  return elements;
}

TEST_P(UnderTraps, PriceOfEachGivesNanAndStatusesInEveryLane) {
  const auto [areas, quantities] = elements_in_every_lane();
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

TEST_P(UnderTraps, TextRepliesToNumbersBeyondEveryBound) {
  std::string lines;
  std::string replies;
  for (const auto& [request, reply] : kTextCases) {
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

// The traps a numerical program enables, and every trap: inexact and
// underflow too, which the rule's arithmetic meets on nearly every request.
INSTANTIATE_TEST_SUITE_P(Traps, UnderTraps, ::testing::Values(kTrapped, FE_ALL_EXCEPT),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == FE_ALL_EXCEPT
                                      ? std::string("EveryTrap")
                                      : std::string("OverflowInvalidDivision");
                         });

// The bits of a float, which a summary shows: printing it would round by the
// caller's rounding.
std::string bits_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return std::to_string(bits);
}

// Each call over requests of every kind above, its results summed up as text
// made with no floating-point arithmetic.
struct Call {
  const char* name;
  std::string (*results)();
};

std::string price_of_results() {
  std::string results;
  for (const float quantity : kQuantities) {
    for (const std::int32_t area : {0, 2, 3, 7}) {
      float price = 0.0F;
      const price_status status = price_of(area, quantity, &price);
      results += std::to_string(status) + ' ' + bits_of(price) + ',';
    }
  }
  return results;
}

std::string price_of_each_results() {
  const auto [areas, quantities] = elements_in_every_lane();
  std::vector<float> prices(areas.size());
  std::vector<std::uint8_t> statuses(areas.size());
  std::string results = std::to_string(
      price_of_each(areas.data(), quantities.data(), areas.size(), prices.data(), statuses.data()));
  results += ' ' + std::to_string(price_of_each(areas.data(), quantities.data(), areas.size(),
                                                prices.data(), nullptr));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    results += ' ' + std::to_string(statuses[i]) + ' ' + bits_of(prices[i]);
  }
  return results;
}

std::string price_reply_results() {
  std::string results;
  for (const auto& [request, reply] : kTextCases) {
    char line[PRICE_REPLY_MAX];
    results.append(line, price_reply(request.data(), request.size(), line));
  }
  return results;
}

std::string price_replies_results() {
  std::string lines;
  for (const auto& [request, reply] : kTextCases) {
    lines += request + '\n';
  }
  std::string out(lines.size() * PRICE_REPLY_MAX, '\0');
  std::size_t consumed = 0;
  out.resize(price_replies(lines.data(), lines.size(), out.data(), out.size(), &consumed));
  return std::to_string(consumed) + ' ' + out;
}

void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

const Call kCalls[] = {{"price_of", price_of_results},
                       {"price_of_each", price_of_each_results},
                       {"price_reply", price_reply_results},
                       {"price_replies", price_replies_results}};

// Each flag alone, none and all: before a call, each either set or clear.
const int kFlagSets[] = {0,          FE_INEXACT,   FE_UNDERFLOW, FE_OVERFLOW, FE_DIVBYZERO,
                         FE_INVALID, FE_ALL_EXCEPT};

std::string flags_name(int flags) {
  if (flags == 0) {
    return "NoFlag";
  }
  if (flags == FE_ALL_EXCEPT) {
    return "EveryFlag";
  }
  const std::pair<int, const char*> names[] = {{FE_INEXACT, "Inexact"},
                                               {FE_UNDERFLOW, "Underflow"},
                                               {FE_OVERFLOW, "Overflow"},
                                               {FE_DIVBYZERO, "DivisionByZero"},
                                               {FE_INVALID, "Invalid"}};
  std::string name;
  for (const auto& [flag, flag_name] : names) {
    if ((flags & flag) != 0) {
      name += flag_name;
    }
  }
  return name;
}

// Flags raised (no trap enabled) before the call; the environment as it was
// after the test.
class FlagsBeforeACall : public ::testing::TestWithParam<std::tuple<Call, int>> {
 protected:
  void SetUp() override { ASSERT_EQ(fegetenv(&saved_), 0); }
  void TearDown() override { fesetenv(&saved_); }

 private:
  std::fenv_t saved_{};
};

TEST_P(FlagsBeforeACall, AreTheFlagsAfterIt) {
  const auto& [call, flags] = GetParam();
  const std::string to_nearest = call.results();
  ASSERT_EQ(feclearexcept(FE_ALL_EXCEPT), 0);
  ASSERT_EQ(feraiseexcept(flags), 0);
  ASSERT_EQ(fetestexcept(FE_ALL_EXCEPT), flags);
  const std::string results = call.results();
  const int after = fetestexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(after, flags) << "set: " << flags_name(after & ~flags)
                          << ", cleared: " << flags_name(flags & ~after);
  EXPECT_EQ(results, to_nearest);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FlagsBeforeACall,
                         ::testing::Combine(::testing::ValuesIn(kCalls),
                                            ::testing::ValuesIn(kFlagSets)),
                         [](const ::testing::TestParamInfo<std::tuple<Call, int>>& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "_" +
                                  flags_name(std::get<1>(param_info.param));
                         });

// A caller's rounding, as an interval library sets it: the call's own
// arithmetic still rounds to nearest, as the rule is written (rounded toward
// zero, 1.01 times 100 falls short of 101, and is charged a unit less).
class RoundingOfTheCaller : public ::testing::TestWithParam<std::tuple<Call, int>> {};

TEST_P(RoundingOfTheCaller, GivesTheRepliesOfRoundingToNearest) {
  const auto& [call, rounding] = GetParam();
  ASSERT_EQ(fegetround(), FE_TONEAREST);
  const std::string to_nearest = call.results();
  ASSERT_EQ(fesetround(rounding), 0);
  const std::string results = call.results();
  const int after = fegetround();
  fesetround(FE_TONEAREST);
  EXPECT_EQ(after, rounding);
  EXPECT_EQ(results, to_nearest);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, RoundingOfTheCaller,
                         ::testing::Combine(::testing::ValuesIn(kCalls),
                                            ::testing::Values(FE_UPWARD, FE_DOWNWARD,
                                                              FE_TOWARDZERO)),
                         [](const ::testing::TestParamInfo<std::tuple<Call, int>>& param_info) {
                           const int rounding = std::get<1>(param_info.param);
                           return std::string(std::get<0>(param_info.param).name) + "_" +
                                  (rounding == FE_UPWARD     ? "Upward"
                                   : rounding == FE_DOWNWARD ? "Downward"
                                                             : "TowardZero");
                         });

}  // namespace

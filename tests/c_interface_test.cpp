// The library's C interface, as a program that links libprice calls it: the
// same reply as price to every request, read no further than its length.
#include <price/price.h>
#include <price/price.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "float_bits.hpp"
#include "line_reference.hpp"
#include "reference_rule.hpp"
#include "request_cases.hpp"
#include "request_generator.hpp"

namespace price {
namespace {

using testing::RequestCase;

// The reply through the C interface, from a copy of the request in memory of
// exactly its size, so that a sanitizer sees any read past it.
std::string c_reply(std::string_view request) {
  const std::vector<char> bytes(request.begin(), request.end());
  char reply[PRICE_REPLY_MAX];
  const std::size_t length =
      price_reply(bytes.empty() ? nullptr : bytes.data(), bytes.size(), reply);
  EXPECT_LE(length, std::size_t{PRICE_REPLY_MAX});
  return std::string(reply, length);
}

struct CaseName {
  std::string operator()(const ::testing::TestParamInfo<RequestCase>& info) const {
    return info.param.name;
  }
};

class CInterfaceTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CInterfaceTest, RepliesAsPriceDoesToTheWholeInput) {
  SCOPED_TRACE("request " + ::testing::PrintToString(GetParam().request));
  EXPECT_EQ(c_reply(GetParam().request), GetParam().reply + "\n");
  EXPECT_EQ(ReplyLine(GetParam().request).text(), GetParam().reply + "\n");
}

INSTANTIATE_TEST_SUITE_P(Prices, CInterfaceTest, ::testing::ValuesIn(testing::price_cases()),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Errors, CInterfaceTest, ::testing::ValuesIn(testing::error_cases()),
                         CaseName());

// The request is the bytes up to its length: what follows in memory is not
// read, as price does not read past the end of its input.
TEST(CInterfaceLengthTest, ReadsNoFurtherThanTheLength) {
  struct Cut {
    std::string_view text;
    std::size_t length;
  };
  const Cut cuts[] = {{"2,3.4", 3}, {"2,3.4", 2},  {"2,3.4", 0}, {"2,3e1", 4}, {"21,1", 1},
                      {"2,1", 1},   {"2,3.01", 5}, {"2,3.4", 4}, {"4,2e9", 4}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(::testing::PrintToString(cut.text) + " cut at " + std::to_string(cut.length));
    const std::string expected = testing::line_reply(cut.text.substr(0, cut.length));
    ASSERT_NE(expected, testing::line_reply(cut.text));
    char reply[PRICE_REPLY_MAX];
    EXPECT_EQ(std::string_view(reply, price_reply(cut.text.data(), cut.length, reply)), expected);
    EXPECT_EQ(c_reply(cut.text.substr(0, cut.length)), expected);
  }
}

TEST(CInterfaceLengthTest, TakesNoRequestAtAllAsTheEmptyInput) {
  char reply[PRICE_REPLY_MAX];
  EXPECT_EQ(std::string_view(reply, price_reply(nullptr, 0, reply)), "Error in Input\n");
}

// The longest reply fills no more than PRICE_REPLY_MAX bytes of the buffer.
TEST(CInterfaceLengthTest, WritesWithinTheReplyBuffer) {
  constexpr char kUntouched = '\x7f';
  for (const std::string_view request : {"4,-21474836", "4,21474834", "1,1", "5,1", "x"}) {
    char reply[2 * PRICE_REPLY_MAX];
    std::memset(reply, kUntouched, sizeof reply);
    const std::size_t length = price_reply(request.data(), request.size(), reply);
    EXPECT_EQ(std::string(reply, length), testing::line_reply(request));
    for (std::size_t i = PRICE_REPLY_MAX; i < sizeof reply; ++i) {
      ASSERT_EQ(reply[i], kUntouched) << "request " << request << ", byte " << i;
    }
  }
}

// Generated requests, near the grammar and off it, get the reply that the
// programs' reader gives them a character at a time.
TEST(CInterfaceGeneratedTest, RepliesAsTheReaderDoesACharacterAtATime) {
  testing::RequestGenerator generator(22);
  for (int i = 0; i < 200'000; ++i) {
    const std::string request = generator.request();
    ASSERT_EQ(c_reply(request), testing::line_reply(request))
        << "request " << ::testing::PrintToString(request);
  }
}

// Many threads at once get the replies one thread gets: the interface keeps no
// state of its own.
TEST(CInterfaceGeneratedTest, RepliesTheSameFromManyThreadsAtOnce) {
  testing::RequestGenerator generator(23);
  std::vector<std::string> requests;
  std::vector<std::string> replies;
  for (int i = 0; i < 20'000; ++i) {
    requests.push_back(generator.request());
    replies.push_back(testing::line_reply(requests.back()));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < requests.size(); ++i) {
        char reply[PRICE_REPLY_MAX];
        const std::size_t length = price_reply(requests[i].data(), requests[i].size(), reply);
        mismatches[t] += std::string_view(reply, length) != replies[i] ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

// price_of is the rule itself: for area codes in and around the tariff and
// quantities spread over every float, the status and price bits the integer
// derivation of the rule gives; the price is left alone on an error.
TEST(CInterfacePriceOfTest, PricesAsTheReferenceRule) {
  constexpr float kUntouched = -12345.0F;
  for (const std::int32_t area : {std::int32_t{INT32_MIN}, std::int32_t{-1}, std::int32_t{0},
                                  std::int32_t{1}, std::int32_t{2}, std::int32_t{3},
                                  std::int32_t{4}, std::int32_t{5}, std::int32_t{INT32_MAX}}) {
    for (std::uint64_t bits = 0; bits <= 0xFFFF'FFFF; bits += 65'521) {
      const auto quantity_bits = static_cast<std::uint32_t>(bits);
      float price = kUntouched;
      const price_status status = price_of(area, testing::float_from_bits(quantity_bits), &price);
      if (area < 0 || area > 4) {
        ASSERT_EQ(status, PRICE_AREA_ERROR) << "area " << area;
        ASSERT_EQ(testing::float_bits(price), testing::float_bits(kUntouched));
        continue;
      }
      const std::optional<std::uint32_t> expected =
          testing::reference_price_bits(area, quantity_bits);
      if (!expected) {
        ASSERT_EQ(status, PRICE_QUANTITY_ERROR) << "area " << area << ", bits " << quantity_bits;
        ASSERT_EQ(testing::float_bits(price), testing::float_bits(kUntouched));
        continue;
      }
      ASSERT_EQ(status, PRICE_OK) << "area " << area << ", bits " << quantity_bits;
      ASSERT_EQ(testing::float_bits(price), *expected)
          << "area " << area << ", bits " << quantity_bits;
    }
  }
}

TEST(CInterfaceVersionTest, IsTheProjectVersion) { EXPECT_STREQ(price_version(), PRICE_VERSION); }

}  // namespace
}  // namespace price

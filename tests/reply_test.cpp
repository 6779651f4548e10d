#include "reply.hpp"

#include <gtest/gtest.h>

#include <string>

namespace price {
namespace {

struct ReplyCase {
  Reply reply;
  std::string line;
};

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, FormatsOneLine) {
  char buffer[kReplyBufferSize];
  EXPECT_EQ(format_reply(GetParam().reply, buffer), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyTest,
    ::testing::Values(ReplyCase{{ReplyKind::price, 30.0F}, "Price: 30.00\n"},
                      ReplyCase{{ReplyKind::price, 8.5F}, "Price: 8.50\n"},
                      ReplyCase{{ReplyKind::price, -11.0F}, "Price: -11.00\n"},
                      ReplyCase{{ReplyKind::price, 0.0F}, "Price: 0.00\n"},
                      ReplyCase{{ReplyKind::price, -0.5F}, "Price: -0.50\n"},
                      ReplyCase{{ReplyKind::price, -0.0F}, "Price: -0.00\n"},
                      ReplyCase{{ReplyKind::price, 214748416.0F}, "Price: 214748416.00\n"},
                      ReplyCase{{ReplyKind::price, -214748352.0F}, "Price: -214748352.00\n"},
                      ReplyCase{{ReplyKind::area_error, 0.0F}, "Error in Area\n"},
                      ReplyCase{{ReplyKind::input_error, 0.0F}, "Error in Input\n"},
                      ReplyCase{{ReplyKind::quantity_error, 0.0F}, "Error in Quantity\n"}));

}  // namespace
}  // namespace price

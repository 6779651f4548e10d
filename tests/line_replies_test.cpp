// Lines answered one by one: each reply is the reply to that line alone.
#include "line_replies.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "case_names.hpp"
#include "line_end.hpp"
#include "line_reference.hpp"
#include "reply.hpp"
#include "request_generator.hpp"

namespace price {
namespace {

std::string reply_text(std::string_view text, LineEnd line_end = LineEnd::lf) {
  std::vector<char> out(kReplyRoom * (text.size() + 1));
  const LinesReplied answered = reply_to_lines(text, out.data(), out.size(), line_end);
  EXPECT_EQ(answered.text_used, text.size());
  return {out.data(), static_cast<std::size_t>(answered.out_end - out.data())};
}

struct LinesCase {
  std::string text;
  std::string replies;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class LineRepliesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineRepliesTest, AnswersEachLine) {
  EXPECT_EQ(reply_text(GetParam().text), GetParam().replies);
}

TEST_P(LineRepliesTest, CrLfRepliesAreTheRepliesWithACrBeforeEachLf) {
  EXPECT_EQ(reply_text(GetParam().text, LineEnd::crlf), testing::with_crlf(GetParam().replies));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineRepliesTest,
    ::testing::Values(
        LinesCase{"", ""}, LinesCase{"\n", "Error in Input\n"},
        LinesCase{"\n\n", "Error in Input\nError in Input\n"},
        LinesCase{"2,3.4", "Price: 30.00\n"},                           // no LF after the last line
        LinesCase{"2,3.4\r\n3,2\r\n", "Price: 30.00\nPrice: 21.50\n"},  // CR is white space
        LinesCase{"2,\n3.4\n", "Error in Input\nError in Input\n"},     // a line ends a request
        LinesCase{"2,3.4 and more\n7,\n", "Price: 30.00\nError in Area\n"},
        LinesCase{"2 ,3.4\n2,1e50\n2,0x1p3\n",
                  "Error in Input\nError in Quantity\nError in Input\n"},
        LinesCase{"2,1e\n2,1e+\n2,.5e1\n", "Price: 15.00\nPrice: 15.00\nPrice: 35.00\n"},
        LinesCase{" \t\v\f\r\n", "Error in Input\n"},
        // The longest reply, and the common line's prices from the table and
        // past it.
        LinesCase{"4,-21474836\n", "Price: -214748352.00\n"},
        LinesCase{"3,0\n1,9999\n1,99999\n", "Price: 8.50\nPrice: 40002.00\nPrice: 400002.00\n"},
        LinesCase{"7,1\n0,1e9\n", "Error in Area\nError in Quantity\n"}),
    testing::NameFromText{});

// Lines are answered only while a whole reply still fits: with room for 40
// bytes, one "Error in Input" reply (15 bytes) fits before the room left is
// less than the longest reply, and nothing is written past the room.
TEST(LineRepliesTest, AnswersOnlyWhileTheLongestReplyFits) {
  std::string out(80, '#');
  constexpr std::size_t kRoom = 40;
  const LinesReplied answered = reply_to_lines("\n\n\n", out.data(), kRoom);
  EXPECT_EQ(answered.text_used, 1U);
  EXPECT_EQ(std::string(out.data(), answered.out_end), "Error in Input\n");
  EXPECT_EQ(out.substr(kRoom), std::string(out.size() - kRoom, '#'));
  // Room for one reply and the longest after it: two.
  const LinesReplied room_for_two = reply_to_lines("\n\n\n", out.data(), kReplyRoom + 15);
  EXPECT_EQ(room_for_two.text_used, 2U);
}

// A reply ended by CR LF is a byte longer, and the longest still fits the
// room kept for one: 22 bytes, none written past the room.
TEST(LineRepliesTest, CrLfRepliesStayWithinTheRoom) {
  std::string out(80, '#');
  const LinesReplied answered =
      reply_to_lines("4,-21474836\n4,-21474836\n", out.data(), kReplyRoom, LineEnd::crlf);
  EXPECT_EQ(answered.text_used, 12U);
  EXPECT_EQ(std::string(out.data(), answered.out_end), "Price: -214748352.00\r\n");
  EXPECT_EQ(out.substr(kReplyRoom), std::string(out.size() - kReplyRoom, '#'));
  // Room for one "Error in Input" reply and the longest after it: two.
  const LinesReplied room_for_two =
      reply_to_lines("\n\n\n", out.data(), kReplyRoom + 16, LineEnd::crlf);
  EXPECT_EQ(room_for_two.text_used, 2U);
}

// The whole lines whose replies fit a room of each size, exactly: a line is
// answered where its reply fits in what the room has left, even by a byte,
// and a last line without LF is never answered (the rest of it may come).
TEST(LineRepliesTest, WholeLinesAreAnsweredWhileTheirRepliesFitTheRoom) {
  const std::string text = "2,3.4\n\n4,-21474836\n7,1\n1,9999\n2,1e50\n3,2";
  const std::string lines = text.substr(0, text.rfind('\n') + 1);
  const std::string replies = reply_text(lines);
  for (std::size_t room = 0; room <= replies.size() + kReplyRoom; ++room) {
    std::string out(room + kReplyRoom, '#');
    const LinesReplied answered = reply_to_whole_lines(text, out.data(), room);
    // The replies of the most whole lines that fit the room.
    std::size_t fitting = 0;
    std::size_t fitting_lines = 0;
    for (std::size_t next = 0;
         (next = replies.find('\n', fitting)) != std::string::npos && next + 1 <= room;) {
      fitting = next + 1;
      fitting_lines = lines.find('\n', fitting_lines) + 1;
    }
    EXPECT_EQ(std::string(out.data(), answered.out_end), replies.substr(0, fitting)) << room;
    EXPECT_EQ(answered.text_used, fitting_lines) << room;
    EXPECT_EQ(out.substr(room), std::string(out.size() - room, '#')) << room;
  }
}

// Generated lines, some with the line ends inside them, against the
// single-request answer of each line.
TEST(LineRepliesTest, EachReplyIsTheSingleRequestAnswer) {
  constexpr std::uint64_t kSeed = 20261223;
  constexpr int kRequests = 200'000;
  testing::RequestGenerator generator(kSeed);
  std::string text;
  for (int i = 0; i < kRequests; ++i) {
    text += generator.request();
    text += '\n';
  }
  const std::string replies = reply_text(text);
  EXPECT_EQ(reply_text(text, LineEnd::crlf), testing::with_crlf(replies));

  std::size_t lines = 0;
  std::size_t line_start = 0;
  std::size_t reply_start = 0;
  int failures = 0;
  while (line_start < text.size() && failures < 10) {
    const std::size_t line_end = text.find('\n', line_start);
    const std::string_view line = std::string_view(text).substr(line_start, line_end - line_start);
    const std::size_t reply_end = replies.find('\n', reply_start);
    ASSERT_NE(reply_end, std::string::npos) << "no reply for line " << lines;
    const std::string_view reply =
        std::string_view(replies).substr(reply_start, reply_end + 1 - reply_start);
    if (reply != testing::line_reply(line)) {
      ++failures;
      ADD_FAILURE() << "line " << lines << " " << ::testing::PrintToString(std::string(line))
                    << ": " << reply << " instead of " << testing::line_reply(line);
    }
    ++lines;
    line_start = line_end + 1;
    reply_start = reply_end + 1;
  }
  EXPECT_EQ(reply_start, replies.size()) << "more replies than lines";
  EXPECT_GE(lines, static_cast<std::size_t>(kRequests));
}

}  // namespace
}  // namespace price

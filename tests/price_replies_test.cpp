// price_replies, the call for a buffer of lines, against price_reply line by
// line: the same bytes for each line, as far as the room and the whole lines
// given allow, and never a byte past the room or the length.
#include <price/price.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "guarded_buffer.hpp"
#include "request_generator.hpp"

namespace price {
namespace {

// Request lines as programs write them, most of them common, and generated
// ones near the grammar and off it.
std::string request_lines(std::size_t count, std::uint32_t start) {
  std::mt19937 random(start);
  testing::RequestGenerator generator(start);
  std::string text;
  char line[64];
  for (std::size_t i = 0; i < count; ++i) {
    const auto area = static_cast<int>(random() % 6);
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        text += generator.request() + '\n';
        continue;
      case 3:
        std::snprintf(line, sizeof line, "%d, %u\r\n", area,
                      static_cast<unsigned>(random() % 1'000'000));
        break;
      default:
        std::snprintf(line, sizeof line, "%d,%u.%02u\n", area,
                      static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100));
        break;
    }
    text += line;
  }
  return text;
}

// The text's lines ended by LF, each with price_reply's reply to its bytes.
struct ReplyModel {
  explicit ReplyModel(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
         lf = text.find('\n', start)) {
      char reply[PRICE_REPLY_MAX];
      const std::size_t length = price_reply(text.data() + start, lf + 1 - start, reply);
      line_ends.push_back(lf + 1);
      replies.emplace_back(reply, length);
      start = lf + 1;
    }
  }

  struct Answer {
    std::string replies;
    std::size_t consumed;
  };

  // What price_replies answers to text[at, at + length), given line `first`
  // starts at `at`, with `room` bytes: each whole line in turn whose reply
  // fits in what is left.
  [[nodiscard]] Answer answer(std::size_t first, std::size_t at, std::size_t length,
                              std::size_t room) const {
    Answer expected = {{}, 0};
    for (std::size_t line = first; line != line_ends.size(); ++line) {
      if (line_ends[line] > at + length || expected.replies.size() + replies[line].size() > room) {
        break;
      }
      expected.replies += replies[line];
      expected.consumed = line_ends[line] - at;
    }
    return expected;
  }

  std::vector<std::size_t> line_ends;
  std::vector<std::string> replies;
};

// One call, with its input and its room each just before a guard page.
struct GuardedCall {
  GuardedCall(std::size_t most_input, std::size_t most_room)
      : input(most_input), output(most_room) {}

  ReplyModel::Answer operator()(std::string_view lines, std::size_t room) const {
    char* const in = input.last(lines.size());
    std::memcpy(in, lines.data(), lines.size());
    char* const out = output.last(room);
    std::size_t consumed = ~std::size_t{0};
    const std::size_t written = price_replies(lines.empty() ? nullptr : in, lines.size(),
                                              room == 0 ? nullptr : out, room, &consumed);
    EXPECT_LE(written, room);
    return {std::string(out, written), consumed};
  }

  testing::GuardedBuffer input;
  testing::GuardedBuffer output;
};

// A million lines taken in pieces cut anywhere, with rooms from
// PRICE_REPLY_MAX to a few replies: each call answers what the model says,
// and together they answer every line.
TEST(PriceRepliesTest, AnswersEachLineAsPriceReplyInPiecesAndRooms) {
  const std::string text = request_lines(1'000'000, 28);
  const ReplyModel model(text);
  constexpr std::size_t kMostInput = 700;
  constexpr std::size_t kMostRoom = 4 * std::size_t{PRICE_REPLY_MAX} + 1;
  const GuardedCall call(kMostInput, kMostRoom);
  std::mt19937 random(29);
  std::size_t at = 0;
  std::size_t line = 0;
  std::size_t calls = 0;
  while (line != model.line_ends.size()) {
    const std::size_t room = PRICE_REPLY_MAX + calls % (kMostRoom - PRICE_REPLY_MAX + 1);
    const std::size_t length = std::min(text.size() - at, std::size_t{random() % kMostInput});
    const ReplyModel::Answer answer = call(std::string_view(text).substr(at, length), room);
    const ReplyModel::Answer expected = model.answer(line, at, length, room);
    ASSERT_EQ(answer.replies, expected.replies) << "at byte " << at << ", room " << room;
    ASSERT_EQ(answer.consumed, expected.consumed) << "at byte " << at << ", room " << room;
    // Room for any reply and one whole line always gives progress.
    if (model.line_ends[line] <= at + length) {
      ASSERT_NE(answer.consumed, 0U) << "at byte " << at;
    }
    at += answer.consumed;
    while (line != model.line_ends.size() && model.line_ends[line] <= at) {
      ++line;
    }
    ++calls;
  }
  EXPECT_EQ(at, text.size());
}

// Every cut of a stretch of lines, at every room from none to a few replies:
// the lines cut short and those whose replies do not fit are left, the rest
// answered.
TEST(PriceRepliesTest, LeavesTheLineCutShortAndTheReplyThatDoesNotFit) {
  const std::string text = request_lines(300, 30);
  const ReplyModel model(text);
  constexpr std::size_t kMostRoom = 3 * std::size_t{PRICE_REPLY_MAX};
  const GuardedCall call(text.size(), kMostRoom);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t room = 0; room <= kMostRoom; ++room) {
      const ReplyModel::Answer answer = call(std::string_view(text).substr(0, cut), room);
      const ReplyModel::Answer expected = model.answer(0, 0, cut, room);
      ASSERT_EQ(answer.replies, expected.replies) << "cut " << cut << ", room " << room;
      ASSERT_EQ(answer.consumed, expected.consumed) << "cut " << cut << ", room " << room;
    }
  }
}

TEST(PriceRepliesTest, LeavesALastLineWithoutLfToTheCaller) {
  struct Case {
    std::string_view lines;
    std::string_view replies;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"", "", 0},
      {"2,3.4", "", 0},
      {"2,3.4\n1,1", "Price: 30.00\n", 6},
      {"\n", "Error in Input\n", 1},
      {"2,3.4\r\n9,1\n", "Price: 30.00\nError in Area\n", 11},
  };
  const GuardedCall call(64, 2 * std::size_t{PRICE_REPLY_MAX});
  for (const Case& c : cases) {
    const ReplyModel::Answer answer = call(c.lines, 2 * std::size_t{PRICE_REPLY_MAX});
    EXPECT_EQ(answer.replies, c.replies) << ::testing::PrintToString(c.lines);
    EXPECT_EQ(answer.consumed, c.consumed) << ::testing::PrintToString(c.lines);
  }
  // consumed may be left out.
  char replies[PRICE_REPLY_MAX];
  EXPECT_EQ(price_replies("1,1\n", 4, replies, sizeof replies, nullptr), 13U);
}

}  // namespace
}  // namespace price

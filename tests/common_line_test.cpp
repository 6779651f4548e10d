// The common line's answer: taken only for the shape it is made for, and then
// the same reply as the general reader's.
#include "common_line.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "case_names.hpp"
#include "line_reference.hpp"
#include "reply.hpp"

namespace price {
namespace {

struct CommonLineCase {
  std::string text;  // a line and what follows it
  bool common;       // answered without the general reader
};

void PrintTo(const CommonLineCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text);
}

class CommonLineTest : public ::testing::TestWithParam<CommonLineCase> {};

TEST_P(CommonLineTest, AnswersOnlyItsShapeAndAsTheGeneralReaderDoes) {
  const std::string& text = GetParam().text;
  const CommonLine line = read_common_line(text.data(), text.data() + text.size());
  ASSERT_EQ(line.next != nullptr, GetParam().common);
  if (line.next == nullptr) {
    return;
  }
  const std::size_t lf = text.find('\n');
  EXPECT_EQ(line.next, text.data() + lf + 1);
  char buffer[kReplyBufferSize];
  EXPECT_EQ(format_reply(common_line_reply(line), buffer), testing::line_reply(text.substr(0, lf)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommonLineTest,
    ::testing::Values(CommonLineCase{"2,3.4\n", true}, CommonLineCase{"2,3.4\r\n", true},
                      CommonLineCase{"2,  3.4\n2,1\n", true}, CommonLineCase{"0,0\n", true},
                      CommonLineCase{"4,.5\n", true}, CommonLineCase{"4,5.\n", true},
                      CommonLineCase{"1,00000001\n", true}, CommonLineCase{"1,.00000001\n", true},
                      CommonLineCase{"3,99999999.\n", true},
                      CommonLineCase{"2,38582343\n",
                                     true},  // a hundredfold quantity beyond 32 bits
                      CommonLineCase{"2,21474836\n", true}, CommonLineCase{"2,21474837\n", true},
                      CommonLineCase{"7,1.5\n", true},  // an area error
                      CommonLineCase{"9,0\r\n", true},
                      // Every other shape goes to the general reader.
                      CommonLineCase{"2,3.4", false},  // no LF: the input may end later or go on
                      CommonLineCase{"2,3.4 \n", false}, CommonLineCase{"2,3.4\r", false},
                      CommonLineCase{"2,3.4\rx\n", false}, CommonLineCase{"2,0x1\n", false},
                      CommonLineCase{"0,0x\n", false}, CommonLineCase{"2,1e5\n", false},
                      CommonLineCase{"2,1.2.3\n", false}, CommonLineCase{"2,.\n", false},
                      CommonLineCase{"2,\n", false}, CommonLineCase{"2,-1\n", false},
                      CommonLineCase{"2,+1\n", false}, CommonLineCase{"2,\t1\n", false},
                      CommonLineCase{"2,123456789\n", false},
                      CommonLineCase{"2,1234.56789\n", false},
                      CommonLineCase{"2,.123456789\n", false}, CommonLineCase{"12,1\n", false},
                      CommonLineCase{" 2,1\n", false}, CommonLineCase{"+2,1\n", false},
                      CommonLineCase{"2 ,1\n", false}, CommonLineCase{"x,1\n", false},
                      CommonLineCase{"2;1\n", false}, CommonLineCase{"\n", false},
                      CommonLineCase{":,1\n", false}),  // the character after '9'

    testing::NameFromText{});

// A line cut short by the end of the text is not a common line, whatever lies
// beyond the end: nothing there is read.
TEST(CommonLineTest, ReadsNothingPastTheEndOfTheText) {
  for (const std::string_view line : {"2,3.4\r\n", "4, 12345678\n", "1,.00000001\n"}) {
    for (std::size_t size = 0; size < line.size(); ++size) {
      EXPECT_EQ(read_common_line(line.data(), line.data() + size).next, nullptr)
          << ::testing::PrintToString(std::string(line)) << " cut to " << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace price

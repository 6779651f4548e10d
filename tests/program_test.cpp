// Runs the built program as its users do and compares everything it does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "named_cases.hpp"
#include "program_run.hpp"
#include "request_cases.hpp"

namespace price {
namespace {

using testing::CaseName;
using testing::InputEnd;
using testing::ProgramRun;
using testing::RequestCase;
using testing::run_program;
using testing::RunOptions;

const std::string kProgram = testing::program_under_test("PRICE_PROGRAM", PRICE_PROGRAM);

// A reply line as the program writes it.
std::string line(const std::string& text) { return testing::as_written(text + "\n"); }

class ProgramTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ProgramTest, RepliesInOneLineAndExitsZero) {
  SCOPED_TRACE("request " + ::testing::PrintToString(GetParam().request));
  const ProgramRun run = run_program(kProgram, GetParam().request);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, line(GetParam().reply));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Prices, ProgramTest, ::testing::ValuesIn(testing::price_cases()),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Errors, ProgramTest, ::testing::ValuesIn(testing::error_cases()),
                         CaseName());

// A request typed at a terminal gets its reply when its line ends, and a bad
// area code as soon as it has been read, whatever may follow.
class OpenInputTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OpenInputTest, RepliesWhileInputStaysOpen) {
  SCOPED_TRACE("request " + ::testing::PrintToString(GetParam().request));
  RunOptions options;
  options.input_end = InputEnd::kept_open;
  const ProgramRun run = run_program(kProgram, GetParam().request, options);
  ASSERT_TRUE(run.finished) << "price waited for more input";
  EXPECT_EQ(run.standard_output, line(GetParam().reply));
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInputTest,
                         ::testing::Values(RequestCase{"line_end", "2,3.4\n", "Price: 30.00"},
                                           RequestCase{"area_and_comma", "7,", "Error in Area"},
                                           RequestCase{"negative_area", "-1,2", "Error in Area"},
                                           RequestCase{"letter_quantity", "2,x", "Error in Input"}),
                         CaseName());

// Requests of any length are read in bounded memory: a long request takes no
// more than a short one.
struct LongRequestCase {
  std::string name;
  std::string head;
  std::string repeated;  // written kLongRepeat times after the head
  std::string tail;
  std::string reply;
};

constexpr std::size_t kLongRepeat = 16'000'000;

std::string describe(const LongRequestCase& c) {
  return ::testing::PrintToString(c.head) + " + " + std::to_string(kLongRepeat) + " x " +
         ::testing::PrintToString(c.repeated) + " + " + ::testing::PrintToString(c.tail);
}

void PrintTo(const LongRequestCase& c, std::ostream* out) { *out << c.name; }

class LongRequestTest : public ::testing::TestWithParam<LongRequestCase> {};

TEST_P(LongRequestTest, RepliesInTheMemoryOfAShortRequest) {
  const LongRequestCase& c = GetParam();
  SCOPED_TRACE("request " + describe(c));
  const ProgramRun short_run = run_program(kProgram, "2,3.4");
  const ProgramRun run = run_program(kProgram, {{c.head}, {c.repeated, kLongRepeat}, {c.tail}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, line(c.reply));
  EXPECT_EQ(run.exit_status, 0);
  // A reader that kept the request would need 16 MB more; a few MiB of margin
  // leave room for noise (Wine, for one, reports its own loader's pages, and
  // sometimes nothing at all: then there is no figure to compare).
  constexpr std::int64_t kMarginKib = 4096;
  if (run.peak_memory_kib != 0 && short_run.peak_memory_kib != 0) {
    EXPECT_LT(run.peak_memory_kib, short_run.peak_memory_kib + kMarginKib);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongRequestTest,
    ::testing::Values(LongRequestCase{"leading_blanks", "", " ", "2,3.4", "Price: 30.00"},
                      LongRequestCase{"line_ends_after_comma", "2,", "\n", "3.4", "Price: 30.00"},
                      LongRequestCase{"leading_zeros", "", "0", "2,3.4", "Price: 30.00"},
                      LongRequestCase{"long_area", "", "9", ",3.4", "Error in Area"},
                      LongRequestCase{"long_fraction", "2,3.", "3", "", "Price: 30.00"},
                      LongRequestCase{"zeros_and_exponent", "2,0.", "0",
                                      "34e" + std::to_string(kLongRepeat + 1), "Price: 30.00"},
                      LongRequestCase{"long_quantity", "2,", "7", "", "Error in Quantity"}),
    CaseName());

}  // namespace
}  // namespace price

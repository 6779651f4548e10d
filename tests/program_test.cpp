// Runs the built program as its users do and compares everything it does.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "program_run.hpp"

namespace price {
namespace {

using testing::InputEnd;
using testing::Output;
using testing::ProgramRun;
using testing::run_program;
using testing::RunOptions;

const std::string kProgram = testing::program_under_test("PRICE_PROGRAM", PRICE_PROGRAM);

// A reply line as the program writes it.
std::string line(const std::string& text) { return testing::as_written(text + "\n"); }

struct RequestCase {
  std::string request;
  std::string reply;  // without its line end
};

void PrintTo(const RequestCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.request);
}

class ProgramTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ProgramTest, RepliesInOneLineAndExitsZero) {
  const ProgramRun run = run_program(kProgram, GetParam().request);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, line(GetParam().reply));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Prices, ProgramTest,
    ::testing::Values(
        RequestCase{"2,3.4\n", "Price: 30.00"}, RequestCase{" 2, 3.4", "Price: 30.00"},
        RequestCase{"\t2,\r\n3.4\r\n", "Price: 30.00"},
        RequestCase{"2,3.4 and the rest", "Price: 30.00"}, RequestCase{"0,1", "Price: 10.00"},
        RequestCase{"3,2", "Price: 21.50"}, RequestCase{"3,2.3", "Price: 28.00"},
        RequestCase{"2,1.01", "Price: 20.00"}, RequestCase{"2,1.001", "Price: 15.00"},
        RequestCase{"0,32.01", "Price: 103.00"}, RequestCase{"4,0", "Price: 5.00"},
        RequestCase{"3,0", "Price: 8.50"}, RequestCase{"0,-2", "Price: 1.00"},
        RequestCase{"+1,+25e-1", "Price: 18.00"}, RequestCase{"1,1e", "Price: 10.00"},
        RequestCase{"1,1e-50", "Price: 6.00"}, RequestCase{"4,21474834", "Price: 214748368.00"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, ProgramTest,
    ::testing::Values(
        // The area code is judged first, whatever follows it.
        RequestCase{"5,1", "Error in Area"}, RequestCase{"-1,1", "Error in Area"},
        RequestCase{"7", "Error in Area"}, RequestCase{"7,x", "Error in Area"},
        RequestCase{"4294967298,1", "Error in Area"}, RequestCase{"-2147483649,1", "Error in Area"},
        // An incomplete request, or a quantity that is no decimal number.
        RequestCase{"", "Error in Input"}, RequestCase{"\n", "Error in Input"},
        RequestCase{"x,1", "Error in Input"}, RequestCase{"2", "Error in Input"},
        RequestCase{"2 ,3.4", "Error in Input"}, RequestCase{"2;3.4", "Error in Input"},
        RequestCase{"2,", "Error in Input"}, RequestCase{"2,x", "Error in Input"},
        RequestCase{"2,0x1p3", "Error in Input"}, RequestCase{"2,inf", "Error in Input"},
        RequestCase{"2,-INFINITY", "Error in Input"}, RequestCase{"2,nan", "Error in Input"},
        // Too large for single precision, or a hundredfold product beyond 32 bits.
        RequestCase{"1,1e50", "Error in Quantity"},
        RequestCase{"2,2147483647", "Error in Quantity"},
        RequestCase{"0,21474836", "Error in Quantity"},
        RequestCase{"0,-21474838", "Error in Quantity"}));

// A reply that cannot be written is reported, with status 1.
#ifndef _WIN32
TEST(ProgramOutputTest, FullDeviceIsReportedWithStatusOne) {
  RunOptions options;
  options.output = Output::full_device;
  const ProgramRun run = run_program(kProgram, "2,3.4\n", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price: cannot write the reply: No space left on device\n");
  EXPECT_EQ(run.exit_status, 1);
}
#endif

// A reader that has gone away is a failed write like any other: no death by
// SIGPIPE, and the same reply on every system.
TEST(ProgramOutputTest, ClosedPipeIsReportedWithStatusOne) {
  RunOptions options;
  options.output = Output::closed_pipe;
  const ProgramRun run = run_program(kProgram, "2,3.4\n", options);
  ASSERT_TRUE(run.finished);
#ifdef _WIN32
  // The C runtime's words for a pipe that nobody reads vary between versions.
  EXPECT_EQ(run.standard_error.rfind("price: cannot write the reply: ", 0), 0U)
      << run.standard_error;
  EXPECT_EQ(run.standard_error.find("\r\n"), run.standard_error.size() - 2) << run.standard_error;
#else
  EXPECT_EQ(run.standard_error, "price: cannot write the reply: Broken pipe\n");
#endif
  EXPECT_EQ(run.exit_status, 1);
}

// A request typed at a terminal gets its reply when its line ends, and a bad
// area code as soon as it has been read, whatever may follow.
class OpenInputTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OpenInputTest, RepliesWhileInputStaysOpen) {
  RunOptions options;
  options.input_end = InputEnd::kept_open;
  const ProgramRun run = run_program(kProgram, GetParam().request, options);
  ASSERT_TRUE(run.finished) << "price waited for more input";
  EXPECT_EQ(run.standard_output, line(GetParam().reply));
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInputTest,
                         ::testing::Values(RequestCase{"2,3.4\n", "Price: 30.00"},
                                           RequestCase{"7,", "Error in Area"},
                                           RequestCase{"-1,2", "Error in Area"},
                                           RequestCase{"2,x", "Error in Input"}));

// Requests of any length are read in bounded memory: a long request takes no
// more than a short one.
struct LongRequestCase {
  std::string head;
  std::string repeated;  // written kLongRepeat times after the head
  std::string tail;
  std::string reply;
};

constexpr std::size_t kLongRepeat = 16'000'000;

void PrintTo(const LongRequestCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.head) << " + " << kLongRepeat << " x "
       << ::testing::PrintToString(c.repeated) << " + " << ::testing::PrintToString(c.tail);
}

class LongRequestTest : public ::testing::TestWithParam<LongRequestCase> {};

TEST_P(LongRequestTest, RepliesInTheMemoryOfAShortRequest) {
  const LongRequestCase& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Table, LongRequestTest,
                         ::testing::Values(LongRequestCase{"", " ", "2,3.4", "Price: 30.00"},
                                           LongRequestCase{"2,", "\n", "3.4", "Price: 30.00"},
                                           LongRequestCase{"", "0", "2,3.4", "Price: 30.00"},
                                           LongRequestCase{"", "9", ",3.4", "Error in Area"},
                                           LongRequestCase{"2,3.", "3", "", "Price: 30.00"},
                                           LongRequestCase{"2,0.", "0",
                                                           "34e" + std::to_string(kLongRepeat + 1),
                                                           "Price: 30.00"},
                                           LongRequestCase{"2,", "7", "", "Error in Quantity"}));

}  // namespace
}  // namespace price

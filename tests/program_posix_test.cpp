// The built program run as its users run it on POSIX systems: input from
// sockets, closed descriptors and directories, output to /dev/full, under
// resource limits, stopped and continued.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "named_cases.hpp"
#include "program_run.hpp"
#include "request_cases.hpp"
#include "temporary_file.hpp"

namespace price {
namespace {

using testing::CaseName;
using testing::Input;
using testing::InputEnd;
using testing::ProgramRun;
using testing::RequestCase;
using testing::run_program;
using testing::RunOptions;

const std::string kProgram = testing::program_under_test("PRICE_PROGRAM", PRICE_PROGRAM);

// A reply line as the program writes it.
std::string line(const std::string& text) { return text + "\n"; }

RunOptions input_from(Input input) {
  RunOptions options;
  options.input = input;
  return options;
}

RunOptions input_from_path(const std::string& path) {
  RunOptions options;
  options.input_path = path;
  return options;
}

// A read that fails before the reply is decided: no reply, the reason, and
// status 1.
struct ReadFailureCase {
  std::string name;
  RunOptions options;
  std::string input;
  std::string reason;
};

void PrintTo(const ReadFailureCase& c, std::ostream* out) { *out << c.name; }

class ReadFailureTest : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailureTest, GivesNoReplyAndStatusOne) {
  const ReadFailureCase& c = GetParam();
  const ProgramRun run = run_program(kProgram, c.input, c.options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "price: cannot read the request: " + c.reason + "\n");
  EXPECT_EQ(run.exit_status, 1);
}

// A reset connection: the bytes arrive, then the next read fails.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailureTest,
    ::testing::Values(ReadFailureCase{"closed_input", input_from(Input::closed_descriptor), "",
                                      "Bad file descriptor"},
                      ReadFailureCase{"directory", input_from_path("/"), "", "Is a directory"},
                      ReadFailureCase{"reset_at_once", input_from(Input::reset_connection), "",
                                      "Connection reset by peer"},
                      ReadFailureCase{"reset_in_blanks", input_from(Input::reset_connection),
                                      " \n\t", "Connection reset by peer"},
                      ReadFailureCase{"reset_in_area", input_from(Input::reset_connection), "2",
                                      "Connection reset by peer"},
                      ReadFailureCase{"reset_after_comma", input_from(Input::reset_connection),
                                      "2,", "Connection reset by peer"},
                      ReadFailureCase{"reset_in_quantity", input_from(Input::reset_connection),
                                      "2,3.4e", "Connection reset by peer"}),
    CaseName());

// A reply decided before the connection is reset stands: the program never
// needs the rest.
class DecidedReplyTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(DecidedReplyTest, StandsWhenTheConnectionIsThenReset) {
  SCOPED_TRACE("request " + ::testing::PrintToString(GetParam().request));
  RunOptions options = input_from(Input::reset_connection);
  options.output_bytes = line(GetParam().reply).size();
  const ProgramRun run = run_program(kProgram, GetParam().request, options);
  ASSERT_TRUE(run.finished) << "price did not reply before the reset";
  EXPECT_EQ(run.standard_output, line(GetParam().reply));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DecidedReplyTest,
                         ::testing::Values(RequestCase{"area_and_comma", "7,", "Error in Area"},
                                           RequestCase{"area_alone", "-1 ", "Error in Area"},
                                           RequestCase{"letter_quantity", "2,x", "Error in Input"},
                                           RequestCase{"line_end", "2,3.4\n", "Price: 30.00"}),
                         CaseName());

// A non-blocking standard input (O_NONBLOCK on the pipe) makes price wait for
// the rest of its request, not answer what it has so far.
struct LaterInputCase {
  std::string name;
  std::string request;
  testing::WriteSchedule schedule;
  std::string reply;
};

void PrintTo(const LaterInputCase& c, std::ostream* out) { *out << c.name; }

class NonBlockingInputTest : public ::testing::TestWithParam<LaterInputCase> {};

TEST_P(NonBlockingInputTest, WaitsForTheRestOfTheRequest) {
  const LaterInputCase& c = GetParam();
  SCOPED_TRACE("request " + ::testing::PrintToString(c.request));
  RunOptions options = input_from(Input::pipe);
  options.input_nonblocking = true;
  options.input_end = InputEnd::kept_open;
  options.schedule = c.schedule;
  const ProgramRun run = run_program(kProgram, c.request, options);
  ASSERT_TRUE(run.finished) << "price waited for more than its request";
  EXPECT_EQ(run.standard_output, line(c.reply));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

using namespace std::chrono_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, NonBlockingInputTest,
    ::testing::Values(LaterInputCase{"quantity_later", "2,3.4\n", {1, 3, 200ms}, "Price: 30.00"},
                      LaterInputCase{"request_later", "2,3.4\n", {1, 0, 200ms}, "Price: 30.00"},
                      LaterInputCase{"byte_by_byte", " 2, 3.4\n", {8, 1, 10ms}, "Price: 30.00"},
                      LaterInputCase{"exponent_later", "2,34e-1\n", {2, 4, 200ms}, "Price: 30.00"},
                      LaterInputCase{"area_later", "7,1\n", {1, 2, 200ms}, "Error in Area"}),
    CaseName());

// Programs run one after another on one file each take their own request:
// price leaves the file's offset just after what its request used.
TEST(ProgramInputTest, RunsInTurnOnOneFileTakeOneRequestEach) {
  struct Turns {
    std::string requests;
    std::string replies;  // of three runs in turn
  };
  // The character after a number is left for the next run, as the C library's
  // reader leaves it: a sign starts the next area code, a letter stops it.
  for (const Turns& turns :
       {Turns{"7,1\n2,3.4\n0,1\n", "Error in Area\nPrice: 30.00\nPrice: 10.00\n"},
        Turns{"0,1-1,1", "Price: 10.00\nError in Area\nError in Input\n"},
        Turns{"2,3.4x7,1", "Price: 30.00\nError in Input\nError in Input\n"},
        Turns{"9,  3.5\r\n2,3.4\r\n1,2\n", "Error in Area\nPrice: 30.00\nPrice: 14.00\n"}}) {
    SCOPED_TRACE(turns.requests);
    // Standard input shared by the three.
    const ProgramRun shared =
        testing::run_shell_command(R"("$1"; "$1"; "$1")", {kProgram}, turns.requests);
    ASSERT_TRUE(shared.finished);
    EXPECT_EQ(shared.standard_output, turns.replies);
    EXPECT_EQ(shared.standard_error, "");
    EXPECT_EQ(shared.exit_status, 0);

    // The file named on the command line of a group.
    const testing::TemporaryFile requests("requests", turns.requests);
    const ProgramRun group = testing::run_shell_command(R"({ "$1"; "$1"; "$1"; } < "$2")",
                                                        {kProgram, requests.path()}, "");
    ASSERT_TRUE(group.finished);
    EXPECT_EQ(group.standard_output, turns.replies);
    EXPECT_EQ(group.standard_error, "");
    EXPECT_EQ(group.exit_status, 0);
  }
}

// What a run leaves of a file is exactly what follows its request's number
// (after an area error, its quantity), CR and LF included, whichever way the
// request was read.
TEST(ProgramInputTest, LeavesExactlyWhatFollowsTheRequestInAFile) {
  struct Rest {
    std::string requests;
    std::string output;  // the reply, then what cat read after it
  };
  for (const Rest& rest :
       {Rest{"2,3.4\r\nnext", "Price: 30.00\n\r\nnext"},
        Rest{"2,  3.4\nnext", "Price: 30.00\n\nnext"},
        Rest{"9,3.4\r\nnext", "Error in Area\n\r\nnext"},
        Rest{"9,x\nnext", "Error in Area\nx\nnext"}, Rest{"2,3.4e+\nnext", "Price: 30.00\n\nnext"},
        // The same number across the first block's end.
        Rest{std::string(4090, ' ') + "2,3.4e+\nnext", "Price: 30.00\n\nnext"},
        Rest{"2,3.4", "Price: 30.00\n"}}) {
    SCOPED_TRACE(::testing::PrintToString(rest.requests));
    const testing::TemporaryFile requests("rest", rest.requests);
    const ProgramRun run =
        testing::run_shell_command(R"({ "$1"; cat; } < "$2")", {kProgram, requests.path()}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_output, rest.output);
    EXPECT_EQ(run.exit_status, 0);
  }
}

// A small stack (`ulimit -s 64`, `-s 128`) is room enough: a short request, a
// long one read block by block, and one from a file, all answered.
TEST(ProgramMemoryTest, SmallStacksAnswer) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build's frames are larger than the program's";
  }
  const std::string long_request = "2," + std::string(100'000, ' ') + "3.4";
  for (const std::uint64_t kib : {64U, 128U}) {
    RunOptions piped;
    piped.input = Input::pipe;
    piped.limits.stack_bytes = kib * 1024;
    RunOptions from_file;
    from_file.limits = piped.limits;
    for (const RunOptions& options : {piped, from_file}) {
      for (const std::string& request : {std::string("2,3.4\n"), long_request}) {
        const ProgramRun run = run_program(kProgram, request, options);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.standard_output, line("Price: 30.00")) << kib << " KiB";
        EXPECT_EQ(run.exit_status, 0) << kib << " KiB";
      }
    }
  }
}

}  // namespace
}  // namespace price

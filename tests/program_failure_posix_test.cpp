// Failures that both programs meet alike on POSIX systems: a full disk, a
// reader gone while SIGPIPE is ignored, a file size limit, and a stop and
// continue while a socket with a timeout is read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "both_programs.hpp"
#include "named_cases.hpp"
#include "program_run.hpp"

namespace price {
namespace {

using testing::Output;
using testing::ProgramCase;
using testing::ProgramRun;
using testing::RunOptions;

class ProgramOutputFailureTest : public ::testing::TestWithParam<ProgramCase> {};

RunOptions writing_to(Output output, const ProgramCase& c) {
  RunOptions options;
  options.output = output;
  options.arguments = c.arguments;
  return options;
}

// Output that cannot be written for want of space is reported, with status 1.
TEST_P(ProgramOutputFailureTest, FullDiskIsReportedWithStatusOne) {
  const ProgramCase& c = GetParam();
  const ProgramRun run =
      testing::run_program(c.program, c.input, writing_to(Output::full_device, c));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, c.write_failure + "No space left on device\n");
  EXPECT_EQ(run.exit_status, 1);
}

// A reader that has gone away ends the program by SIGPIPE even when SIGPIPE
// comes ignored from the parent, as some runtimes leave it: the failed write
// is seen, and the signal's own action restored.
TEST_P(ProgramOutputFailureTest, ClosedPipeEndsItBySigpipeEvenWhenIgnored) {
  const ProgramCase& c = GetParam();
  std::vector<std::string> arguments{c.program};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ProgramRun run =
      testing::run_shell_command(R"sh(trap '' PIPE; "$@"; echo $? >&2)sh", arguments, c.input,
                                 writing_to(Output::closed_pipe, c));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "141\n");
}

INSTANTIATE_TEST_SUITE_P(Writing, ProgramOutputFailureTest,
                         ::testing::ValuesIn(testing::writing_programs()), testing::CaseName());

// A file size limit on the output is a failed write like any other: no death
// by SIGXFSZ. What was written is the start of the replies, within the limit.
struct FileSizeCase {
  std::string name;
  ProgramCase program;
  std::uint64_t limit_bytes;
  std::size_t input_times;  // the program's input, written so many times
};

void PrintTo(const FileSizeCase& c, std::ostream* out) { *out << c.name; }

class FileSizeLimitTest : public ::testing::TestWithParam<FileSizeCase> {};

TEST_P(FileSizeLimitTest, IsReportedWithStatusOne) {
  const FileSizeCase& c = GetParam();
  RunOptions options;
  options.limits.file_size_bytes = c.limit_bytes;
  const ProgramRun run =
      testing::run_program(c.program.program, {{c.program.input, c.input_times}}, options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, c.program.write_failure + "File too large\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_LE(run.standard_output.size(), c.limit_bytes);
  std::string replies;
  while (replies.size() < run.standard_output.size()) {
    replies += c.program.replies;
  }
  EXPECT_EQ(run.standard_output, replies.substr(0, run.standard_output.size()));
}

std::vector<FileSizeCase> file_size_cases() {
  const std::vector<ProgramCase> programs = testing::answering_programs();
  // price's one reply, under a limit of no byte at all; price-batch's
  // replies, of which the first fit.
  return {{programs[0].name, programs[0], 0, 1}, {programs[1].name, programs[1], 1024, 100'000}};
}

INSTANTIATE_TEST_SUITE_P(Answering, FileSizeLimitTest, ::testing::ValuesIn(file_size_cases()),
                         testing::CaseName());

// Stopped and continued while it waits to read a socket that has a receive
// timeout, the read fails with EINTR: it is made again, and every request
// answered.
class StoppedProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(StoppedProgramTest, StoppedAndContinuedWhileReadingASocketAnswers) {
  const ProgramCase& c = GetParam();
  RunOptions options;
  options.input = testing::Input::timed_socket;
  options.input_delay = std::chrono::milliseconds(600);
  options.stop_after = std::chrono::milliseconds(250);
  const ProgramRun run = testing::run_program(c.program, c.input, options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, c.replies);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Answering, StoppedProgramTest,
                         ::testing::ValuesIn(testing::answering_programs()), testing::CaseName());

}  // namespace
}  // namespace price

// Failures that both programs meet alike, on every system: a reader that has
// gone away.
#include <gtest/gtest.h>

#include "both_programs.hpp"
#include "named_cases.hpp"
#include "program_run.hpp"

namespace price {
namespace {

using testing::ProgramCase;
using testing::ProgramRun;
using testing::RunOptions;

class ProgramFailureTest : public ::testing::TestWithParam<ProgramCase> {};

// A reader that has gone away ends the program as it ends a filter: no
// message, killed by SIGPIPE (status 141 as a shell tells it; the same status
// on Windows, which has no such signal). The replies, the help and the version
// alike.
TEST_P(ProgramFailureTest, ClosedPipeEndsItQuietlyBySigpipe) {
  const ProgramCase& c = GetParam();
  RunOptions options;
  options.output = testing::Output::closed_pipe;
  options.arguments = c.arguments;
  const ProgramRun run = testing::run_program(c.program, c.input, options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 141);
}

INSTANTIATE_TEST_SUITE_P(Writing, ProgramFailureTest,
                         ::testing::ValuesIn(testing::writing_programs()), testing::CaseName());

}  // namespace
}  // namespace price

// price-batch's file operands and thread count, run as a user runs them: files
// named on the command line, `-` for standard input, replies, messages and the
// exit status compared exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "batch_texts.hpp"
#include "line_reference.hpp"
#include "program_run.hpp"
#include "target_system.hpp"
#include "temporary_file.hpp"

namespace price {
namespace {

using testing::as_written;
using testing::many_lines;
using testing::ProgramRun;
using testing::TemporaryFile;

const std::string kProgram =
    testing::program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);

ProgramRun run_with(const std::vector<std::string>& arguments, std::string_view input) {
  return testing::run_with_arguments(kProgram, arguments, input);
}

// Each file in turn, `-` standard input among them; a last line with no LF
// ends at its file's end, so no reply mixes two files' lines.
TEST(BatchOperandsTest, FilesAndStandardInputAreAnsweredInTurn) {
  const TemporaryFile a("a", "2,3.4\n0,");
  const TemporaryFile b("b", "1\n3,2\n");
  const ProgramRun run = run_with({a.path(), "-", b.path()}, "4,1\n7");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output,
            as_written("Price: 30.00\nError in Input\n"  // a: "0," alone
                       "Price: 15.00\nError in Area\n"   // standard input
                       "Error in Input\nPrice: 21.50\n"));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

// `-` named twice reads standard input once: the second finds it at its end,
// as cat does.
TEST(BatchOperandsTest, StandardInputNamedTwiceIsReadToItsEndOnce) {
  const ProgramRun run = run_with({"-", "-"}, "2,3.4\n7,1\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written("Price: 30.00\nError in Area\n"));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

// A file named twice is read twice; an empty one adds nothing.
TEST(BatchOperandsTest, FileNamedTwiceIsAnsweredTwice) {
  const TemporaryFile a("twice", "2,3.4\n");
  const TemporaryFile empty("empty", "");
  const ProgramRun run = run_with({a.path(), empty.path(), a.path()}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written("Price: 30.00\nPrice: 30.00\n"));
  EXPECT_EQ(run.exit_status, 0);
}

// One that cannot be opened is named with the reason; the others are
// answered, and the status is 1 at the end, as cat does.
TEST(BatchOperandsTest, MissingFileIsNamedAndTheOthersAnswered) {
  const TemporaryFile a("present", "2,3.4\n");
  const std::string missing = a.path() + "_missing";
  const ProgramRun run = run_with({missing, a.path(), missing}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written("Price: 30.00\n"));
  const std::string message = "price-batch: " + missing + ": No such file or directory\n";
  EXPECT_EQ(run.standard_error, as_written(message + message));
  EXPECT_EQ(run.exit_status, 1);
}

// `--` ends the options: a file may be named like one.
TEST(BatchOperandsTest, DoubleDashEndsTheOptions) {
  const ProgramRun run = run_with({"--", "-T"}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, as_written("price-batch: -T: No such file or directory\n"));
  EXPECT_EQ(run.exit_status, 1);
}

// Every thread count gives the same replies, from a file operand and from
// standard input.
TEST(BatchOperandsTest, EveryThreadCountGivesTheSameReplies) {
  const std::string lines = many_lines();
  const std::string expected = as_written(testing::line_replies(lines));
  const TemporaryFile file("threads", lines);
  for (const std::vector<std::string>& option :
       {std::vector<std::string>{"-T", "1"}, std::vector<std::string>{"-T", "3"},
        std::vector<std::string>{"--threads=2"}, std::vector<std::string>{"-T0"},
        std::vector<std::string>{"--threads", "1000"}, std::vector<std::string>{"-T99999999999"},
        std::vector<std::string>{"-T", "99999999999999999999"}}) {
    std::vector<std::string> with_file = option;
    with_file.push_back(file.path());
    for (const ProgramRun& run : {run_with(option, lines), run_with(with_file, "")}) {
      ASSERT_TRUE(run.finished) << option.back();
      EXPECT_TRUE(run.standard_output == expected) << option.back();
      EXPECT_EQ(run.standard_error, "") << option.back();
      EXPECT_EQ(run.exit_status, 0) << option.back();
    }
  }
}

// A bad thread count is refused by value, with the usage line.
TEST(BatchOperandsTest, BadThreadCountIsRefused) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-T", "x"}, std::vector<std::string>{"-T", "-1"},
        std::vector<std::string>{"--threads="}, std::vector<std::string>{"-T9999999999x"}}) {
    const ProgramRun run = run_with(arguments, "2,3.4\n");
    const std::string value = arguments.back() == "--threads=" ? ""
                              : arguments.size() == 2          ? arguments.back()
                                                               : arguments.back().substr(2);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              as_written("price-batch: invalid thread count: '" + value + "'\n" +
                         "usage: price-batch [-P] [-T N | --threads=N] [FILE]... | --help | "
                         "--version\n" +
                         "Try 'price-batch --help' for more information.\n"));
    EXPECT_EQ(run.exit_status, 2);
  }
  const ProgramRun bare = run_with({"-T"}, "2,3.4\n");
  EXPECT_EQ(
      bare.standard_error.rfind(as_written("price-batch: option requires a thread count: -T\n"), 0),
      0U);
  EXPECT_EQ(bare.exit_status, 2);
}

// The help, whole, in the words of the system the program was built for: a
// line dropped or changed fails here.
TEST(BatchOperandsTest, HelpIsTheWholeText) {
  const ProgramRun run = run_with({"--help"}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written(testing::file_text(PRICE_BATCH_HELP_TEXT)));
  EXPECT_EQ(run.exit_status, 0);
}

// --progress with standard error no terminal: the replies as without it, and
// one plain line at the end, of all the files together.
TEST(BatchOperandsTest, ProgressOffATerminalIsOneLineAtTheEnd) {
  const TemporaryFile a("progress_a", "2,3.4\n0,");
  const TemporaryFile b("progress_b", "1\n3,2\n");
  const ProgramRun plain = run_with({a.path(), b.path()}, "");
  for (const char* const option : {"--progress", "-P", "--prog"}) {
    const ProgramRun run = run_with({option, a.path(), b.path()}, "");
    ASSERT_TRUE(run.finished) << option;
    EXPECT_EQ(run.standard_output, plain.standard_output) << option;
    EXPECT_EQ(run.exit_status, 0) << option;
    const std::string line_end = as_written("\n");
    const std::string& error = run.standard_error;
    ASSERT_GE(error.size(), line_end.size()) << option;
    EXPECT_EQ(error.compare(error.size() - line_end.size(), line_end.size(), line_end), 0) << error;
    const std::string line = error.substr(0, error.size() - line_end.size());
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
        << "redrawn or more than one line: " << error;
    EXPECT_EQ(line.rfind("price-batch: 14 B of 14 B  100%  4 lines  ", 0), 0U) << error;
    EXPECT_NE(line.find(" s"), std::string::npos) << error;
  }
  // A file that is not there counts for nothing: it is named, and the rest
  // still have their total.
  const std::string missing = ::testing::TempDir() + "price_batch_progress_no_such_file";
  const ProgramRun with_missing = run_with({"-P", a.path(), missing, b.path()}, "");
  ASSERT_TRUE(with_missing.finished);
  EXPECT_EQ(with_missing.standard_output, plain.standard_output);
  EXPECT_EQ(with_missing.exit_status, 1);
  EXPECT_NE(with_missing.standard_error.find(
                as_written("price-batch: " + missing + ": No such file or directory\n" +
                           "price-batch: 14 B of 14 B  100%  4 lines  ")),
            std::string::npos)
      << with_missing.standard_error;
  // Standard input from a pipe: its size is not known, so no total.
  testing::RunOptions pipe;
  pipe.input = testing::Input::pipe;
  pipe.arguments = {"-P"};
  const ProgramRun piped = testing::run_program(kProgram, "2,3.4\n7,1\n", pipe);
  ASSERT_TRUE(piped.finished);
  EXPECT_EQ(piped.standard_output, as_written("Price: 30.00\nError in Area\n"));
  EXPECT_EQ(piped.standard_error.rfind("price-batch: 10 B  2 lines  ", 0), 0U)
      << piped.standard_error;
}

// -? is --help, as Windows users ask for it; /? too on Windows.
TEST(BatchOperandsTest, QuestionMarkIsHelp) {
  std::vector<std::string> asks{"-?"};
  if (testing::target_system() == testing::System::windows) {
    asks.emplace_back("/?");
  }
  const ProgramRun help = run_with({"--help"}, "");
  for (const std::string& argument : asks) {
    const ProgramRun run = run_with({argument}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_status, 0) << argument;
    EXPECT_EQ(run.standard_output, help.standard_output) << argument;
    EXPECT_EQ(run.standard_error, "") << argument;
  }
}

// The sample file that the README answers first holds every kind of reply,
// and lines that end in CR LF, and gets the replies the rule gives.
TEST(BatchOperandsTest, SampleRequestsShowEveryKindOfReply) {
  std::ifstream file(PRICE_SAMPLE_REQUESTS, std::ios::binary);
  ASSERT_TRUE(file) << PRICE_SAMPLE_REQUESTS;
  const std::string requests{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(requests.find("\r\n"), std::string::npos);
  const std::string expected = testing::line_replies(requests);
  for (const char* const kind :
       {"Price: ", "Error in Area\n", "Error in Input\n", "Error in Quantity\n"}) {
    EXPECT_NE(expected.find(kind), std::string::npos) << kind;
  }
  const ProgramRun run = run_with({PRICE_SAMPLE_REQUESTS}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written(expected));
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
}  // namespace price

// Runs price-batch as its users do: bytes on standard input, the replies, the
// messages and the exit status compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "batch_texts.hpp"
#include "line_reference.hpp"
#include "named_cases.hpp"
#include "program_run.hpp"
#include "target_system.hpp"

namespace price {
namespace {

using testing::CaseName;
using testing::describe;
using testing::InputEnd;
using testing::ProgramRun;
using testing::run_program;
using testing::RunOptions;
using testing::utf16_text;

const std::string kProgram =
    testing::program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);

using testing::as_written;

struct BatchCase {
  std::string name;
  std::string input;
  std::string replies;  // with LF line ends
};

// The case's name, which test runners show with it; its failures show its input.
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class BatchProgramTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchProgramTest, RepliesLineByLine) {
  SCOPED_TRACE("input " + describe(GetParam().input));
  const ProgramRun run = run_program(kProgram, GetParam().input);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, as_written(GetParam().replies));
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
  // The contract itself: each reply is the single-request answer to its line.
  EXPECT_EQ(GetParam().replies, testing::line_replies(GetParam().input));
}

const std::string kLongDigits(100'000, '7');

INSTANTIATE_TEST_SUITE_P(
    Table, BatchProgramTest,
    ::testing::Values(
        BatchCase{"empty", "", ""}, BatchCase{"empty_line", "\n", "Error in Input\n"},
        BatchCase{"no_line_end", "2,3.4", "Price: 30.00\n"},
        BatchCase{"line_end", "2,3.4\n", "Price: 30.00\n"},
        BatchCase{"cr_lf", "2,3.4\r\n0,1\r\n", "Price: 30.00\nPrice: 10.00\n"},
        BatchCase{"cr_lf_alone", "\r\n", "Error in Input\n"},
        BatchCase{"empty_lines_around", "\n\n2,3.4\n\n",
                  "Error in Input\nError in Input\nPrice: 30.00\nError in Input\n"},
        BatchCase{"area_errors", "5,1\n-1,1\n7,\n4294967298,1\n7",
                  "Error in Area\nError in Area\nError in Area\nError in Area\nError in Area\n"},
        BatchCase{"input_errors", "x,1\n2\n2 ,3.4\n2,\n2,x\n2,0x1p3\n2,inf\n2,nan\n",
                  "Error in Input\nError in Input\nError in Input\nError in Input\n"
                  "Error in Input\nError in Input\nError in Input\nError in Input\n"},
        BatchCase{"quantity_errors", "1,1e50\n2,2147483647\n0,-21474838\n",
                  "Error in Quantity\nError in Quantity\nError in Quantity\n"},
        BatchCase{"prices", "2,3.4 and the rest\n0,32.01\n2,1.01\n3,0\n0,-2\n",
                  "Price: 30.00\nPrice: 103.00\nPrice: 20.00\nPrice: 8.50\nPrice: 1.00\n"},
        // A line ends its request: a quantity on the next line is no quantity.
        BatchCase{"quantity_on_next_line", "2,\n3.4\n", "Error in Input\nError in Input\n"},
        // Lines longer than the program reads at once, between ordinary ones.
        BatchCase{"long_lines_between", "0,1\n2,3." + kLongDigits + "\n" + kLongDigits + ",1\n4,0",
                  "Price: 10.00\nPrice: 30.00\nError in Area\nPrice: 5.00\n"},
        BatchCase{"long_quantities", "2," + kLongDigits + "\n2,0." + kLongDigits + "\n",
                  "Error in Quantity\nPrice: 15.00\n"}),
    CaseName());

// Many generated lines, with long ones among them, so that lines straddle the
// chunks the program reads and answers, on several threads where it has them.
TEST(BatchProgramOrderTest, RepliesInInputOrderAcrossChunks) {
  testing::RequestGenerator generator(20261224);
  std::string input;
  for (int i = 0; i < 150'000; ++i) {
    input += generator.request();
    input += '\n';
    if (i % 20'000 == 7) {
      input += "2," + std::string(static_cast<std::size_t>(30'000 + i % 7), '1') + "\n";
    }
  }
  const ProgramRun run = run_program(kProgram, input);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  const std::string expected = as_written(testing::line_replies(input));
  ASSERT_EQ(run.standard_output.size(), expected.size());
  EXPECT_TRUE(run.standard_output == expected) << "the replies differ";
}

// Lines so short that their replies outgrow the space kept for them: every one
// is still answered, in order.
TEST(BatchProgramOrderTest, AnswersRunsOfEmptyLines) {
  constexpr std::size_t kLines = 300'000;
  const ProgramRun run = run_program(kProgram, {{"0,1\n"}, {"\n", kLines}, {"4,0"}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  std::string expected = "Price: 10.00\n";
  for (std::size_t i = 0; i < kLines; ++i) {
    expected += "Error in Input\n";
  }
  expected += "Price: 5.00\n";
  EXPECT_TRUE(run.standard_output == as_written(expected)) << "the replies differ";
}

// A line typed at a terminal, or sent by a coprocess, is answered at once.
TEST(BatchProgramInputTest, RepliesWhileInputStaysOpen) {
  RunOptions options;
  options.input_end = InputEnd::open_until_output;
  const std::string expected = as_written("Price: 30.00\nError in Area\n");
  options.output_bytes = expected.size();
  const ProgramRun run = run_program(kProgram, "2,3.4\n7,1\n", options);
  ASSERT_TRUE(run.finished) << "price-batch waited for more input before replying";
  EXPECT_EQ(run.standard_output, expected);
  EXPECT_EQ(run.exit_status, 0);
}

TEST(BatchProgramCommandLineTest, HelpVersionAndUnknownArguments) {
  RunOptions help;
  help.arguments = {"--help"};
  const ProgramRun help_run = run_program(kProgram, "2,3.4\n", help);
  EXPECT_EQ(help_run.exit_status, 0);
  EXPECT_EQ(help_run.standard_output.rfind(as_written("usage: price-batch "), 0), 0U);
  EXPECT_EQ(help_run.standard_error, "");

  RunOptions version;
  version.arguments = {"--version"};
  const ProgramRun version_run = run_program(kProgram, "", version);
  EXPECT_EQ(version_run.exit_status, 0);
  // The GNU form: name and version, then a copyright line and the licence.
  EXPECT_EQ(version_run.standard_output,
            as_written("price-batch (price) " PRICE_VERSION "\n"
                       "Copyright (C) 2026 The price developers\n"
                       "License MIT: <https://opensource.org/licenses/MIT>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n"));
  EXPECT_EQ(version_run.standard_error, "");

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"-h"},
        std::vector<std::string>{"-T", "x"}, std::vector<std::string>{"--help", "--version"}}) {
    RunOptions refused;
    refused.arguments = arguments;
    const ProgramRun run = run_program(kProgram, "2,3.4\n", refused);
    EXPECT_EQ(run.exit_status, 2) << arguments.back();
    EXPECT_EQ(run.standard_output, "") << arguments.back();
    EXPECT_NE(run.standard_error.find("usage: price-batch"), std::string::npos) << arguments.back();
    // As GNU tools end a refusal: its last line says where to read more.
    const std::string last_line = as_written("Try 'price-batch --help' for more information.\n");
    EXPECT_TRUE(run.standard_error.size() >= last_line.size() &&
                run.standard_error.compare(run.standard_error.size() - last_line.size(),
                                           last_line.size(), last_line) == 0)
        << run.standard_error;
  }

  // A long option shortened to a prefix of its own names it.
  RunOptions shortened;
  shortened.arguments = {"--thr=2"};
  const ProgramRun shortened_run = run_program(kProgram, "2,3.4\n7,1\n", shortened);
  EXPECT_EQ(shortened_run.exit_status, 0);
  EXPECT_EQ(shortened_run.standard_output, as_written("Price: 30.00\nError in Area\n"));
  RunOptions with_value;
  with_value.arguments = {"--vers=1"};
  const ProgramRun with_value_run = run_program(kProgram, "", with_value);
  EXPECT_EQ(with_value_run.exit_status, 2);
  EXPECT_EQ(with_value_run.standard_error.rfind(
                as_written("price-batch: option '--version' doesn't allow an argument\n"), 0),
            0U)
      << with_value_run.standard_error;
}

// The help speaks of the keys and tools of the system it runs on.
TEST(BatchProgramCommandLineTest, HelpSpeaksThePlatformsWords) {
  RunOptions help;
  help.arguments = {"--help"};
  const ProgramRun run = run_program(kProgram, "", help);
  EXPECT_EQ(run.exit_status, 0);
  struct Words {
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  const Words windows{{"Ctrl-Z, then Enter", "/?", "Task Manager"}, {"Ctrl-D", "pidof", "SIGPIPE"}};
  const Words posix{{"Ctrl-D", "pv -d", "SIGPIPE"}, {"Ctrl-Z", "/?", "Task Manager"}};
  const Words& expected = testing::target_system() == testing::System::windows ? windows : posix;
  for (const std::string& words : expected.says) {
    EXPECT_NE(run.standard_output.find(words), std::string::npos) << words;
  }
  for (const std::string& words : expected.never) {
    EXPECT_EQ(run.standard_output.find(words), std::string::npos) << words;
  }
}

// Bounded memory: a 16 MB line, or two million lines, take no more memory than
// a few lines do. Each thread that answers has chunks and a stack of its own
// (under Wine, more of its own), and how many start depends on the cores and
// on how fast the input comes: the runs have four at most, so that what is
// measured is what the lines take.
TEST(BatchProgramMemoryTest, LongLinesAndManyLinesTakeTheMemoryOfAFew) {
  RunOptions four_threads;
  four_threads.arguments = {"--threads=4"};
  const ProgramRun short_run = run_program(kProgram, "2,3.4\n0,1\n7,1\n", four_threads);
  ASSERT_TRUE(short_run.finished);

  const ProgramRun long_line =
      run_program(kProgram, {{"0,1\n2,3."}, {"4", 16'000'000}, {"\n4,0\n"}}, four_threads);
  ASSERT_TRUE(long_line.finished);
  EXPECT_EQ(long_line.standard_output, as_written("Price: 10.00\nPrice: 30.00\nPrice: 5.00\n"));

  constexpr std::size_t kLines = 2'000'000;
  const ProgramRun many_lines =
      run_program(kProgram, {{"2,3.4\n4,17.25\n", kLines / 2}}, four_threads);
  ASSERT_TRUE(many_lines.finished);
  EXPECT_EQ(many_lines.exit_status, 0);
  EXPECT_EQ(many_lines.standard_output.size(),
            kLines / 2 * as_written("Price: 30.00\nPrice: 185.00\n").size());

  // A program that kept the line or the replies would need 16 MB or more; the
  // margin leaves room for the threads' stacks and for noise (Wine's loader).
  constexpr std::int64_t kMarginKib = std::int64_t{12} * 1024;
  for (const ProgramRun* run : {&long_line, &many_lines}) {
    if (run->peak_memory_kib != 0 && short_run.peak_memory_kib != 0) {
      EXPECT_LT(run->peak_memory_kib, short_run.peak_memory_kib + kMarginKib);
    }
  }
}

// UTF-16 lines of 32 MB and 16 MB, one with a character beyond ASCII at its
// end, after a whole request: their replies, those of the same text in UTF-8,
// in the memory of a few lines.
TEST(BatchProgramMemoryTest, LongUtf16LinesTakeTheMemoryOfAFew) {
  const ProgramRun short_run = run_program(kProgram, utf16_text("2,3.4\n0,1\n", true));
  ASSERT_TRUE(short_run.finished);
  const std::string start = utf16_text("0,1\n2,3.", true);
  const std::string four("4\0", 2);
  const std::string request_then_blank =
      utf16_text("\n2,3.4", true).substr(2) + std::string(" \0", 2);
  const std::string blank(" \0", 2);
  const std::string e_acute("\xE9\0\n\0", 4);
  const ProgramRun run = run_program(
      kProgram, {{start}, {four, 16'000'000}, {request_then_blank}, {blank, 8'000'000}, {e_acute}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, as_written("Price: 10.00\nPrice: 30.00\nPrice: 30.00\n"));
  constexpr std::int64_t kMarginKib = std::int64_t{12} * 1024;
  if (run.peak_memory_kib != 0 && short_run.peak_memory_kib != 0) {
    EXPECT_LT(run.peak_memory_kib, short_run.peak_memory_kib + kMarginKib);
  }
}

// --help and --version stand alone: beside any other argument they are
// refused, and the message says so, naming both.
TEST(BatchProgramCommandLineTest, HelpAndVersionStandAlone) {
  struct Refused {
    std::vector<std::string> arguments;
    std::string message;
  };
  for (const Refused& refused :
       {Refused{{"--version", "extra"}, "--version stands alone; it cannot be given with 'extra'"},
        Refused{{"--help", "x"}, "--help stands alone; it cannot be given with 'x'"},
        Refused{{"--version", "-T", "2"}, "--version stands alone; it cannot be given with '-T'"},
        Refused{{"requests", "-?"}, "-? stands alone; it cannot be given with 'requests'"}}) {
    RunOptions options;
    options.arguments = refused.arguments;
    const ProgramRun run = run_program(kProgram, "2,3.4\n", options);
    EXPECT_EQ(run.exit_status, 2) << refused.message;
    EXPECT_EQ(run.standard_output, "") << refused.message;
    EXPECT_EQ(run.standard_error,
              as_written("price-batch: " + refused.message + "\n" +
                         "usage: price-batch [-P] [-T N | --threads=N] [FILE]... | --help | "
                         "--version\n" +
                         "Try 'price-batch --help' for more information.\n"));
  }
}

}  // namespace
}  // namespace price

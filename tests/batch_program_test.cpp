// Runs price-batch as its users do: bytes on standard input, the replies, the
// messages and the exit status compared exactly.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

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

#include "line_reference.hpp"
#include "program_run.hpp"
#include "request_generator.hpp"

namespace price {
namespace {

using testing::InputEnd;
using testing::Output;
using testing::ProgramRun;
using testing::run_program;
using testing::RunOptions;

const std::string kProgram =
    testing::program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);

using testing::as_written;

// Names each case of a table by its `name`, in letters, digits and underscores.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

struct BatchCase {
  std::string name;
  std::string input;
  std::string replies;  // with LF line ends
};

// The case's name, which test runners show with it; its failures show its input.
void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

std::string describe(std::string_view input) {
  constexpr std::size_t kShown = 40;  // long inputs are named by their start
  std::string text = ::testing::PrintToString(std::string(input.substr(0, kShown)));
  if (input.size() > kShown) {
    text += "... (" + std::to_string(input.size()) + " bytes)";
  }
  return text;
}

// Text in UTF-16 after its byte order mark, each byte a character.
std::string utf16_text(std::string_view bytes, bool little_endian) {
  std::string text = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : bytes) {
    text += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return text;
}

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
#ifdef _WIN32
  const std::vector<std::string> says{"Ctrl-Z, then Enter", "/?", "Task Manager"};
  const std::vector<std::string> never{"Ctrl-D", "pidof", "SIGPIPE"};
#else
  const std::vector<std::string> says{"Ctrl-D", "pv -d", "SIGPIPE"};
  const std::vector<std::string> never{"Ctrl-Z", "/?", "Task Manager"};
#endif
  for (const std::string& words : says) {
    EXPECT_NE(run.standard_output.find(words), std::string::npos) << words;
  }
  for (const std::string& words : never) {
    EXPECT_EQ(run.standard_output.find(words), std::string::npos) << words;
  }
}

// A reader that has had enough ends price-batch as it ends a filter: no
// message, killed by SIGPIPE (status 141 as a shell tells it; the same status
// on Windows, which has no such signal). The replies, the help and the
// version alike.
TEST(BatchProgramFailureTest, ClosedPipeEndsItQuietlyBySigpipe) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"--version"}, std::vector<std::string>{"-", "-"}}) {
    RunOptions options;
    options.output = Output::closed_pipe;
    options.arguments = arguments;
    const ProgramRun run = run_program(kProgram, "2,3.4\n", options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error, "") << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.exit_status, 141) << ::testing::PrintToString(arguments);
  }
}

#ifndef _WIN32
TEST(BatchProgramFailureTest, FullDiskIsReportedWithStatusOne) {
  RunOptions options;
  options.output = Output::full_device;
  const ProgramRun run = run_program(kProgram, "2,3.4\n0,1\n", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price-batch: cannot write the replies: No space left on device\n");
  EXPECT_EQ(run.exit_status, 1);
}

TEST(BatchProgramFailureTest, UnreadableInputIsReportedWithStatusOne) {
  RunOptions options;
  options.input_path = "/";
  const ProgramRun run = run_program(kProgram, "", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "price-batch: cannot read the requests: Is a directory\n");
  EXPECT_EQ(run.exit_status, 1);
}
#endif

// Bounded memory: a 16 MB line, or two million lines, take no more memory than
// a few lines do.
TEST(BatchProgramMemoryTest, LongLinesAndManyLinesTakeTheMemoryOfAFew) {
  const ProgramRun short_run = run_program(kProgram, "2,3.4\n0,1\n7,1\n");
  ASSERT_TRUE(short_run.finished);

  const ProgramRun long_line =
      run_program(kProgram, {{"0,1\n2,3."}, {"4", 16'000'000}, {"\n4,0\n"}});
  ASSERT_TRUE(long_line.finished);
  EXPECT_EQ(long_line.standard_output, as_written("Price: 10.00\nPrice: 30.00\nPrice: 5.00\n"));

  constexpr std::size_t kLines = 2'000'000;
  const ProgramRun many_lines = run_program(kProgram, {{"2,3.4\n4,17.25\n", kLines / 2}});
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

// UTF-16 lines of 32 MB and 16 MB, one with a character beyond 127 at its
// end, after a whole request: their replies, in the memory of a few lines.
TEST(BatchProgramMemoryTest, LongUtf16LinesTakeTheMemoryOfAFew) {
  const ProgramRun short_run = run_program(kProgram, utf16_text("2,3.4\n0,1\n", true));
  ASSERT_TRUE(short_run.finished);
  const std::string start = utf16_text("0,1\n2,3.", true);
  const std::string four("4\0", 2);
  const std::string request_then_blank =
      utf16_text("\n2,3.4", true).substr(2) + std::string(" \0", 2);
  const std::string blank(" \0", 2);
  const std::string refused("\xE9\0\n\0", 4);
  const ProgramRun run = run_program(
      kProgram, {{start}, {four, 16'000'000}, {request_then_blank}, {blank, 8'000'000}, {refused}});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_output, as_written("Price: 10.00\nPrice: 30.00\nError in Input\n"));
  constexpr std::int64_t kMarginKib = std::int64_t{12} * 1024;
  if (run.peak_memory_kib != 0 && short_run.peak_memory_kib != 0) {
    EXPECT_LT(run.peak_memory_kib, short_run.peak_memory_kib + kMarginKib);
  }
}

// An argument after an option is refused, and named.
TEST(BatchProgramCommandLineTest, ArgumentAfterAnOptionIsRefusedByName) {
  for (const char* const option : {"--version", "--help"}) {
    RunOptions refused;
    refused.arguments = {option, "extra"};
    const ProgramRun run = run_program(kProgram, "2,3.4\n", refused);
    EXPECT_EQ(run.exit_status, 2) << option;
    EXPECT_EQ(run.standard_output, "") << option;
    EXPECT_EQ(run.standard_error.rfind(as_written("price-batch: unknown argument: extra\n"), 0), 0U)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find("usage: price-batch"), std::string::npos) << option;
  }
}

#ifndef _WIN32
using namespace std::chrono_literals;
using testing::Input;
using testing::WriteSchedule;

// Compares replies, and names the first line where they differ.
::testing::AssertionResult same_replies(const std::string& got, const std::string& expected) {
  if (got == expected) {
    return ::testing::AssertionSuccess();
  }
  const auto parted = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(parted.first - got.begin());
  const std::size_t line_start = at == 0 ? 0 : got.rfind('\n', at - 1) + 1;
  const auto line_number =
      std::count(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return ::testing::AssertionFailure()
         << "the replies differ at line " << line_number + 1 << ": "
         << ::testing::PrintToString(got.substr(line_start, 40)) << " where "
         << ::testing::PrintToString(expected.substr(line_start, 40)) << " was due (" << got.size()
         << " bytes where " << expected.size() << " were due)";
}

// A line of 60 to 140 KB that the program reads past in pieces: digits,
// blanks or text, before, in or after a request.
std::string long_line(std::mt19937_64& random) {
  const std::size_t length = std::uniform_int_distribution<std::size_t>(60'000, 140'000)(random);
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      return "2," + std::string(length, '7');
    case 1:
      return "2,0." + std::string(length, '3') + "e2";
    case 2:
      return std::string(length, ' ') + "3,2.3\r";
    case 3:
      return "4,17.25 " + std::string(length, 'x');
    case 4:
      return std::string(length, '0') + "1,2";
    case 5:
      return "0," + std::string(length, '0') + "5";
    default:
      return std::string(length, '9') + ",1";
  }
}

// Generated requests, one a line (a request may hold line ends of its own),
// with a long line in place of about one in `long_every` (none with 0).
std::string generated_lines(std::uint64_t start, std::size_t lines, std::size_t long_every) {
  testing::RequestGenerator generator(start);
  std::mt19937_64 random(~start);  // apart from the generator's own
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    if (long_every != 0 && std::uniform_int_distribution<std::size_t>(1, long_every)(random) == 1) {
      text += long_line(random);
    } else {
      text += generator.request();
    }
    text += '\n';
  }
  return text;
}

// Generated requests with no line ends of their own: exactly `lines` lines.
std::string short_lines(std::uint64_t start, std::size_t lines) {
  testing::RequestGenerator generator(start);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string request = generator.request();
    std::replace(request.begin(), request.end(), '\n', ' ');
    text += request + '\n';
  }
  return text;
}

RunOptions through_pipe(const WriteSchedule& schedule, bool nonblocking = false) {
  RunOptions options;
  options.input = Input::pipe;
  options.schedule = schedule;
  options.input_nonblocking = nonblocking;
  return options;
}

// Standard output a non-blocking pipe that this process starts to read only
// after a while, when the program has long found it full.
RunOptions read_late(RunOptions options) {
  options.output = Output::pipe;
  options.output_nonblocking = true;
  options.drain_delay = 300ms;
  return options;
}

// A few lines a write with pauses, then a flood of writes of up to 256 KiB.
const WriteSchedule kSlowThenFlood{20, 0, 5ms, std::size_t{256} * 1024, 7};

// How the input arrives and the output leaves: however it is, every line gets
// its reply, in order.
struct Arrival {
  std::string name;
  RunOptions options;
};

void PrintTo(const Arrival& arrival, std::ostream* out) { *out << arrival.name; }

std::vector<Arrival> arrivals() {
  return {
      {"from_a_file", {}},
      {"pipe_at_once", through_pipe({})},
      {"pipe_slow_then_flood", through_pipe(kSlowThenFlood)},
      {"pipe_small_writes", through_pipe({0, 1, 0ms, 300, 11})},
      {"pipe_one_byte_writes", through_pipe({0, 1, 0ms, 1, 1})},
      {"nonblocking_pipe", through_pipe(kSlowThenFlood, true)},
      {"nonblocking_output_read_late", read_late({})},
      {"nonblocking_both_ends", read_late(through_pipe(kSlowThenFlood, true))},
  };
}

class BatchArrivalTest : public ::testing::TestWithParam<Arrival> {};

void expect_replies(const std::string& input, const RunOptions& options) {
  const ProgramRun run = run_program(kProgram, input, options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(same_replies(run.standard_output, testing::line_replies(input)));
}

// A 70 KB line, 100 short lines, a 70 KB line: 102 replies.
TEST_P(BatchArrivalTest, AnswersLongShortAndLongLines) {
  const std::string input = "2," + std::string(70'000, '0') + "3.4\n" + short_lines(102, 100) +
                            std::string(70'000, ' ') + "4,17.25\n";
  const std::string replies = testing::line_replies(input);
  ASSERT_EQ(std::count(replies.begin(), replies.end(), '\n'), 102);
  ASSERT_EQ(replies.substr(0, 13), "Price: 30.00\n");
  expect_replies(input, GetParam().options);
}

TEST_P(BatchArrivalTest, AnswersGeneratedLines) {
  expect_replies(generated_lines(3003, 3000, 0), GetParam().options);
}

// Requests as Windows tools write them: after a UTF-8 byte order mark
// (Notepad), or in UTF-16 after its mark (PowerShell 5.1's `>`), little- or
// big-endian. Each gets the replies of the same requests in plain bytes, from
// a file (read at offsets, past the mark) and through pipes; in UTF-16 a
// character beyond 127 refuses its line, even after a whole request.
TEST_P(BatchArrivalTest, MarkedTextGetsTheRepliesOfThePlainBytes) {
  // Lines of more characters than the UTF-16 decoder holds are handed on in
  // short form: the second one's quantity needs nine digits to read back.
  const std::string plain = short_lines(2025, 15'000) + std::string(70'000, ' ') + "4,17.25\n" +
                            "2," + std::string(70'000, ' ') + "1023.99994\n" + short_lines(7, 100);
  const std::string expected = testing::line_replies(plain);
  const std::string refused_utf16_le = std::string(
      "2\0,\0"
      "3\0.\0"
      "4\0\xE9\0\n\0",
      14);
  const std::string refused_utf16_be = std::string(
      "\0"
      "2\0,\0"
      "3\0.\0"
      "4\0\xE9\0\n",
      14);
  const struct {
    const char* name;
    std::string input;
    std::string replies;
  } encodings[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + plain, expected},
      {"UTF-16LE", utf16_text(plain, true) + refused_utf16_le, expected + "Error in Input\n"},
      {"UTF-16BE", utf16_text(plain, false) + refused_utf16_be, expected + "Error in Input\n"},
  };
  for (const auto& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    const ProgramRun run = run_program(kProgram, encoding.input, GetParam().options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_TRUE(same_replies(run.standard_output, encoding.replies));
  }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, BatchArrivalTest, ::testing::ValuesIn(arrivals()), CaseName());

// Many generated lines with long ones among them (about one line in 4,000,
// some 10 MB of the input's 18), through a pipe that starts slowly and then
// floods: the replies of the same bytes from a file.
TEST(BatchProgramPipeTest, FloodOfGeneratedLinesGetsTheRepliesOfAFile) {
  const std::string input = generated_lines(20260424, 400'000, 4'000);
  const std::string expected = testing::line_replies(input);
  const ProgramRun piped =
      run_program(kProgram, input, through_pipe({30, 0, 5ms, std::size_t{256} * 1024, 3}));
  ASSERT_TRUE(piped.finished);
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.standard_error, "");
  EXPECT_TRUE(same_replies(piped.standard_output, expected));

  const ProgramRun from_file = run_program(kProgram, input);
  ASSERT_TRUE(from_file.finished);
  EXPECT_EQ(from_file.exit_status, 0);
  EXPECT_TRUE(same_replies(from_file.standard_output, piped.standard_output));
}

// A file whose offset stands after its first line, as the shell's read leaves
// it: the lines after it are answered, on every thread, and the offset is left
// at the end, as a reader of the whole file leaves it.
TEST(BatchProgramInputTest, FileIsAnsweredFromItsOffsetToItsEnd) {
  const std::string lines = generated_lines(20261222, 100'000, 20'000);
  const std::string path =
      ::testing::TempDir() + "price_batch_requests_" + std::to_string(::getpid());
  {
    std::ofstream file(path, std::ios::binary);
    file << "first line, read by the shell\n" << lines;
  }
  const ProgramRun run = testing::run_shell_command(
      R"sh({ read -r first; "$1"; echo "after: $(cat)"; } < "$2")sh", {kProgram, path}, "");
  std::remove(path.c_str());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(same_replies(run.standard_output, testing::line_replies(lines) + "after: \n"));
}

// A coprocess keeps the input open after its lines: every reply comes before
// the input ends.
TEST(BatchProgramInputTest, CoprocessGetsEveryReplyWhileInputStaysOpen) {
  const std::string input = generated_lines(4040, 40'000, 0);
  const std::string expected = testing::line_replies(input);
  for (const bool nonblocking : {false, true}) {
    RunOptions options = through_pipe({0, 1, 0ms, std::size_t{64} * 1024, 5}, nonblocking);
    options.input_end = InputEnd::open_until_output;
    options.output_bytes = expected.size();
    const ProgramRun run = run_program(kProgram, input, options);
    EXPECT_TRUE(run.finished) << "price-batch held replies back until its input ended"
                              << (nonblocking ? " (non-blocking input)" : "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(same_replies(run.standard_output, expected));
  }
}

// On a non-blocking input, a line that comes in pieces is answered once whole.
TEST(BatchProgramInputTest, NonBlockingInputWaitsForTheRestOfALine) {
  const std::string expected = "Price: 30.00\nPrice: 10.00\nError in Area\n";
  RunOptions options = through_pipe({3, 3, 150ms}, true);
  options.input_end = InputEnd::open_until_output;
  options.output_bytes = expected.size();
  const ProgramRun run = run_program(kProgram, "2,3.4\n0,1\n7,1\n", options);
  ASSERT_TRUE(run.finished) << "price-batch held replies back until its input ended";
  EXPECT_EQ(run.standard_output, expected);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

// Many lines to a non-blocking output that is read late: the program waits
// for room and loses nothing.
class LateReaderTest : public ::testing::TestWithParam<Arrival> {};

TEST_P(LateReaderTest, GetsEveryReply) {
  expect_replies(generated_lines(3030, 300'000, 0), GetParam().options);
}

INSTANTIATE_TEST_SUITE_P(Table, LateReaderTest,
                         ::testing::Values(Arrival{"from_a_file", read_late({})},
                                           Arrival{"nonblocking_pipe",
                                                   read_late(through_pipe(kSlowThenFlood, true))}),
                         CaseName());

// A read that fails (a connection reset by the other end): the replies to
// every whole line read before it, none to a line cut short, then the reason
// and status 1.
struct ResetCase {
  std::string name;
  std::string input;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }

class ResetConnectionTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetConnectionTest, AnswersTheWholeLinesThenFails) {
  const std::string& input = GetParam().input;
  SCOPED_TRACE("input " + describe(input));
  const std::size_t whole = input.rfind('\n') == std::string::npos ? 0 : input.rfind('\n') + 1;
  const std::string replies = testing::line_replies(input.substr(0, whole));
  RunOptions options;
  options.input = Input::reset_connection;
  options.output_bytes = replies.size();  // with none, the reset comes after a short while
  const ProgramRun run = run_program(kProgram, input, options);
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(same_replies(run.standard_output, replies));
  EXPECT_EQ(run.standard_error,
            "price-batch: cannot read the requests: Connection reset by peer\n");
  EXPECT_EQ(run.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResetConnectionTest,
    ::testing::Values(ResetCase{"line_cut_short", "0,1\n4,5."},
                      ResetCase{"whole_lines", "0,1\n2,3.4\n"}, ResetCase{"no_whole_line", "4,5"},
                      ResetCase{"nothing", ""},
                      ResetCase{"long_line_cut_short", "0,1\n2," + std::string(200'000, '1')},
                      ResetCase{"many_lines_then_a_cut", short_lines(7, 5000) + "2,3"}),
    CaseName());

// A file size limit on the output is a failed write like any other: no death
// by SIGXFSZ.
// A CSV file with more columns, priced as the README shows: cut takes the
// area code and the quantity, paste puts each reply at the end of its row,
// and the header line is kept apart.
TEST(BatchProgramPipeTest, CsvWithMoreColumnsIsPricedWithCutAndPaste) {
  const std::string folder = ::testing::TempDir() + "price_batch_csv_" + std::to_string(::getpid());
  const ProgramRun run = testing::run_shell_command(
      R"sh(mkdir "$2" && cd "$2" &&
printf 'order,area,quantity\nA-1,2,3.4\nA-2,7,1\nA-3,3,2\n' > orders.csv &&
tail -n +2 orders.csv > orders.body &&
{ echo "$(head -n 1 orders.csv),reply"; cut -d, -f2,3 orders.body | "$1" | paste -d, orders.body -; } > priced.csv &&
cat priced.csv && tail -n +2 orders.csv | cut -d, -f2,3 | "$1" | paste -d, orders.body -; status=$?;
cd / && rm -r "$2"; exit $status)sh",
      {kProgram, folder}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output,
            "order,area,quantity,reply\n"
            "A-1,2,3.4,Price: 30.00\n"
            "A-2,7,1,Error in Area\n"
            "A-3,3,2,Price: 21.50\n"
            "A-1,2,3.4,Price: 30.00\n"
            "A-2,7,1,Error in Area\n"
            "A-3,3,2,Price: 21.50\n");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

// `price-batch < requests | head -1`: the reader goes after one reply while
// the replies are being written, by several threads from a file, by the main
// thread from a pipe; price-batch ends quietly by SIGPIPE, even when it
// starts with SIGPIPE ignored.
TEST(BatchProgramFailureTest, ReaderThatLeavesEndsItQuietlyBySigpipe) {
  const std::string path = ::testing::TempDir() + "price_batch_head_" + std::to_string(::getpid());
  {
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 400'000; ++i) {
      file << "2,3.4\n4,17.25\n";
    }
  }
  for (const char* const trap : {"", "trap '' PIPE;"}) {
    for (const char* const command :
         {R"sh("$1" < "$2")sh", R"sh(cat "$2" 2>/dev/null | "$1")sh", R"sh("$1" -T 3 "$2")sh"}) {
      const std::string line = std::string(trap) + "{ " + command + "; echo $? >&2; } | head -n 1";
      const ProgramRun run = testing::run_shell_command(line, {kProgram, path}, "");
      ASSERT_TRUE(run.finished) << line;
      EXPECT_EQ(run.standard_output, "Price: 30.00\n") << line;
      EXPECT_EQ(run.standard_error, "141\n") << line;
    }
  }
  std::remove(path.c_str());
}

TEST(BatchProgramFailureTest, FileSizeLimitIsReportedWithStatusOne) {
  RunOptions options;
  options.limits.file_size_bytes = 1024;
  const ProgramRun run = run_program(kProgram, {{"2,3.4\n", 200'000}}, options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price-batch: cannot write the replies: File too large\n");
  EXPECT_EQ(run.exit_status, 1);
  // What was written is the start of the replies, within the limit.
  EXPECT_LE(run.standard_output.size(), 1024U);
  std::string replies;
  while (replies.size() < run.standard_output.size()) {
    replies += "Price: 30.00\n";
  }
  EXPECT_EQ(run.standard_output, replies.substr(0, run.standard_output.size()));
}

// --help or --version whose text cannot be written.
TEST(BatchProgramCommandLineTest, TextThatCannotBeWrittenIsReported) {
  for (const char* const option : {"--help", "--version"}) {
    RunOptions options;
    options.arguments = {option};
    options.output = Output::full_device;
    const ProgramRun run = run_program(kProgram, "", options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error,
              "price-batch: cannot write to standard output: No space left on device\n")
        << option;
    EXPECT_EQ(run.exit_status, 1) << option;
  }
}

// A small address space (`ulimit -v 8000`): one request, and a million lines on
// every core, all answered. Sanitizer builds reserve far more address space
// than this at start-up and cannot run under such a limit, so they set
// PRICE_UNDER_SANITIZER and skip this test.
TEST(BatchProgramMemoryTest, RunsInAnAddressSpaceOf8000KiB) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build cannot run in 8000 KiB of address space";
  }
  RunOptions options;
  options.limits.address_space_bytes = std::uint64_t{8000} * 1024;
  const ProgramRun one = run_program(kProgram, "2,3.4\n", options);
  ASSERT_TRUE(one.finished);
  EXPECT_EQ(one.standard_output, "Price: 30.00\n");
  EXPECT_EQ(one.standard_error, "");
  EXPECT_EQ(one.exit_status, 0);

  const std::string input = generated_lines(1001, 1'000'000, 0);
  const ProgramRun many = run_program(kProgram, input, options);
  ASSERT_TRUE(many.finished);
  EXPECT_EQ(many.standard_error, "");
  EXPECT_EQ(many.exit_status, 0);
  EXPECT_TRUE(same_replies(many.standard_output, testing::line_replies(input)));
}

// Input that comes a line at a time, with pauses, as typed or sent by a
// coprocess, is answered in the memory of a single line kept open: nothing is
// set aside for input that has not come. The figures are the program's own,
// taken before its input closes.
TEST(BatchProgramMemoryTest, SlowInputTakesTheMemoryOfALineKeptOpen) {
  RunOptions one_line = through_pipe({});
  one_line.input_end = InputEnd::open_until_output;
  one_line.output_bytes = std::string("Price: 30.00\n").size();
  const ProgramRun short_run = run_program(kProgram, "2,3.4\n", one_line);
  ASSERT_TRUE(short_run.finished);

  const std::string input = "2,3.4\n0,1\n7,1\n4,17.25\n3,2\n\n";
  const std::string expected = testing::line_replies(input);
  RunOptions slow = through_pipe({6, 0, 100ms});
  slow.input_end = InputEnd::open_until_output;
  slow.output_bytes = expected.size();
  const ProgramRun run = run_program(kProgram, input, slow);
  ASSERT_TRUE(run.finished) << "price-batch held replies back until its input ended";
  EXPECT_EQ(run.standard_output, expected);
  EXPECT_EQ(run.exit_status, 0);
  // Today both are under 1 MiB; the margin is a quarter of the input chunks
  // that the program may keep in flight, and leaves room for noise.
  constexpr std::int64_t kMarginKib = 512;
  if (run.open_input_peak_memory_kib != 0 && short_run.open_input_peak_memory_kib != 0) {
    EXPECT_LT(run.open_input_peak_memory_kib, short_run.open_input_peak_memory_kib + kMarginKib);
  }
}

// Reads a whole file.
std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file of this test's own, removed at the end.
class TestFile {
 public:
  explicit TestFile(const std::string& name, std::string_view text)
      : path_(::testing::TempDir() + "price_batch_" + name + "_" + std::to_string(::getpid())) {
    std::ofstream file(path_, std::ios::binary);
    file << text;
  }
  ~TestFile() { std::remove(path_.c_str()); }
  TestFile(const TestFile&) = delete;
  TestFile& operator=(const TestFile&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// How a run under a limit ended: every line answered, or a refusal (a message,
// status 1 and no reply); never a death by a signal.
::testing::AssertionResult answered_or_refused(const ProgramRun& run, const std::string& replies) {
  if (!run.finished) {
    return ::testing::AssertionFailure() << "did not finish";
  }
  if (run.exit_status == 0 && run.standard_error.empty() && run.standard_output == replies) {
    return ::testing::AssertionSuccess();
  }
  if (run.exit_status == 1 && run.standard_output.empty() && !run.standard_error.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "status " << run.exit_status << ", " << run.standard_output.size()
         << " bytes of replies, standard error: " << run.standard_error;
}

// A small stack (`ulimit -s 64`, `-s 128`), for the thread that runs the
// program as for those it starts: bytes and UTF-16, from a file and through a
// pipe, all answered.
TEST(BatchProgramMemoryTest, SmallStacksAnswerEveryLine) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build's frames are larger than the program's";
  }
  const std::string input = generated_lines(1701, 200'000, 0);
  const std::string replies = testing::line_replies(input);
  const std::string utf16 = utf16_text("2,3.4\n7,1\n0,1\n", true);
  const std::string utf16_replies = testing::line_replies("2,3.4\n7,1\n0,1\n");
  const TestFile file("small_stack", input);
  for (const std::uint64_t kib : {64U, 128U}) {
    RunOptions from_file;
    from_file.input_path = file.path();
    from_file.limits.stack_bytes = kib * 1024;
    RunOptions piped = through_pipe({});
    piped.limits = from_file.limits;
    RunOptions utf16_file;
    utf16_file.limits = from_file.limits;
    for (const auto& [name, text, options, expected] :
         {std::tuple{"file", std::string(), from_file, replies},
          std::tuple{"pipe", input, piped, replies},
          std::tuple{"UTF-16 file", utf16, utf16_file, utf16_replies}}) {
      const ProgramRun run = run_program(kProgram, text, options);
      ASSERT_TRUE(run.finished) << kib << " KiB, " << name;
      EXPECT_EQ(run.exit_status, 0) << kib << " KiB, " << name << ": " << run.standard_error;
      EXPECT_TRUE(same_replies(run.standard_output, expected)) << kib << " KiB, " << name;
    }
  }
}

// A file whose last line has no LF yet when the run starts, and which grows
// while the replies wait for a slow reader: the line is answered once, whole,
// and so is every line appended.
TEST(BatchProgramInputTest, FileThatGrowsWhileReadHasNoLineSplit) {
  std::string lines;
  for (int i = 0; i < 100'000; ++i) {
    lines += "2,3.4\n";
  }
  const TestFile file("growing", lines + "2,3");
  const ProgramRun run = testing::run_shell_command(
      R"sh("$1" < "$2" | { sleep 1; cat; } & sleep 0.3; printf '.4\n2,1\n' >> "$2"; wait)sh",
      {kProgram, file.path()}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  const std::string grown = file_text(file.path());
  ASSERT_EQ(grown, lines + "2,3.4\n2,1\n");
  EXPECT_TRUE(same_replies(run.standard_output, testing::line_replies(grown)));
}

// Standard output appended to, or written over, the file that standard input
// reads: nothing is written, the file is left as it was, status 1. Another
// file as output is no such case.
TEST(BatchProgramInputTest, InputFileThatIsTheOutputFileIsRefused) {
  const std::string lines = short_lines(61, 30'000);
  for (const char* const command : {R"("$1" < "$2" >> "$2")", R"("$1" < "$2" 1<> "$2")",
                                    R"({ read -r l; "$1"; } < "$2" >> "$2")"}) {
    const TestFile file("input_is_output", lines);
    const ProgramRun run = testing::run_shell_command(command, {kProgram, file.path()}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error, "price-batch: input file is output file\n") << command;
    EXPECT_EQ(run.exit_status, 1) << command;
    EXPECT_TRUE(file_text(file.path()) == lines) << command << ": the file was changed";
  }
  const TestFile input("input", lines);
  const TestFile output("output", "");
  const ProgramRun run = testing::run_shell_command(R"("$1" < "$2" > "$3")",
                                                    {kProgram, input.path(), output.path()}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(same_replies(file_text(output.path()), testing::line_replies(lines)));
}

// A last line longer than a chunk, at the end of a file read on every
// thread: one reply.
TEST(BatchProgramInputTest, LongLastLineOfAFileHasOneReply) {
  std::string input = short_lines(67, 30'000);
  input += "7,1" + std::string(100'000, '0') + "\n";
  expect_replies(input, {});
}

// Stopped and continued while it waits on a socket that has a timeout, a read
// or a write fails with EINTR: it is made again, and every line answered.
TEST(BatchProgramInputTest, StoppedAndContinuedWhileReadingASocketAnswers) {
  RunOptions options;
  options.input = Input::timed_socket;
  options.input_delay = 600ms;
  options.stop_after = 250ms;
  const ProgramRun run = run_program(kProgram, "2,3.4\n7,1\n", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "Price: 30.00\nError in Area\n");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(BatchProgramInputTest, StoppedAndContinuedWhileWritingASocketAnswers) {
  RunOptions options;
  options.output = Output::timed_socket;
  options.drain_delay = 900ms;
  options.stop_after = 300ms;
  expect_replies(short_lines(71, 300'000), options);
}

// Under every address-space limit (`ulimit -v`) from where the program cannot
// have one chunk up to 10 MiB, a file answers as a pipe does: where the
// threads or their chunks cannot be had, fewer answer, and the replies out are
// never followed by a failure; where not one chunk can be had, both refuse
// with a message. Never a signal: no frame is so large that the stack must
// grow once the chunks have taken the address space.
TEST(BatchProgramMemoryTest, FileAndPipeGiveTheSameOutcomeUnderEveryAddressSpaceLimit) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build cannot run in a few MiB of address space";
  }
  const std::string input = generated_lines(1013, 1'000'000, 0);
  const std::string expected = testing::line_replies(input);
  const TestFile file("address_space", input);
  for (std::uint64_t kib = 1500; kib <= 10'000; kib += 250) {
    RunOptions from_file;
    from_file.input_path = file.path();
    from_file.limits.address_space_bytes = kib * 1024;
    RunOptions piped = through_pipe({});
    piped.limits = from_file.limits;
    const ProgramRun file_run = run_program(kProgram, "", from_file);
    const ProgramRun pipe_run = run_program(kProgram, input, piped);
    EXPECT_TRUE(answered_or_refused(file_run, expected)) << kib << " KiB, from a file";
    EXPECT_TRUE(answered_or_refused(pipe_run, expected)) << kib << " KiB, through a pipe";
    EXPECT_EQ(file_run.exit_status, pipe_run.exit_status) << kib << " KiB";
    EXPECT_EQ(file_run.standard_error, pipe_run.standard_error) << kib << " KiB";
  }
}
#endif

}  // namespace
}  // namespace price

// price-batch run as its users run it on POSIX systems: input from pipes
// written in pieces, sockets and directories, output to /dev/full and to
// readers that come late or leave, shell pipelines, files that grow or are
// also the output, under resource limits, stopped and continued.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "batch_texts.hpp"
#include "line_reference.hpp"
#include "named_cases.hpp"
#include "program_run.hpp"
#include "temporary_file.hpp"

namespace price {
namespace {

using namespace std::chrono_literals;
using testing::CaseName;
using testing::describe;
using testing::file_text;
using testing::generated_lines;
using testing::Input;
using testing::InputEnd;
using testing::Output;
using testing::ProgramRun;
using testing::run_program;
using testing::RunOptions;
using testing::same_replies;
using testing::short_lines;
using testing::TemporaryFile;
using testing::utf16_text;
using testing::WriteSchedule;

const std::string kProgram =
    testing::program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);

TEST(BatchProgramFailureTest, UnreadableInputIsReportedWithStatusOne) {
  RunOptions options;
  options.input_path = "/";
  const ProgramRun run = run_program(kProgram, "", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "price-batch: cannot read the requests: Is a directory\n");
  EXPECT_EQ(run.exit_status, 1);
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
// big-endian. Each gets the replies of the same text in UTF-8, from a file
// (read at offsets, past the mark) and through pipes: characters beyond ASCII
// (U+0080, the euro sign, beyond U+FFFF) and a surrogate alone (U+FFFD) among
// the requests, in lines short and long.
TEST_P(BatchArrivalTest, MarkedTextGetsTheRepliesOfTheSameTextInUtf8) {
  const std::string plain = short_lines(2025, 15'000) + std::string(70'000, ' ') + "4,17.25\n" +
                            "2," + std::string(70'000, ' ') + "1023.99994\n" + short_lines(7, 100);
  const std::u16string beyond_ascii =
      u"2,3.4 \u20ac\n\u0080"
      u"2,1\n3,\U0001F600"
      u"1\n"
      u"4,2\xd800\n2,3.4\u00e9\n";
  const std::string beyond_ascii_utf8 =
      "2,3.4 \xe2\x82\xac\n\xc2\x80"
      "2,1\n3,\xf0\x9f\x98\x80"
      "1\n4,2\xef\xbf\xbd\n2,3.4\xc3\xa9\n";
  const std::string expected = testing::line_replies(plain + beyond_ascii_utf8);
  const struct {
    const char* name;
    std::string input;
    std::string replies;
  } encodings[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + plain + beyond_ascii_utf8, expected},
      {"UTF-16LE", utf16_text(plain, true) + testing::utf16_units(beyond_ascii, true), expected},
      {"UTF-16BE", utf16_text(plain, false) + testing::utf16_units(beyond_ascii, false), expected},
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
  const TemporaryFile file("small_stack", input);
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
  const TemporaryFile file("growing", lines + "2,3");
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
    const TemporaryFile file("input_is_output", lines);
    const ProgramRun run = testing::run_shell_command(command, {kProgram, file.path()}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error, "price-batch: input file is output file\n") << command;
    EXPECT_EQ(run.exit_status, 1) << command;
    EXPECT_TRUE(file_text(file.path()) == lines) << command << ": the file was changed";
  }
  const TemporaryFile input("input", lines);
  const TemporaryFile output("output", "");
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

// Stopped and continued while it waits to write a socket that has a send
// timeout, the write fails with EINTR: it is made again, and every line
// answered.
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
  const TemporaryFile file("address_space", input);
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

}  // namespace
}  // namespace price

// price-batch's file operands run as a user runs them on POSIX systems:
// output that cannot be written, closed standard streams, directories, few
// descriptors and little memory; and on Linux the threads it starts, the
// offsets it leaves and the files it tells apart.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch_texts.hpp"
#include "line_reference.hpp"
#include "program_run.hpp"
#include "temporary_file.hpp"

namespace price {
namespace {

using testing::file_text;
using testing::many_lines;
using testing::ProgramRun;
using testing::run_program;
using testing::RunOptions;
using testing::TemporaryFile;

const std::string kProgram =
    testing::program_under_test("PRICE_BATCH_PROGRAM", PRICE_BATCH_PROGRAM);

ProgramRun run_with(const std::vector<std::string>& arguments, std::string_view input) {
  return testing::run_with_arguments(kProgram, arguments, input);
}

// Replies that cannot be written end the run: the next operand is not read,
// and the failure is told once.
TEST(BatchOperandsTest, WriteFailureEndsTheRun) {
  const TemporaryFile a("unwritten", "2,3.4\n");
  RunOptions options;
  options.arguments = {a.path(), a.path()};
  options.output = testing::Output::full_device;
  const ProgramRun run = run_program(kProgram, "", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price-batch: cannot write the replies: No space left on device\n");
  EXPECT_EQ(run.exit_status, 1);
}

// A message for a long name is one line, cut to the length a message may
// have, with its newline.
TEST(BatchOperandsTest, MessageForALongNameIsOneLine) {
  std::string missing = ::testing::TempDir() + "price_batch_no_such_folder";
  for (int i = 0; i < 4; ++i) {
    missing += "/" + std::string(200, 'n');
  }
  const ProgramRun run = run_with({missing}, "");
  ASSERT_TRUE(run.finished);
  const std::string start = "price-batch: " + missing.substr(0, 400);
  EXPECT_EQ(run.standard_error.rfind(start, 0), 0U);
  EXPECT_LE(run.standard_error.size(), 512U);
  EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1);
  EXPECT_EQ(run.exit_status, 1);
}

// The copy of standard input kept for `-` never takes the place of a closed
// standard error: a message then goes nowhere, and never into the input
// file, opened for reading and writing.
TEST(BatchOperandsTest, ClosedStandardErrorLeavesTheInputFileAlone) {
  const TemporaryFile input("read_write", "2,3.4\n");
  const ProgramRun run = testing::run_shell_command(
      R"sh("$1" "$3" - 2>&- <> "$2")sh", {kProgram, input.path(), input.path() + "_missing"}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "Price: 30.00\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(file_text(input.path()), "2,3.4\n");
}

// A file that opens but cannot be read is named too, and reading goes on.
TEST(BatchOperandsTest, UnreadableFileIsNamedAndTheNextOneRead) {
  const TemporaryFile a("after", "0,1\n");
  const ProgramRun run = run_with({"/", a.path()}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "Price: 10.00\n");
  EXPECT_EQ(run.standard_error, "price-batch: /: Is a directory\n");
  EXPECT_EQ(run.exit_status, 1);
}

// Few descriptors (`ulimit -n 4`: standard input, output, error and one
// more) are enough for any operands, as they are for cat: the same file twice,
// standard input between files, and 10,000 files under `ulimit -n 8`.
TEST(BatchOperandsTest, FewDescriptorsReadEveryOperand) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer's checks take descriptors of their own (a pipe to test memory)";
  }
  const TemporaryFile a("few_descriptors", "2,3.4\n0,1\n");
  const std::string file_lines = "2,3.4\n0,1\n";
  const std::string input_lines = "7,1\n";
  struct Case {
    std::vector<std::string> operands;
    std::uint64_t open_files;
    std::string requests;  // in the order they are read
  };
  const std::vector<std::string> many(10'000, a.path());
  std::string many_requests;
  for (std::size_t i = 0; i < many.size(); ++i) {
    many_requests += file_lines;
  }
  std::string file_input_file = file_lines;
  file_input_file += input_lines;
  file_input_file += file_lines;
  for (const Case& test :
       {Case{{a.path(), a.path()}, 4, file_lines + file_lines},
        Case{{a.path(), "-", a.path()}, 4, file_input_file},
        Case{{"-", a.path(), "-"}, 4, input_lines + file_lines}, Case{many, 8, many_requests},
        // No later `-`: no copy of standard input is kept, and none is needed.
        Case{{a.path(), a.path()}, 3, file_lines + file_lines},
        Case{{"-", a.path()}, 3, input_lines + file_lines}}) {
    RunOptions options;
    options.input = testing::Input::pipe;
    options.arguments = test.operands;
    options.limits.open_files = test.open_files;

    const ProgramRun run = run_program(kProgram, input_lines, options);
    const std::string shown = std::to_string(test.operands.size()) + " operands";
    ASSERT_TRUE(run.finished) << shown;
    EXPECT_EQ(run.standard_error, "") << shown;
    EXPECT_EQ(run.exit_status, 0) << shown;
    EXPECT_TRUE(run.standard_output == testing::line_replies(test.requests)) << shown;
  }
}

// With standard input, output and error the only descriptors allowed, a file
// before a later `-` cannot be read (standard input must be kept for the `-`):
// it is named with the reason, too few descriptors, and `-` is read.
TEST(BatchOperandsTest, TooFewDescriptorsAreToldAsSuch) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer's checks take descriptors of their own (a pipe to test memory)";
  }
  const TemporaryFile a("too_few", "2,3.4\n");
  RunOptions options;
  options.input = testing::Input::pipe;
  options.arguments = {a.path(), "-"};
  options.limits.open_files = 3;
  const ProgramRun run = run_program(kProgram, "7,1\n", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "Error in Area\n");
  // EMFILE in the C library's words: glibc's, or musl's.
  const std::string start = "price-batch: " + a.path() + ": ";
  EXPECT_TRUE(run.standard_error == start + "Too many open files\n" ||
              run.standard_error == start + "No file descriptors available\n")
      << run.standard_error;
  EXPECT_EQ(run.exit_status, 1);
}

#ifdef __linux__
// The system's names for standard input are read as cat reads them: the
// standard input the program was given, also after a file took its place; a
// regular file from its start.
TEST(BatchOperandsTest, NamedStandardInputIsReadAsCatReadsIt) {
  const TemporaryFile a("named_input", "0,1\n");
  for (const char* const name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    for (const testing::Input input : {testing::Input::pipe, testing::Input::automatic}) {
      RunOptions options;
      options.input = input;
      options.arguments = {name, a.path(), name};
      const ProgramRun run = run_program(kProgram, "2,3.4\n7,1\n", options);
      ASSERT_TRUE(run.finished);
      const bool file = input == testing::Input::automatic;
      EXPECT_EQ(run.standard_output, file ? "Price: 30.00\nError in Area\nPrice: 10.00\n"
                                            "Price: 30.00\nError in Area\n"
                                          : "Price: 30.00\nError in Area\nPrice: 10.00\n")
          << name << (file ? " of a file" : " of a pipe");
      EXPECT_EQ(run.standard_error, "") << name;
      EXPECT_EQ(run.exit_status, 0) << name;
    }
  }
  // With no standard input, the name names nothing, as for cat.
  RunOptions closed;
  closed.input = testing::Input::closed_descriptor;
  closed.arguments = {"/dev/stdin"};
  const ProgramRun run = run_program(kProgram, "", closed);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price-batch: /dev/stdin: No such file or directory\n");
  EXPECT_EQ(run.exit_status, 1);
}

// With no descriptor to spare, a name of the system's for standard input
// reads the standard input the program was given where it stands.
TEST(BatchOperandsTest, NamedStandardInputIsReadWithNoDescriptorToSpare) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer's checks take descriptors of their own (a pipe to test memory)";
  }
  for (const testing::Input input : {testing::Input::pipe, testing::Input::automatic}) {
    RunOptions options;
    options.input = input;
    options.arguments = {"/dev/stdin"};
    options.limits.open_files = 3;
    const ProgramRun run = run_program(kProgram, "2,3.4\n7,1\n", options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_output, "Price: 30.00\nError in Area\n");
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}
#endif

// `-` with no standard input at all fails as standard input would, before or
// after a file that took standard input's place.
TEST(BatchOperandsTest, DashWithoutStandardInputIsNamed) {
  const TemporaryFile a("no_input", "0,1\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-", a.path()}, std::vector<std::string>{a.path(), "-"}}) {
    RunOptions options;
    options.input = testing::Input::closed_descriptor;
    options.arguments = arguments;
    const ProgramRun run = run_program(kProgram, "", options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_output, "Price: 10.00\n") << arguments.front();
    EXPECT_EQ(run.standard_error, "price-batch: -: Bad file descriptor\n") << arguments.front();
    EXPECT_EQ(run.exit_status, 1) << arguments.front();
  }
  // Each `-` fails so, however many files come between.
  RunOptions options;
  options.input = testing::Input::closed_descriptor;
  options.arguments = {a.path(), "-", a.path(), "-"};
  const ProgramRun run = run_program(kProgram, "", options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "Price: 10.00\nPrice: 10.00\n");
  EXPECT_EQ(run.standard_error,
            "price-batch: -: Bad file descriptor\nprice-batch: -: Bad file descriptor\n");
  EXPECT_EQ(run.exit_status, 1);
}

#ifdef __linux__
// How many threads answered each input, as the program tells it at exit
// when a test asks (PRICE_BATCH_TEST_REPORT_THREADS): once every thread is
// joined, so that the count depends on no timing.
std::string threads_answered(const std::string& commands,
                             const std::vector<std::string>& arguments) {
  const ProgramRun run = testing::run_shell_command(
      "export PRICE_BATCH_TEST_REPORT_THREADS=1\n" + commands, arguments, "");
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0);
  std::string counts;
  constexpr std::string_view kReport = "price-batch: threads that answered: ";
  for (std::size_t at = run.standard_error.find(kReport); at != std::string::npos;
       at = run.standard_error.find(kReport, at + 1)) {
    const std::size_t end = run.standard_error.find('\n', at);
    counts += run.standard_error.substr(at + kReport.size(), end - at - kReport.size()) + " ";
  }
  return counts;
}

// The same input from a file and through a pipe, with the options in $3.
const char* const kFileThenPipe =
    R"sh("$1" $3 < "$2" > /dev/null; cat "$2" | "$1" $3 > /dev/null)sh";

// -T 1 starts no thread besides the main one, even on bulk input; with no
// option, bulk input starts more where there are more cores.
TEST(BatchOperandsTest, OneThreadStartsNoOther) {
  const TemporaryFile file("one_thread", many_lines());
  EXPECT_EQ(threads_answered(kFileThenPipe, {kProgram, file.path(), "-T1"}), "1 1 ");
  if (sysconf(_SC_NPROCESSORS_ONLN) > 1) {
    const std::string all = threads_answered(kFileThenPipe, {kProgram, file.path(), "-T0"});
    EXPECT_EQ(all.find("1 "), std::string::npos) << all;
  }
}

// The copy of standard input kept for a later `-` is closed once the last
// one is read: while a later operand, a FIFO, is read, the program holds no
// descriptor but standard input, output and error.
TEST(BatchOperandsTest, CopyOfStandardInputIsClosedAfterTheLastDash) {
  const TemporaryFile a("copy_closed", "0,1\n");
  const std::string fifo = a.path() + ".fifo";
  const ProgramRun run = testing::run_shell_command(R"sh(
    mkfifo "$3" || exit 1
    printf '0,1\n' > "$3.in"
    "$1" "$2" - "$3" < "$3.in" > /dev/null 2>&1 & pid=$!
    exec 4> "$3"
    # Once the program reads the FIFO, none of its descriptors is the
    # standard input it was given.
    for try in $(seq 200); do
      [ "$(readlink /proc/$pid/fd/0)" = "$(readlink -f "$3")" ] && break
      sleep 0.05
    done
    for fd in /proc/$pid/fd/*; do
      [ "$(readlink "$fd")" = "$(readlink -f "$3.in")" ] && echo "still open: $fd"
    done
    exec 4>&-
    wait $pid; rm -f "$3" "$3.in")sh",
                                                    {kProgram, a.path(), fifo}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 0);
}

// Each file named takes the place of standard input and holds no descriptor
// of its own: while a later operand, a FIFO, is read, no descriptor but
// standard input is a file named before it, or the FIFO.
TEST(BatchOperandsTest, OperandsOpenedHoldNoDescriptorButStandardInput) {
  const TemporaryFile a("no_leak_a", "0,1\n");
  const TemporaryFile b("no_leak_b", "2,3.4\n");
  const std::string fifo = a.path() + ".fifo";
  const ProgramRun run = testing::run_shell_command(R"sh(
    mkfifo "$4" || exit 1
    "$1" "$2" "$3" "$4" > /dev/null 2>&1 & pid=$!
    exec 4> "$4"
    for try in $(seq 200); do
      [ "$(readlink /proc/$pid/fd/0)" = "$(readlink -f "$4")" ] && break
      sleep 0.05
    done
    for fd in /proc/$pid/fd/*; do
      [ "$fd" = /proc/$pid/fd/0 ] && continue
      for name in "$2" "$3" "$4"; do
        [ "$(readlink "$fd")" = "$(readlink -f "$name")" ] && echo "still open: $fd $name"
      done
    done
    exec 4>&-
    wait $pid; rm -f "$4")sh",
                                                    {kProgram, a.path(), b.path(), fifo}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.exit_status, 0);
}

// Standard output appended to a file that is also an operand: that operand is
// refused, by name, and the others answered; the status is 1.
TEST(BatchOperandsTest, OperandThatIsTheOutputFileIsRefused) {
  const TemporaryFile first("first", "2,3.4\n7,1\n");
  const std::string lines = many_lines();
  const TemporaryFile output("output", lines);
  const ProgramRun run = testing::run_shell_command(R"sh("$1" "$2" "$3" - < "$2" >> "$3")sh",
                                                    {kProgram, first.path(), output.path()}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "price-batch: " + output.path() + ": input file is output file\n");
  EXPECT_EQ(run.exit_status, 1);
  const std::string text = file_text(output.path());
  EXPECT_TRUE(text == lines + "Price: 30.00\nError in Area\nPrice: 30.00\nError in Area\n")
      << "the replies of the other operands, and nothing else, are appended";
}

// The offset of a file being answered follows the replies written, so that
// pv -d and /proc/PID/fdinfo show the progress; the replies are read slowly.
TEST(BatchOperandsTest, FileOffsetShowsTheProgress) {
  std::string lines;
  for (int i = 0; i < 8; ++i) {
    lines += many_lines();
  }
  const TemporaryFile file("progress", lines);
  const std::string fifo = file.path() + ".fifo";
  const ProgramRun run = testing::run_shell_command(R"sh(
    mkfifo "$3"
    "$1" "$2" > "$3" & pid=$!
    exec 3< "$3"
    while sed -n 's/^pos:[[:space:]]*//p' /proc/$pid/fdinfo/0 2>/dev/null; do
      dd bs=65536 count=8 <&3 > /dev/null 2>&1
    done | uniq | wc -l
    wait; rm -f "$3")sh",
                                                    {kProgram, file.path(), fifo}, "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_GE(std::atoi(run.standard_output.c_str()), 3) << "the offset moved too few times";
}

// Under a CPU affinity of four cores, a file and a pipe answer on as many
// threads, four; a larger count asked for is held to one thread a core.
TEST(BatchOperandsTest, FileAndPipeStartTheSameThreads) {
  if (sysconf(_SC_NPROCESSORS_ONLN) < 4) {
    GTEST_SKIP() << "fewer than four cores";
  }
  std::string lines;
  for (int i = 0; i < 4; ++i) {
    lines += many_lines();
  }
  const TemporaryFile file("four_cores", lines);
  const std::string on_four = R"sh(taskset -c 0-3 "$1" < "$2" > /dev/null
    cat "$2" | taskset -c 0-3 "$1" > /dev/null)sh";
  EXPECT_EQ(threads_answered(on_four, {kProgram, file.path()}), "4 4 ");
  const std::string eight_on_two = R"sh(taskset -c 0,1 "$1" -T 8 < "$2" > /dev/null
    cat "$2" | taskset -c 0,1 "$1" --threads=8 > /dev/null)sh";
  EXPECT_EQ(threads_answered(eight_on_two, {kProgram, file.path()}), "2 2 ");
}

// Standard output appended to the file being read, where no byte of it is
// left to read: an empty file, or one read to its end. Nothing comes back as
// a request, so nothing is refused: nothing is answered, status 0.
TEST(BatchOperandsTest, OutputFileWithNothingLeftToReadIsNoLoop) {
  struct Case {
    const char* command;
    std::string text;
  };
  for (const Case& c :
       {Case{R"sh("$1" "$2" >> "$2")sh", ""}, Case{R"sh("$1" < "$2" >> "$2")sh", ""},
        Case{R"sh({ cat > /dev/null; "$1"; } < "$2" >> "$2")sh", many_lines()}}) {
    const TemporaryFile file("read_to_end", c.text);
    const ProgramRun run = testing::run_shell_command(c.command, {kProgram, file.path()}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error, "") << c.command;
    EXPECT_EQ(run.exit_status, 0) << c.command;
    EXPECT_TRUE(file_text(file.path()) == c.text) << c.command << ": the file was changed";
  }
}

// Two file systems give the same inode number to their first files: the
// input on one and the output on the other are not the same file. Two tmpfs
// mounts, in a mount namespace of the test's own.
TEST(BatchOperandsTest, SameInodeOnAnotherFileSystemIsAnotherFile) {
  const std::string lines = "2,3.4\n7,1\n4,17.25\n";
  const std::string root =
      ::testing::TempDir() + "price_batch_mounts_" + std::to_string(::getpid());
  const ProgramRun run = testing::run_shell_command(R"sh(
    mkdir -p "$2/a" "$2/b" || exit 1
    unshare -m true 2>/dev/null || exit 77
    exec unshare -m sh -c '
      mount -t tmpfs none "$2/a" 2>/dev/null && mount -t tmpfs none "$2/b" || exit 77
      printf "%s" "$3" > "$2/a/in"; : > "$2/b/out"
      [ "$(stat -c %i "$2/a/in")" = "$(stat -c %i "$2/b/out")" ] || exit 78
      "$1" < "$2/a/in" > "$2/b/out"; status=$?
      cat "$2/b/out"; exit $status' sh "$@" 2>&1)sh",
                                                    {kProgram, root, lines}, "");
  std::remove((root + "/a").c_str());
  std::remove((root + "/b").c_str());
  std::remove(root.c_str());
  ASSERT_TRUE(run.finished);
  if (run.exit_status == 77 || run.exit_status == 127) {
    GTEST_SKIP() << "no mount namespace, or no tmpfs, can be had here " << run.standard_output;
  }
  if (run.exit_status == 78) {
    GTEST_SKIP() << "the two tmpfs files have different inode numbers here";
  }
  EXPECT_EQ(run.standard_output, testing::line_replies(lines));
  EXPECT_EQ(run.exit_status, 0);
}

// Standard input whose offset stands past the end of its file: nothing left
// to read, on one thread or on many.
TEST(BatchOperandsTest, InputOffsetPastItsFileEndAnswersNothing) {
  const TemporaryFile file("past_end", "2,3.4\n7,1\n");
  for (const char* const threads : {"-T1", "-T4"}) {
    const ProgramRun run = testing::run_shell_command(
        R"sh({ dd bs=1M skip=10 count=0 2>/dev/null; timeout 60 "$1" $3; } < "$2")sh",
        {kProgram, file.path(), threads}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_output, "") << threads;
    EXPECT_EQ(run.standard_error, "") << threads;
    EXPECT_EQ(run.exit_status, 0) << threads << (run.exit_status == 124 ? ": it spun" : "");
  }
}

// Where not one chunk can be had, the program says so and fails, from a file
// operand and from standard input alike; it never exits 0 with no replies.
// Limits too small to start the program at all show other failures.
TEST(BatchOperandsTest, NoMemoryForTheRequestsIsAFailure) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build cannot run in a few MiB of address space";
  }
  const TemporaryFile file("no_memory", "2,3.4\n");
  // ENOMEM's text is the C library's own.
  const std::string message = "price-batch: cannot allocate memory for the requests: ";
  bool refused = false;
  for (std::uint64_t kib = 200; kib <= 4000; kib += 100) {
    for (const bool operand : {true, false}) {
      RunOptions options;
      options.limits.address_space_bytes = kib * 1024;
      options.arguments = {"-T", "1"};
      if (operand) {
        options.arguments.push_back(file.path());
      }
      const ProgramRun run = run_program(kProgram, operand ? "" : "2,3.4\n", options);
      ASSERT_TRUE(run.finished);
      if (run.standard_error.find("cannot allocate memory") == std::string::npos) {
        continue;
      }
      refused = true;
      EXPECT_EQ(run.standard_error.rfind(message, 0), 0U) << kib << " KiB";
      EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1) << kib << " KiB";
      EXPECT_EQ(run.standard_output, "") << kib << " KiB";
      EXPECT_EQ(run.exit_status, 1) << kib << " KiB";
    }
  }
  EXPECT_TRUE(refused) << "no limit left the program short of memory for the requests";
}

// Under every address-space limit from where the C library starts: a file of
// many chunks named as an operand, answered by every thread at its offsets,
// gives what the same file gives through a pipe, or is refused with nothing
// written. Never part of the replies and then a failure that a pipe does not
// meet.
TEST(BatchOperandsTest, FileUnderAnAddressSpaceLimitIsAnsweredAsThroughAPipe) {
  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer build cannot run in a few MiB of address space";
  }
  const std::string lines = many_lines();
  const TemporaryFile file("limited", lines);
  const std::string replies = testing::line_replies(lines);
  for (std::uint64_t kib = 1000; kib <= 1600; kib += 4) {
    RunOptions named;
    named.limits.address_space_bytes = kib * 1024;
    named.arguments = {"-T", "4", file.path()};
    RunOptions piped = named;
    piped.arguments = {"-T", "4"};
    piped.input = testing::Input::pipe;
    const ProgramRun from_file = run_program(kProgram, "", named);
    const ProgramRun through_pipe = run_program(kProgram, lines, piped);
    ASSERT_TRUE(from_file.finished && through_pipe.finished) << kib << " KiB";
    if (from_file.exit_status != 0 && from_file.standard_output.empty()) {
      continue;  // refused, or the program could not start
    }
    EXPECT_EQ(from_file.exit_status, through_pipe.exit_status) << kib << " KiB";
    EXPECT_EQ(from_file.standard_error, through_pipe.standard_error) << kib << " KiB";
    EXPECT_TRUE(from_file.standard_output == through_pipe.standard_output) << kib << " KiB";
    if (through_pipe.exit_status == 0) {
      EXPECT_TRUE(through_pipe.standard_output == replies) << kib << " KiB";
    }
  }
}

// A message on standard error that cannot be written at once: a non-blocking
// pipe that is full, drained later; a write interrupted by a signal; a write
// that takes only part of it. The message comes whole each time.
TEST(BatchOperandsTest, MessageOnStandardErrorComesWhole) {
  const std::string missing = ::testing::TempDir() + "price_batch_no_such_file";
  const std::string message = "price-batch: " + missing + ": No such file or directory\n";
  RunOptions full;
  full.arguments = {missing};
  full.error_full_nonblocking = true;
  full.drain_delay = std::chrono::milliseconds(200);
  const ProgramRun waited = run_program(kProgram, "", full);
  ASSERT_TRUE(waited.finished);
  const std::size_t dots = waited.standard_error.find_first_not_of('.');
  ASSERT_NE(dots, std::string::npos) << "the message was lost";
  EXPECT_EQ(waited.standard_error.substr(dots), message);
  EXPECT_EQ(waited.exit_status, 1);

  if (std::getenv("PRICE_UNDER_SANITIZER") != nullptr) {
    GTEST_SKIP() << "a sanitizer's runtime makes writes of its own, and LeakSanitizer does not "
                    "run under strace";
  }
  const ProgramRun strace = testing::run_shell_command("strace -o /dev/null true", {}, "");
  if (strace.exit_status != 0) {
    GTEST_SKIP() << "strace cannot run here (apt-get install strace): the writes it would make "
                    "fail are not tried";
  }
  // The first write fails with EINTR, or is taken as 5 bytes written, which
  // strace makes without writing them.
  for (const char* const inject : {"error=EINTR", "retval=5"}) {
    const ProgramRun run = testing::run_shell_command(
        R"sh(exec strace -o /dev/null -e trace=write -e inject=write:$2:when=1 "$1" "$3")sh",
        {kProgram, inject, missing}, "");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.standard_error, inject[0] == 'e' ? message : message.substr(5)) << inject;
    EXPECT_EQ(run.exit_status, 1) << inject;
  }
}
#endif

}  // namespace
}  // namespace price

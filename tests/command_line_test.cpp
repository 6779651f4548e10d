// price-batch's command line: each table row is the arguments after the
// program's name and what they ask for.
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "target_system.hpp"

namespace price::batch {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  Action action;
  Refusal refusal = Refusal::none;
  std::string refused;
  std::uint32_t threads = 0;
  std::vector<std::string> operands;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << "price-batch";
  for (const std::string& argument : c.arguments) {
    *out << " '" << argument << "'";
  }
}

std::vector<std::string> operands_of(const CommandLine& command) {
  std::vector<std::string> operands;
  Operands cursor = command.operands();
  for (const char* name = cursor.next(); name != nullptr; name = cursor.next()) {
    operands.emplace_back(name);
  }
  return operands;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsWhatTheArgumentsAskFor) {
  const CommandLineCase& c = GetParam();
  std::vector<const char*> argv{"price-batch"};
  for (const std::string& argument : c.arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);  // as a program's argv ends
  const CommandLine command = parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.refusal, c.refusal);
  EXPECT_EQ(std::string(command.refused), c.refused);
  if (c.action == Action::price_lines) {
    EXPECT_EQ(command.threads, c.threads);
    EXPECT_EQ(operands_of(command), c.operands);
    EXPECT_EQ(command.operand_count, static_cast<int>(c.operands.size()));
  }
}

using Arguments = std::vector<std::string>;

// Lines to answer, with this thread count and these operands.
CommandLineCase answers(Arguments arguments, std::uint32_t threads = 0, Arguments operands = {}) {
  return {std::move(arguments), Action::price_lines, Refusal::none, "", threads,
          std::move(operands)};
}

CommandLineCase asks(Arguments arguments, Action action) {
  return {std::move(arguments), action, Refusal::none, "", 0, {}};
}

CommandLineCase refuses(Arguments arguments, Refusal refusal, std::string refused) {
  return {std::move(arguments), Action::refuse, refusal, std::move(refused), 0, {}};
}

std::vector<CommandLineCase> cases() {
  using R = Refusal;
  std::vector<CommandLineCase> table{
      // Standard input, as ever.
      answers({}),
      // Operands in order; `-` is standard input, named as it is.
      answers({"requests.txt"}, 0, {"requests.txt"}),
      answers({"a", "-", "b"}, 0, {"a", "-", "b"}),
      answers({"-"}, 0, {"-"}),
      answers({""}, 0, {""}),
      // `--` ends the options; a second `--` is then a file name.
      answers({"--", "-T", "--help", "--"}, 0, {"-T", "--help", "--"}),
      answers({"--"}),
      answers({"a", "--", "-b"}, 0, {"a", "-b"}),
      // The thread count, in each spelling, before, among or after the files.
      answers({"-T", "4"}, 4),
      answers({"-T4"}, 4),
      answers({"--threads=4"}, 4),
      answers({"--threads", "4"}, 4),
      answers({"-T", "0"}, 0),
      answers({"-T", "007"}, 7),
      answers({"-T", "4294967295"}, 4294967295U),
      // A count is at most that many: one beyond 32 bits is as many as they hold.
      answers({"-T", "4294967296"}, 4294967295U),
      answers({"--threads=99999999999999999999999"}, 4294967295U),
      answers({"-T", "000000000000000000000000000000012"}, 12),
      answers({"a", "-T", "2", "b"}, 2, {"a", "b"}),
      answers({"-T", "1", "-T3"}, 3),
      // A value that is not a count of threads.
      refuses({"-T", "x"}, R::invalid_thread_count, "x"),
      refuses({"-T", "-1"}, R::invalid_thread_count, "-1"),
      refuses({"-T", ""}, R::invalid_thread_count, ""),
      refuses({"--threads="}, R::invalid_thread_count, ""),
      refuses({"-T", "+2"}, R::invalid_thread_count, "+2"),
      refuses({"-T", " 2"}, R::invalid_thread_count, " 2"),
      refuses({"-T", "2x"}, R::invalid_thread_count, "2x"),
      refuses({"-T1.5"}, R::invalid_thread_count, "1.5"),
      refuses({"-T", "99999999999999999999x"}, R::invalid_thread_count, "99999999999999999999x"),
      // Characters just past the digits: ':' follows '9', '/' comes before '0'.
      refuses({"-T", "1:"}, R::invalid_thread_count, "1:"),
      refuses({"-T", "1/"}, R::invalid_thread_count, "1/"),
      refuses({"-T", "x", "-y"}, R::invalid_thread_count, "x"),
      refuses({"-T"}, R::missing_thread_count, "-T"),
      refuses({"a", "--threads"}, R::missing_thread_count, "--threads"),
      // Help and version, alone; -? as Windows users ask.
      asks({"--help"}, Action::help),
      asks({"-?"}, Action::help),
      asks({"--version"}, Action::version),
      // Beside anything else they are refused, naming the first other argument.
      refuses({"--help", "--version"}, R::not_alone, "--version"),
      refuses({"--version", "extra"}, R::not_alone, "extra"),
      refuses({"a", "--help"}, R::not_alone, "a"),
      refuses({"-T", "2", "-?"}, R::not_alone, "-T"),
      // Options price-batch does not have.
      refuses({"--frobnicate"}, R::unknown_argument, "--frobnicate"),
      refuses({"-h"}, R::unknown_argument, "-h"),
      refuses({"--threadsx"}, R::unknown_argument, "--threadsx"),
      refuses({"--threads-x=2"}, R::unknown_argument, "--threads-x=2"),
      refuses({"--=2"}, R::unknown_argument, "--=2"),
      refuses({"a", "-x", "b"}, R::unknown_argument, "-x"),
      // A long option shortened to a prefix of its own, as GNU tools take it.
      answers({"--thr=2"}, 2),
      answers({"--thread=2"}, 2),
      answers({"--t", "3"}, 3),
      answers({"--t=3", "a"}, 3, {"a"}),
      asks({"--he"}, Action::help),
      asks({"--h"}, Action::help),
      asks({"--v"}, Action::version),
      refuses({"--thr"}, R::missing_thread_count, "--thr"),
      refuses({"--thr=x"}, R::invalid_thread_count, "x"),
      // Only --threads takes a value; the others are refused by their name.
      refuses({"--help=1"}, R::unexpected_value, "help"),
      refuses({"--vers="}, R::unexpected_value, "version"),
  };
  // "/?" asks for the help on Windows, as its own tools take it; elsewhere it
  // is a path like any other. After "--" it is a path everywhere.
  if (testing::target_system() == testing::System::windows) {
    table.push_back(asks({"/?"}, Action::help));
  } else {
    table.push_back(answers({"/?"}, 0, {"/?"}));
  }
  table.push_back(answers({"--", "/?"}, 0, {"/?"}));
  return table;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(cases()));

// A prefix of several names is refused as such, unless it spells one out;
// price-batch's own names share no prefix, so a table of other names shows it.
TEST(LongOptionMatchTest, APrefixOfSeveralNamesIsAmbiguousUnlessItSpellsOneOut) {
  using Result = LongOptionMatch::Result;
  constexpr std::string_view kNames[] = {"verbose", "version", "ver"};
  struct Row {
    std::string_view given;
    Result result;
    std::size_t index;
  };
  for (const Row& row : {Row{"verb", Result::unique, 0}, Row{"versi", Result::unique, 1},
                         Row{"ver", Result::unique, 2}, Row{"ve", Result::ambiguous, 0},
                         Row{"v", Result::ambiguous, 0}, Row{"x", Result::none, 0},
                         Row{"", Result::none, 0}, Row{"versions", Result::none, 0}}) {
    const LongOptionMatch match = match_long_option(row.given, kNames, std::size(kNames));
    EXPECT_EQ(match.result, row.result) << row.given;
    if (row.result == Result::unique) {
      EXPECT_EQ(match.index, row.index) << row.given;
    }
  }
}

}  // namespace
}  // namespace price::batch

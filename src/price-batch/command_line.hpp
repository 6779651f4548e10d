// The command line of price-batch, `price-batch [OPTION]... [FILE]...`, read as
// such tools read theirs: options and file names in any order, `--` ends the
// options, and `-` names standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace price::batch {

enum class Action {
  price_lines,  // answer the files named, or standard input
  help,         // --help (-?, and /? on Windows): usage on standard output, status 0
  version,      // --version: name, version, copyright and licence, status 0
  refuse,       // a bad command line: a message and the usage line, status 2
};

// Why a command line is refused.
enum class Refusal {
  none,
  unknown_argument,      // an option that price-batch does not have
  not_alone,             // `refused` is an argument beside --help or --version, which
                         // stand alone; `alone` is that option as given
  invalid_thread_count,  // `refused` is the value given to -T or --threads
  missing_thread_count,  // `refused` is the option, -T or --threads, last and bare
  ambiguous_option,      // `refused` is the name given, a prefix of several long options
  unexpected_value,      // `refused` is the long option's name; it takes no value
};

// The long options' names, after their `--`. As GNU tools take them, each may
// be shortened to any prefix that no other name shares: --thr=2 is --threads=2.
// Whether `/?` asks for the help, as Windows programs take it: each
// platform's help file says.
extern const bool kSlashQuestionAsksForHelp;

inline constexpr std::string_view kLongOptionNames[] = {"help", "progress", "threads", "version"};

// Which of `count` `names` the long option `name` (after `--`, before any `=`)
// names: the one it spells out, or else the only one it is a prefix of.
struct LongOptionMatch {
  enum class Result { none, unique, ambiguous };
  Result result = Result::none;
  std::size_t index = 0;  // with Result::unique
};
[[nodiscard]] LongOptionMatch match_long_option(std::string_view name,
                                                const std::string_view* names, std::size_t count);
// The same among price-batch's own long options, kLongOptionNames.
[[nodiscard]] LongOptionMatch match_long_option(std::string_view name);

// The operands, the file names, in the order given; read from the arguments
// each time, so that no memory is allocated for them.
class Operands {
 public:
  Operands(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
  // The next operand, as given (NUL-terminated), or nullptr after the last.
  [[nodiscard]] const char* next();

 private:
  int argc_;
  const char* const* argv_;
  int index_ = 1;
  bool options_ended_ = false;
};

struct CommandLine {
  Action action = Action::price_lines;
  Refusal refusal = Refusal::none;
  std::string_view refused;  // the argument or value refused
  std::string_view alone;    // with Refusal::not_alone: --help or --version, as given
  // How many threads at most answer lines (-T N, --threads=N); 0, or none
  // given, means one for each usable core.
  std::uint32_t threads = 0;
  bool progress = false;  // -P, --progress: the run's progress on standard error
  int operand_count = 0;  // none: standard input
  int argc = 0;
  const char* const* argv = nullptr;

  [[nodiscard]] Operands operands() const { return {argc, argv}; }
};

[[nodiscard]] CommandLine parse_command_line(int argc, const char* const* argv);

inline constexpr char kUsageLine[] =
    "usage: price-batch [-P] [-T N | --threads=N] [FILE]... | --help | --version\n";

// The last line after a refusal, as GNU tools end theirs.
inline constexpr std::string_view kTryHelpLine = "Try 'price-batch --help' for more information.\n";

}  // namespace price::batch

// The command line of price-batch, `price-batch [OPTION]... [FILE]...`, read as
// such tools read theirs: options and file names in any order, `--` ends the
// options, and `-` names standard input.
#pragma once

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
  unknown_argument,      // an option that price-batch does not have, or an
                         // argument beside --help or --version
  invalid_thread_count,  // `refused` is the value given to -T or --threads
  missing_thread_count,  // `refused` is the option, -T or --threads, last and bare
};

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
  // How many threads at most answer lines (-T N, --threads=N); 0, or none
  // given, means one for each usable core.
  std::uint32_t threads = 0;
  int operand_count = 0;  // none: standard input
  int argc = 0;
  const char* const* argv = nullptr;

  [[nodiscard]] Operands operands() const { return {argc, argv}; }
};

[[nodiscard]] CommandLine parse_command_line(int argc, const char* const* argv);

inline constexpr std::string_view kUsageLine =
    "usage: price-batch [-T N | --threads=N] [FILE]... | --help | --version\n";

inline constexpr std::string_view kHelp =
    "usage: price-batch [-T N | --threads=N] [FILE]... | --help | --version\n"
    "\n"
    "Reads request lines from each FILE in turn, or from standard input when\n"
    "FILE is - or none is given, and writes one reply line for each, in order,\n"
    "on standard output. A request is an area code and a quantity separated by\n"
    "a comma, as price takes it; the reply to a line is what price replies to\n"
    "that line alone:\n"
    "\n"
    "  Price: 30.00        the price, with two decimals\n"
    "  Error in Area       the area code is outside 0 to 4\n"
    "  Error in Input      the line is not an area code, a comma and a number\n"
    "  Error in Quantity   the quantity is too large to be priced\n"
    "\n"
    "Each file's last line ends at the file's end. A file that cannot be read\n"
    "is named on standard error, and the next one is read. Replies are written\n"
    "before it waits for more input.\n"
    "\n"
    "Exit status: 0 once every line is answered, 1 if a file could not be read\n"
    "or a reply could not be written, 2 for a bad command line. When the reader\n"
    "of the replies has gone (price-batch < requests | head -1) it ends quietly,\n"
    "as a filter does: killed by SIGPIPE (status 141; on Windows, exit status 141).\n"
    "\n"
    "price itself reads one request from standard input, not from its command\n"
    "line, and writes no prompt: at a terminal it waits for a line such as 2,3.4\n"
    "and Enter. At a terminal price-batch answers each line as it is entered,\n"
    "until the end of the input (Ctrl-D).\n"
    "\n"
    "  -T N, --threads=N   answer on at most N threads (0, the default: one for\n"
    "                      each core the process may use)\n"
    "  --help, -?          print this help and exit (/? too, on Windows)\n"
    "  --version           print the version and exit\n"
    "  --                  end the options: every argument after it is a FILE\n"
    "\n"
    "A long run's progress: pv -d PID (pv -d $(pidof price-batch)) watches the\n"
    "file it reads; or put pv in front, pv requests | price-batch > replies.\n";

}  // namespace price::batch

// price-batch's help, in the words of the system it runs on: how the input
// ends at a console, how to ask for the help, how a long run is watched
// (help_text_posix.cpp, help_text_windows.cpp). The rest is shared, here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "command_line.hpp"

namespace price::batch {

// What --help prints.
[[nodiscard]] std::string_view help_text();

namespace help {

// The string literals `parts`, one after the other, as one text made at
// compile time.
template <std::size_t... Sizes>
constexpr auto join(const char (&... parts)[Sizes]) {
  std::array<char, (Sizes + ... + 0) - sizeof...(Sizes)> text{};
  std::size_t at = 0;
  for (const std::string_view part : {std::string_view(parts, Sizes - 1)...}) {
    for (const char c : part) {
      text[at++] = c;
    }
  }
  return text;
}

// The shared parts, in order; each platform's words go between them
// (in_words below).
inline constexpr char kBeforeBrokenPipe[] =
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
    "of the replies has gone ";

inline constexpr char kBeforeEndOfInput[] =
    "\n"
    "price itself reads one request from standard input, not from its command\n"
    "line, and writes no prompt: at a terminal it waits for a line such as 2,3.4\n"
    "and Enter. At a terminal price-batch answers each line as it is entered,\n"
    "until the end of the input ";

inline constexpr char kBeforeHelpOption[] =
    "\n"
    "  -P, --progress      show the run's progress on standard error: the bytes\n"
    "                      of all the FILEs read, the percent, the lines answered,\n"
    "                      the rate and the time left, redrawn on a terminal; else\n"
    "                      one line at the end\n"
    "  -T N, --threads=N   answer on at most N threads (0, the default: one for\n"
    "                      each core the process may use)\n";

inline constexpr char kBeforeProgress[] =
    "  --version           print the version and exit\n"
    "  --                  end the options: every argument after it is a FILE\n"
    "\n"
    "A long option may be shortened to any prefix that no other one shares:\n"
    "--thr=2 is --threads=2. --help and --version stand alone: with any other\n"
    "argument they are refused.\n"
    "\n";

// The help in a platform's words: what it says of a reader gone away, of the
// end of a console's input, of the ways to ask for help, and of watching a
// long run.
template <std::size_t Gone, std::size_t End, std::size_t Ask, std::size_t Watch>
constexpr auto in_words(const char (&reader_gone)[Gone], const char (&end_of_input)[End],
                        const char (&help_option)[Ask], const char (&progress)[Watch]) {
  return join(kUsageLine, kBeforeBrokenPipe, reader_gone, kBeforeEndOfInput, end_of_input,
              kBeforeHelpOption, help_option, kBeforeProgress, progress);
}

}  // namespace help
}  // namespace price::batch

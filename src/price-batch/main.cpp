// price-batch: answers a file of requests, one per line, with one reply line
// each, in order: the reply to a line is what price replies to that line alone.
#include <cerrno>
#include <csignal>

#include "command_line.hpp"
#include "line_pipeline.hpp"
#include "standard_output.hpp"
#include "usable_cores.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#ifndef PRICE_VERSION
#define PRICE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  using price::batch::Action;
  const price::batch::CommandLine command = price::batch::parse_command_line(argc, argv);
  switch (command.action) {
    case Action::help:
      return price::write_standard_output(price::batch::kHelp) ? 0 : 1;
    case Action::version:
      return price::write_standard_output("price-batch " PRICE_VERSION "\n") ? 0 : 1;
    case Action::refuse:
      price::write_standard_error("price-batch: unknown argument: ");
      price::write_standard_error(command.refused);
      price::write_standard_error("\n");
      price::write_standard_error(price::batch::kUsageLine);
      return 2;
    case Action::price_lines:
      break;
  }
#ifdef SIGPIPE
  // A reader that has gone away is a failed write like any other.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
  // Lines are read as bytes, as on every system: text mode would end the input
  // at the first Ctrl-Z. A console keeps text mode, where Ctrl-Z ends input.
  if (_isatty(0) == 0) {
    _setmode(0, _O_BINARY);
  }
#endif
  const price::batch::PipelineResult result =
      price::batch::answer_standard_input(price::usable_cores());
  switch (result.outcome) {
    case price::batch::Outcome::answered:
      return 0;
    case price::batch::Outcome::read_failed:
      price::report_error("price-batch", "cannot read the requests", result.error);
      return 1;
    case price::batch::Outcome::write_failed:
      price::report_error("price-batch", "cannot write the replies", result.error);
      return 1;
  }
  return 1;
}

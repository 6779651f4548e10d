// price-batch: answers a file of requests, one per line, with one reply line
// each, in order: the reply to a line is what price replies to that line alone.
#include <string_view>

#include "command_line.hpp"
#include "requests.hpp"
#include "standard_streams.hpp"
#include "usable_cores.hpp"

#ifndef PRICE_VERSION
#define PRICE_VERSION "unknown"
#endif

namespace {

// Writes text on standard output: status 0, or 1 with the reason.
int write_text(std::string_view text) {
  price::StandardOutput output;
  if (const int error = price::write_all(output, text); error != 0) {
    price::report_error("price-batch", "cannot write to standard output", error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using price::batch::Action;
  price::ignore_write_signals();
  const price::batch::CommandLine command = price::batch::parse_command_line(argc, argv);
  switch (command.action) {
    case Action::help:
      return write_text(price::batch::kHelp);
    case Action::version:
      return write_text("price-batch " PRICE_VERSION "\n");
    case Action::refuse:
      price::write_standard_error("price-batch: unknown argument: ");
      price::write_standard_error(command.refused);
      price::write_standard_error("\n");
      price::write_standard_error(price::batch::kUsageLine);
      return 2;
    case Action::price_lines:
      break;
  }
  // Replies written into the file being read would come back as requests.
  if (price::output_reaches_unread_input()) {
    price::write_standard_error("price-batch: input file is output file\n");
    return 1;
  }
  price::StandardInput input;
  input.expect_bulk();
  price::StandardOutput output;
  price::batch::PipelineOptions options;
  options.threads = price::usable_cores();
  const price::batch::PipelineResult result = price::batch::answer_requests(input, output, options);
  switch (result.outcome) {
    case price::batch::Outcome::answered:
      return 0;
    case price::batch::Outcome::read_failed:
      price::report_error("price-batch", "cannot read the requests", result.error);
      return 1;
    case price::batch::Outcome::write_failed:
      price::report_error("price-batch", "cannot write the replies", result.error);
      return 1;
    case price::batch::Outcome::no_memory:
      price::report_error("price-batch", "cannot allocate memory for the requests", result.error);
      return 1;
  }
  return 1;
}

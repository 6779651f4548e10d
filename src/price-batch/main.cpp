// price-batch: answers files of requests, one per line, with one reply line
// each, in order: the reply to a line is what price replies to that line alone.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "command_line.hpp"
#include "help_text.hpp"
#include "operand_input.hpp"
#include "progress.hpp"
#include "requests.hpp"
#include "standard_streams.hpp"
#include "usable_cores.hpp"

#ifndef PRICE_VERSION
#define PRICE_VERSION "unknown"
#endif

namespace {

// As GNU programs give theirs: name and version, copyright, licence.
constexpr std::string_view kVersion =
    "price-batch (price) " PRICE_VERSION
    "\n"
    "Copyright (C) 2026 The price developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

using price::batch::Outcome;
using price::batch::PipelineOptions;
using price::batch::PipelineResult;
using price::batch::ProgressCounts;
using price::batch::ProgressDisplay;

// --progress: what the run has done, counted as the input is read and its
// lines answered, and the line that shows it. Messages are written with the
// line cleared.
struct Progress {
  ProgressCounts counts;
  std::optional<ProgressDisplay> display;
};

// Before a message on standard error, and after it (with no progress shown,
// nothing).
void quiet(Progress* progress) {
  if (progress != nullptr) {
    progress->display->pause();
  }
}
void go_on(Progress* progress) {
  if (progress != nullptr) {
    progress->display->resume();
  }
}

// Writes text on standard output: status 0, or 1 with the reason.
int write_text(std::string_view text) {
  price::StandardOutput output;
  if (const int error = price::write_all(output, text); error != 0) {
    price::end_if_reader_gone(error);
    price::report_error("price-batch", "cannot write to standard output", error);
    return 1;
  }
  return 0;
}

// "option '--NAME", then `what` of it.
void write_option_message(std::string_view name, std::string_view what) {
  price::write_standard_error("option '--");
  price::write_standard_error(name);
  price::write_standard_error(what);
}

// The long options that `prefix` may stand for, as `--NAME` in quotes.
void write_possibilities(std::string_view prefix) {
  price::write_standard_error("; possibilities:");
  for (const std::string_view name : price::batch::kLongOptionNames) {
    if (name.substr(0, prefix.size()) == prefix) {
      price::write_standard_error(" '--");
      price::write_standard_error(name);
      price::write_standard_error("'");
    }
  }
}

// A refused command line: what is wrong, the usage line, and where to read
// more, as GNU tools say it.
int refuse(const price::batch::CommandLine& command) {
  using price::batch::Refusal;
  price::write_standard_error("price-batch: ");
  switch (command.refusal) {
    case Refusal::invalid_thread_count:
      price::write_standard_error("invalid thread count: '");
      price::write_standard_error(command.refused);
      price::write_standard_error("'\n");
      break;
    case Refusal::missing_thread_count:
      price::write_standard_error("option requires a thread count: ");
      price::write_standard_error(command.refused);
      price::write_standard_error("\n");
      break;
    case Refusal::ambiguous_option:
      write_option_message(command.refused, "' is ambiguous");
      write_possibilities(command.refused);
      price::write_standard_error("\n");
      break;
    case Refusal::not_alone:
      // Said as such: "unknown argument" would name a good argument as bad.
      price::write_standard_error(command.alone);
      price::write_standard_error(" stands alone; it cannot be given with '");
      price::write_standard_error(command.refused);
      price::write_standard_error("'\n");
      break;
    case Refusal::unexpected_value:
      write_option_message(command.refused, "' doesn't allow an argument\n");
      break;
    case Refusal::none:
    case Refusal::unknown_argument:
      price::write_standard_error("unknown argument: ");
      price::write_standard_error(command.refused);
      price::write_standard_error("\n");
      break;
  }
  price::write_standard_error(price::batch::kUsageLine);
  price::write_standard_error(price::batch::kTryHelpLine);
  return 2;
}

// Answers every line of standard input, whatever it is, counted for the
// progress display if there is one.
PipelineResult answer_standard_input(const PipelineOptions& options, Progress* progress) {
  price::StandardInput input;
  input.expect_bulk();
  // The threads that answer end the replies as the system ends text lines.
  price::StandardOutput output(price::text_line_end());
  PipelineResult result{};
  if (progress == nullptr) {
    result = price::batch::answer_requests(input, output, options);
  } else {
    price::batch::CountedInput counted_input(input, progress->counts);
    PipelineOptions counted = options;
    counted.lines_answered = &progress->counts.lines;
    result = price::batch::answer_requests(counted_input, output, counted);
  }
  // For the tests alone: how many threads answered, told once they are all
  // joined, so that no test has to catch them running.
  if (std::getenv("PRICE_BATCH_TEST_REPORT_THREADS") != nullptr) {
    std::array<char, 64> report{};
    const int length = std::snprintf(report.data(), report.size(),
                                     "price-batch: threads that answered: %u\n", result.threads);
    price::write_standard_error(
        std::string_view(report.data(), static_cast<std::size_t>(std::max(length, 0))));
  }
  return result;
}

// Replies written into the file being read would come back as requests: when
// standard output is the regular file that standard input reads, with bytes
// of it still to read, the input (the operand `name`, if any) is refused.
bool refuse_output_as_input(const char* name, Progress* progress) {
  if (!price::output_reaches_unread_input()) {
    return false;
  }
  quiet(progress);
  price::write_standard_error("price-batch: ");
  if (name != nullptr) {
    price::write_standard_error(name);
    price::write_standard_error(": ");
  }
  price::write_standard_error("input file is output file\n");
  go_on(progress);
  return true;
}

// The exit status after a failure that ends the run: reading the input named
// `what` ("the requests" for standard input alone), or writing.
int report_failure(const PipelineResult& result, std::string_view what) {
  switch (result.outcome) {
    case Outcome::answered:
      return 0;
    case Outcome::read_failed:
      price::report_error("price-batch", what, result.error);
      return 1;
    case Outcome::write_failed:
      price::end_if_reader_gone(result.error);
      price::report_error("price-batch", "cannot write the replies", result.error);
      return 1;
    case Outcome::no_memory:
      price::report_error("price-batch", "cannot allocate memory for the requests", result.error);
      return 1;
  }
  return 1;
}

// Each operand in turn, as cat reads them: one that cannot be opened or read
// is named, and the next one is read; the status is 1 at the end.
int answer_operands(const price::batch::CommandLine& command, const PipelineOptions& options,
                    Progress* progress) {
  price::batch::OperandInput inputs;
  // How many operands still to come read the given standard input.
  std::size_t given_left = 0;
  price::batch::Operands scan = command.operands();
  for (const char* name = scan.next(); name != nullptr; name = scan.next()) {
    given_left += price::batch::reads_given_input(name) ? 1U : 0U;
  }
  price::batch::Operands operands = command.operands();
  int status = 0;
  for (const char* name = operands.next(); name != nullptr; name = operands.next()) {
    given_left -= price::batch::reads_given_input(name) ? 1U : 0U;
    if (const int error = inputs.open(name, given_left > 0); error != 0) {
      quiet(progress);
      price::report_error("price-batch", name, error);
      go_on(progress);
      status = 1;
      continue;
    }
    if (refuse_output_as_input(name, progress)) {
      status = 1;
      continue;
    }
    const PipelineResult result = answer_standard_input(options, progress);
    if (result.outcome != Outcome::answered) {
      quiet(progress);
      status = report_failure(result, name);
      go_on(progress);
      if (result.outcome != Outcome::read_failed) {
        return status;
      }
    }
  }
  return status;
}

// Standard input, or each operand in turn.
int answer_inputs(const price::batch::CommandLine& command, const PipelineOptions& options,
                  Progress* progress) {
  if (command.operand_count == 0) {
    if (refuse_output_as_input(nullptr, progress)) {
      return 1;
    }
    const PipelineResult result = answer_standard_input(options, progress);
    quiet(progress);
    return report_failure(result, "cannot read the requests");
  }
  return answer_operands(command, options, progress);
}

// The bytes of every input together, where each one's size is known.
std::optional<std::uint64_t> bytes_to_read(const price::batch::CommandLine& command) {
  if (command.operand_count == 0) {
    return price::batch::progress_system::bytes_to_read(nullptr);
  }
  std::uint64_t total = 0;
  price::batch::Operands operands = command.operands();
  for (const char* name = operands.next(); name != nullptr; name = operands.next()) {
    const std::optional<std::uint64_t> bytes = price::batch::progress_system::bytes_to_read(
        std::string_view(name) == "-" ? nullptr : name);
    if (!bytes) {
      return std::nullopt;
    }
    total += *bytes;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  using price::batch::Action;
  price::ignore_write_signals();
  const price::batch::CommandLine command = price::batch::parse_command_line(argc, argv);
  switch (command.action) {
    case Action::help:
      return write_text(price::batch::help_text());
    case Action::version:
      return write_text(kVersion);
    case Action::refuse:
      return refuse(command);
    case Action::price_lines:
      break;
  }
  PipelineOptions options;
  const unsigned cores = price::usable_cores();
  options.threads = command.threads == 0 ? cores : std::min<unsigned>(command.threads, cores);
  if (!command.progress) {
    return answer_inputs(command, options, nullptr);
  }
  Progress progress;
  progress.display.emplace(progress.counts, bytes_to_read(command));
  progress.display->start();
  const int status = answer_inputs(command, options, &progress);
  progress.display->finish();
  return status;
}

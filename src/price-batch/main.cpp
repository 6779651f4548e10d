// price-batch: answers files of requests, one per line, with one reply line
// each, in order: the reply to a line is what price replies to that line alone.
#include <algorithm>
#include <optional>
#include <string_view>

#include "command_line.hpp"
#include "file_pipeline.hpp"
#include "line_pipeline.hpp"
#include "operand_input.hpp"
#include "standard_streams.hpp"
#include "text_source.hpp"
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

// A refused command line: what is wrong, and the usage line.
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
    case Refusal::none:
    case Refusal::unknown_argument:
      price::write_standard_error("unknown argument: ");
      price::write_standard_error(command.refused);
      price::write_standard_error("\n");
      break;
  }
  price::write_standard_error(price::batch::kUsageLine);
  return 2;
}

// Answers every line of standard input, whatever it is.
PipelineResult answer_standard_input(const PipelineOptions& options) {
  price::StandardInput input;
  input.expect_bulk();
  price::StandardOutput output;
  PipelineResult result{Outcome::answered, 0};
  // A regular file of many chunks is read at offsets by every thread at once;
  // the sequential pipeline then takes whatever follows (more, if the file grew).
  std::optional<price::FileSpan> file = input.file_span();
  // A byte order mark: a file's requests start after it, and UTF-16 is decoded
  // as it streams; any other input starts with its first byte as read.
  std::optional<price::batch::TextSource> text;
  if (file) {
    const price::batch::ByteOrderMark mark =
        price::batch::file_byte_order_mark(input, file->offset);
    // Set again even with no mark: on Windows a read at an offset moves it.
    file->offset += mark.size;
    input.seek_to(file->offset);
    text.emplace(input, mark.encoding);
    if (price::batch::is_utf16(mark.encoding)) {
      file.reset();
    }
  } else {
    text.emplace(input);
  }
  if (file && options.threads > 1 && file->size > file->offset &&
      file->size - file->offset >= 2 * options.chunk_bytes) {
    const price::batch::FileAnswered answered =
        price::batch::answer_file_lines(input, {file->offset, file->size}, output, options);
    result = answered.result;
    if (result.outcome == Outcome::answered) {
      input.seek_to(answered.lines_end);
    }
  }
  if (result.outcome == Outcome::answered) {
    result = price::batch::answer_lines(*text, output, options);
  }
  return result;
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
int answer_operands(const price::batch::CommandLine& command, const PipelineOptions& options) {
  price::batch::OperandInput inputs;
  price::batch::Operands operands = command.operands();
  int status = 0;
  for (const char* name = operands.next(); name != nullptr; name = operands.next()) {
    if (const int error = inputs.open(name); error != 0) {
      price::report_error("price-batch", name, error);
      status = 1;
      continue;
    }
    const PipelineResult result = answer_standard_input(options);
    if (result.outcome != Outcome::answered) {
      status = report_failure(result, name);
      if (result.outcome != Outcome::read_failed) {
        return status;
      }
    }
  }
  return status;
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
      return write_text(kVersion);
    case Action::refuse:
      return refuse(command);
    case Action::price_lines:
      break;
  }
  PipelineOptions options;
  const unsigned cores = price::usable_cores();
  options.threads = command.threads == 0 ? cores : std::min<unsigned>(command.threads, cores);
  if (command.operand_count == 0) {
    return report_failure(answer_standard_input(options), "cannot read the requests");
  }
  return answer_operands(command, options);
}

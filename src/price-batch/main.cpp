// price-batch: answers a file of requests, one per line, with one reply line
// each, in order: the reply to a line is what price replies to that line alone.
#include <optional>
#include <string_view>

#include "command_line.hpp"
#include "file_pipeline.hpp"
#include "line_pipeline.hpp"
#include "standard_streams.hpp"
#include "text_source.hpp"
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
  price::StandardInput input;
  input.expect_bulk();
  price::StandardOutput output;
  price::batch::PipelineOptions options;
  options.threads = price::usable_cores();
  price::batch::PipelineResult result{price::batch::Outcome::answered, 0};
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
    if (result.outcome == price::batch::Outcome::answered) {
      input.seek_to(answered.lines_end);
    }
  }
  if (result.outcome == price::batch::Outcome::answered) {
    result = price::batch::answer_lines(*text, output, options);
  }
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

// Standard input, output and error, read and written straight through the
// system: no stream library to start, and nothing held back in a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "byte_sink.hpp"
#include "byte_source.hpp"
#include "line_end.hpp"
#include "request_input.hpp"

namespace price {

// Standard input as bytes. On Windows, input that is not a console is read in
// binary mode (text mode would end it at the first Ctrl-Z); a console keeps
// text mode, where Ctrl-Z ends the input.
class StandardInput final : public RequestInput {
 public:
  StandardInput();
  ReadResult read(char* buffer, std::size_t size) override;
  bool readable_within(int milliseconds) override;
  void wait_readable() override;
  ReadResult read_at(std::uint64_t offset, char* buffer, std::size_t size) override;

  // Many lines may come: where standard input is a pipe, asks for a larger one.
  void expect_bulk();

  // True when standard input is a regular file: reading it never waits, and
  // its offset can be moved back.
  [[nodiscard]] bool is_file() const;
  // Moves the file's offset back by `bytes` that were read but not used, so
  // that the next reader of the file starts with them.
  void give_back(std::size_t bytes);
  [[nodiscard]] std::optional<FileSpan> file_span() const override;
  void seek_to(std::uint64_t offset) override;

 private:
  // Windows: a pipe that cannot be asked how full it is gets read ahead.
  struct ReadAhead;
  ReadAhead* read_ahead_ = nullptr;
  bool read_ahead_tried_ = false;
};

// How the system ends a line of text: CR LF on Windows.
[[nodiscard]] LineEnd text_line_end();

// Standard output, given lines that end with `given`. Lines given with LF go
// out as the system ends text lines: on Windows each LF goes out as CR LF, as
// the C runtime writes a console program's text. Lines given with CR LF
// (text_line_end() on Windows, made so by the threads that answer them) go out
// as they are.
class StandardOutput final : public ByteSink {
 public:
  explicit StandardOutput(LineEnd given = LineEnd::lf);
  WriteResult write(std::string_view bytes) override;
  // POSIX: writev(2). Windows writes the first piece alone.
  WriteResult write_gathered(const std::string_view* pieces, std::size_t count) override;
  void wait_writable() override;
  [[nodiscard]] LineEnd line_end() const override { return given_; }

 private:
  LineEnd given_;
};

// True when standard output is the regular file that standard input reads and
// bytes of it are still to be read: replies written there (appended, or over
// them) could come back as requests.
[[nodiscard]] bool output_reaches_unread_input();

// A full disk, a file size limit and a reader that has gone away are all
// failed writes that the program sees: SIGPIPE and SIGXFSZ, which would end
// it in the middle of a write, whichever thread made it, are ignored.
void ignore_write_signals();

// After a write to standard output failed with `error`: if it is EPIPE, the
// reader has had enough, which is no failure to tell anyone about, and the
// program ends as a filter ends there, with no message, killed by SIGPIPE
// (status 141 in a shell). Windows has no SIGPIPE: the program exits with
// status 141 all the same. Any other error returns, to be reported.
void end_if_reader_gone(int error);

// Writes "<program>: <what>: <the system's words for error>" and a newline on
// standard error, as one write, as well as it can.
void report_error(std::string_view program, std::string_view what, int error);

// Writes bytes on standard error, as well as it can.
void write_standard_error(std::string_view bytes);

}  // namespace price

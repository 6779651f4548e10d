// Runs a program as a user does: bytes on standard input, standard output and
// standard error captured, exit status and peak memory reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace price::testing {

enum class InputEnd {
  closed,     // standard input ends after the bytes given
  kept_open,  // the bytes are written and standard input stays open
  // The bytes are written and standard input stays open until standard output
  // holds RunOptions::output_bytes bytes (or a few seconds have passed).
  open_until_output,
};

struct ProgramRun {
  bool finished = false;  // false if the program did not exit in time
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
  std::int64_t peak_memory_kib = 0;  // 0 where the system does not tell
};

enum class Output {
  captured,
  full_device,  // /dev/full, where every write fails for want of space (POSIX only)
  closed_pipe,  // a pipe whose reading end is closed
};

struct RunOptions {
  InputEnd input_end = InputEnd::closed;
  std::size_t output_bytes = 0;  // with InputEnd::open_until_output
  std::string input_path;        // standard input opened from this path instead (POSIX only)
  Output output = Output::captured;
  std::vector<std::string> arguments;
};

// A run of the same text: long inputs are written piece by piece, so that this
// process stays small (a child's peak memory counts the parent's at its start).
struct InputPiece {
  std::string_view text;
  std::size_t times = 1;
};

// Hands the input to write() in blocks of about 64 KiB.
template <typename Write>
void write_in_blocks(const std::vector<InputPiece>& input, Write write) {
  std::string block;
  for (const InputPiece& piece : input) {
    const std::size_t per_block = piece.text.empty() ? 1 : 65536 / piece.text.size() + 1;
    for (std::size_t left = piece.times; left > 0;) {
      const std::size_t now = left < per_block ? left : per_block;
      block.clear();
      for (std::size_t i = 0; i < now; ++i) {
        block.append(piece.text);
      }
      write(std::string_view(block));
      left -= now;
    }
  }
}

// The program a test runs: the one this build made, or another build's, named
// by the environment variable (the musl build runs the tests so).
inline std::string program_under_test(const char* variable, const char* built) {
  const char* const other = std::getenv(variable);
  return other != nullptr && *other != '\0' ? other : built;
}

// Text as a program writes it on standard output: a console program's text
// output ends its lines in CR LF on Windows.
inline std::string as_written(std::string_view text) {
#ifdef _WIN32
  std::string written;
  for (const char c : text) {
    written += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
  }
  return written;
#else
  return std::string(text);
#endif
}

// Runs program with the options' arguments and waits for it to exit, at most a
// few seconds when its input is kept open. With InputEnd::open_until_output,
// `finished` is false if the output did not come while the input was open.
ProgramRun run_program(const std::string& program, const std::vector<InputPiece>& input,
                       const RunOptions& options = {});

inline ProgramRun run_program(const std::string& program, std::string_view input,
                              const RunOptions& options = {}) {
  return run_program(program, std::vector<InputPiece>{{input}}, options);
}

}  // namespace price::testing

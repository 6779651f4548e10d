// Runs a program as a user does: bytes on standard input, standard output and
// standard error captured, exit status and peak memory reported.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// Where standard input comes from.
enum class Input {
  // A temporary file holding the bytes with InputEnd::closed, otherwise a pipe
  // that this process writes.
  automatic,
  // A pipe that a thread of this process writes on RunOptions::schedule, then
  // closes or keeps open as RunOptions::input_end says.
  pipe,
  // No standard input at all, as `<&-` in a shell leaves it (POSIX only).
  closed_descriptor,
  // The accepted end of a loopback TCP connection (POSIX only). This process
  // writes the bytes, waits until standard output holds RunOptions::output_bytes
  // bytes (with none awaited, RunOptions::reset_delay), then resets the
  // connection, so that the program's next read fails with ECONNRESET.
  reset_connection,
  // The accepted end of a loopback TCP connection with a receive timeout
  // (SO_RCVTIMEO), so that a read stopped and continued fails with EINTR
  // (POSIX only). This process writes the bytes RunOptions::input_delay after
  // the start, then ends the stream.
  timed_socket,
};

// How a pipe's input is written: first `slow_writes` writes of `slow_write_bytes`
// bytes each (0: a line at a time, up to and including its LF), with `pause`
// before each and after the last; then the rest, in writes of 1 to
// `largest_write` bytes whose sizes a generator started at `start` draws (0: as
// much as the pipe takes).
struct WriteSchedule {
  std::size_t slow_writes = 0;
  std::size_t slow_write_bytes = 1;
  std::chrono::milliseconds pause{0};
  std::size_t largest_write = 0;
  std::uint64_t start = 1;
};

// Limits set in the program's process before it starts (POSIX only).
struct ResourceLimits {
  std::optional<std::uint64_t> file_size_bytes;      // RLIMIT_FSIZE
  std::optional<std::uint64_t> address_space_bytes;  // RLIMIT_AS
  std::optional<std::uint64_t> stack_bytes;          // RLIMIT_STACK
  std::optional<std::uint64_t> open_files;           // RLIMIT_NOFILE
};

struct ProgramRun {
  bool finished = false;  // false if the program did not exit in time
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
  std::int64_t peak_memory_kib = 0;  // 0 where the system does not tell
  // With InputEnd::open_until_output, the program's own peak memory once the
  // output awaited had come, before its input was closed: unlike
  // peak_memory_kib, none of this process's memory counts (Linux only; 0 where
  // the system does not tell).
  std::int64_t open_input_peak_memory_kib = 0;
};

enum class Output {
  captured,
  full_device,  // /dev/full, where every write fails for want of space (POSIX only)
  closed_pipe,  // a pipe whose reading end is closed
  // A pipe that this process reads, from RunOptions::drain_delay after the
  // start on (POSIX only).
  pipe,
  // A loopback TCP connection with a send timeout (SO_SNDTIMEO) and small
  // buffers, which this process reads from RunOptions::drain_delay on, so that
  // a write stopped and continued fails with EINTR (POSIX only).
  timed_socket,
};

struct RunOptions {
  Input input = Input::automatic;
  InputEnd input_end = InputEnd::closed;
  // With InputEnd::open_until_output and Input::reset_connection.
  std::size_t output_bytes = 0;
  std::string input_path;          // standard input opened from this path instead (POSIX only)
  WriteSchedule schedule;          // with Input::pipe
  bool input_nonblocking = false;  // the program's end of an input pipe is O_NONBLOCK
  std::chrono::milliseconds reset_delay{300};  // with Input::reset_connection
  Output output = Output::captured;
  bool output_nonblocking = false;           // the program's end of Output::pipe is O_NONBLOCK
  std::chrono::milliseconds drain_delay{0};  // with Output::pipe and Output::timed_socket
  // Standard error a non-blocking pipe already full of '.' when the program
  // starts, which this process reads from RunOptions::drain_delay on: the
  // dots come first in ProgramRun::standard_error (POSIX only).
  bool error_full_nonblocking = false;
  std::chrono::milliseconds input_delay{0};  // with Input::timed_socket
  // The program is stopped (SIGSTOP) this long after the start and continued
  // (SIGCONT) a moment later, twice (POSIX only).
  std::optional<std::chrono::milliseconds> stop_after;
  ResourceLimits limits;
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
std::string as_written(std::string_view text);

// This process's identifier, which keeps the names of its files apart from
// other runs'.
int process_id();

// Runs program with the options' arguments and waits for it to exit, at most a
// few seconds once its input is written when the input is kept open. With
// InputEnd::open_until_output or Input::reset_connection, `finished` is false
// if the output awaited did not come while the input was open.
ProgramRun run_program(const std::string& program, const std::vector<InputPiece>& input,
                       const RunOptions& options = {});

inline ProgramRun run_program(const std::string& program, std::string_view input,
                              const RunOptions& options = {}) {
  return run_program(program, std::vector<InputPiece>{{input}}, options);
}

// Runs program with these arguments and every other option as it comes.
inline ProgramRun run_with_arguments(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     std::string_view input) {
  RunOptions options;
  options.arguments = arguments;
  return run_program(program, input, options);
}

// Runs a command line with `/bin/sh -c`, the arguments given as $1, $2 and so
// on (POSIX only).
inline ProgramRun run_shell_command(const std::string& command,
                                    const std::vector<std::string>& arguments,
                                    std::string_view input, RunOptions options = {}) {
  options.arguments = {"-c", command, "sh"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return run_program("/bin/sh", input, options);
}

}  // namespace price::testing

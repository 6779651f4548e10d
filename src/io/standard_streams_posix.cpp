// Standard streams on POSIX systems: read(2), write(2), writev(2) and poll(2) on the file
// descriptors 0, 1 and 2.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "standard_streams.hpp"

namespace price {
namespace {

#ifdef __linux__
#ifndef F_SETPIPE_SZ
#define F_SETPIPE_SZ 1031  // Linux's, where the C library's headers do not name it
#endif
constexpr int kPipeBytes = 1 << 20;  // what Linux lets any user ask for
#endif

// Waits until the descriptor is ready for `events`, or something else (an
// error, a hang-up) means the next call will not wait.
void wait_for(int fd, short events) {
  pollfd poll_fd{fd, events, 0};
  while (::poll(&poll_fd, 1, -1) < 0 && errno == EINTR) {
  }
}

// One write of the bytes to the descriptor.
WriteResult write_descriptor(int fd, std::string_view bytes) {
  return write_retrying([&] { return ::write(fd, bytes.data(), bytes.size()); });
}

}  // namespace

LineEnd text_line_end() { return LineEnd::lf; }

StandardInput::StandardInput() = default;

void StandardInput::expect_bulk() {
#ifdef __linux__
  // A pipe of 64 KiB makes its writer and its reader take turns every few
  // KiB; a larger one lets a fast writer run ahead. A hint: refused, it stays.
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
    static_cast<void>(::fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeBytes));
  }
#endif
}

ReadResult StandardInput::read(char* buffer, std::size_t size) {
  return read_retrying([&] { return ::read(STDIN_FILENO, buffer, size); });
}

bool StandardInput::readable_within(int milliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // Any event (data, a hang-up, a bad descriptor) means the read returns at
  // once; a failed poll tells nothing, so it counts as a read that may wait.
  return ::poll(&input, 1, milliseconds) == 1;
}

void StandardInput::wait_readable() { wait_for(STDIN_FILENO, POLLIN); }

bool StandardInput::is_file() const {
  struct stat status {};
  return ::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

void StandardInput::give_back(std::size_t bytes) {
  if (bytes > 0) {
    static_cast<void>(::lseek(STDIN_FILENO, -static_cast<off_t>(bytes), SEEK_CUR));
  }
}

std::optional<FileSpan> StandardInput::file_span() const {
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0) {
    return std::nullopt;
  }
  return FileSpan{static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(status.st_size)};
}

void StandardInput::seek_to(std::uint64_t offset) {
  static_cast<void>(::lseek(STDIN_FILENO, static_cast<off_t>(offset), SEEK_SET));
}

ReadResult StandardInput::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  return read_retrying(
      [&] { return ::pread(STDIN_FILENO, buffer, size, static_cast<off_t>(offset)); });
}

// Either line end is written as given: LF is the system's own.
StandardOutput::StandardOutput(LineEnd given) : given_(given) {}

WriteResult StandardOutput::write(std::string_view bytes) {
  return write_descriptor(STDOUT_FILENO, bytes);
}

WriteResult StandardOutput::write_gathered(const std::string_view* pieces, std::size_t count) {
  // A few pieces at a time are plenty: each is a chunk's replies.
  constexpr std::size_t kMostPieces = 64;
  iovec vectors[kMostPieces];
  const std::size_t used = std::min(count, kMostPieces);
  for (std::size_t i = 0; i < used; ++i) {
    vectors[i] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
  }
  return write_retrying([&] { return ::writev(STDOUT_FILENO, vectors, static_cast<int>(used)); });
}

void StandardOutput::wait_writable() { wait_for(STDOUT_FILENO, POLLOUT); }

bool output_reaches_unread_input() {
  struct stat input {};
  struct stat output {};
  if (::fstat(STDIN_FILENO, &input) != 0 || ::fstat(STDOUT_FILENO, &output) != 0 ||
      !S_ISREG(input.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) {
    return false;
  }
  const off_t offset = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  return offset >= 0 && offset < input.st_size;
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void end_if_reader_gone(int error) {
  if (error != EPIPE) {
    return;
  }
  // SIGPIPE's own action, unblocked in this thread, is to end the process.
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  static_cast<void>(::pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr));
  static_cast<void>(std::raise(SIGPIPE));
  ::_exit(128 + SIGPIPE);  // as a shell reports it, should the signal not end it
}

namespace {

// Standard error as a sink, so that a message goes out whole through the one
// write-all: after a short or interrupted write, and when it would block.
class StandardError final : public ByteSink {
 public:
  WriteResult write(std::string_view bytes) override {
    return write_descriptor(STDERR_FILENO, bytes);
  }
  void wait_writable() override { wait_for(STDERR_FILENO, POLLOUT); }
};

}  // namespace

void write_standard_error(std::string_view bytes) {
  StandardError error;
  // As well as it can: a message that cannot be written has no one to tell.
  static_cast<void>(write_all(error, bytes));
}

}  // namespace price

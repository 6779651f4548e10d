// What the progress display asks of a POSIX system: the terminal's width,
// a monotonic clock, and the sizes of regular files.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "progress.hpp"

namespace price::batch::progress_system {

std::optional<unsigned> standard_error_columns() {
  if (isatty(STDERR_FILENO) == 0) {
    return std::nullopt;
  }
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return 80U;  // a terminal that does not say: the usual width
  }
  return size.ws_col;
}

double seconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::optional<std::uint64_t> bytes_to_read(const char* name) {
  struct stat status {};
  if ((name == nullptr ? fstat(STDIN_FILENO, &status) : stat(name, &status)) != 0) {
    return name != nullptr && errno == ENOENT ? std::optional<std::uint64_t>(0) : std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (name != nullptr) {
    return size;
  }
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  const auto at = offset < 0 ? 0U : static_cast<std::uint64_t>(offset);
  return at < size ? size - at : 0U;
}

}  // namespace price::batch::progress_system

// What the progress display asks of Windows: the console's width, a
// monotonic clock, and the sizes of regular files.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "progress.hpp"

namespace price::batch::progress_system {

std::optional<unsigned> standard_error_columns() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == INVALID_HANDLE_VALUE || error == nullptr || GetConsoleMode(error, &mode) == 0) {
    return std::nullopt;  // a file or a pipe, not a console
  }
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(error, &screen) == 0) {
    return 80U;
  }
  const int columns = screen.srWindow.Right - screen.srWindow.Left + 1;
  return columns > 0 ? static_cast<unsigned>(columns) : 80U;
}

double seconds_now() { return static_cast<double>(GetTickCount64()) * 1e-3; }

std::optional<std::uint64_t> bytes_to_read(const char* name) {
  struct _stat64 status {};
  if ((name == nullptr ? _fstat64(0, &status) : _stat64(name, &status)) != 0) {
    return name != nullptr && errno == ENOENT ? std::optional<std::uint64_t>(0) : std::nullopt;
  }
  if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (name != nullptr) {
    return size;
  }
  const __int64 offset = _telli64(0);
  const auto at = offset < 0 ? 0U : static_cast<std::uint64_t>(offset);
  return at < size ? size - at : 0U;
}

}  // namespace price::batch::progress_system

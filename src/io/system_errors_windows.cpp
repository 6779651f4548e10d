// The errno of a Windows error, as a POSIX system would name the failure.
#include <windows.h>

#include <cerrno>

#include "standard_streams_windows.hpp"

namespace price {

// The errno that names a failure as a POSIX system would. Every error Windows
// and Wine give for a pipe whose reader has gone (closed, closing, or never
// connected) is EPIPE.
int posix_errno(DWORD system_error) {
  switch (system_error) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// A failed read of standard input: Windows cannot read a directory, and says
// only that it cannot.
int read_errno(DWORD system_error) {
  const HANDLE input = standard_input_handle();
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    return EBADF;
  }
  if (system_error == ERROR_INVALID_FUNCTION && is_directory(input)) {
    return is_current_directory(input) ? EBADF : EISDIR;
  }
  return posix_errno(system_error);
}

}  // namespace price

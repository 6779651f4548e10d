// The C runtime's descriptors on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "descriptors.hpp"

namespace price {

int duplicate(int fd) { return _dup(fd); }
int duplicate_onto(int fd, int onto) { return _dup2(fd, onto); }
int close_descriptor(int fd) { return _close(fd); }

int open_for_reading(const char* name) {
  const int fd = _open(name, _O_RDONLY | _O_BINARY);
  // Windows refuses to open a directory as it refuses a file it may not read:
  // the user is told which.
  if (fd < 0 && errno == EACCES) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
  }
  return fd;
}

// Windows has no name for a process's standard input but `-`.
bool names_standard_input(const char* /*name*/) { return false; }

}  // namespace price

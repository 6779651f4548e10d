// The descriptors of a POSIX system.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "descriptors.hpp"

namespace price {

int duplicate(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // F_DUPFD refuses a lowest descriptor that is at or beyond the limit with
  // EINVAL: there are too few descriptors, and that is what the user is told.
  if (copy < 0 && errno == EINVAL) {
    errno = EMFILE;
  }
  return copy;
}
int duplicate_onto(int fd, int onto) { return ::dup2(fd, onto); }
int close_descriptor(int fd) { return ::close(fd); }
// A directory opens; reading it then fails with EISDIR.
int open_for_reading(const char* name) { return ::open(name, O_RDONLY | O_CLOEXEC); }

bool names_standard_input(const char* name) {
  for (const char* const own : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    if (std::strcmp(name, own) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace price

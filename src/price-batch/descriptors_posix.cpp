// The descriptors of a POSIX system.
#include <fcntl.h>
#include <unistd.h>

#include "descriptors.hpp"

namespace price::batch {

int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }
int duplicate_onto(int fd, int onto) { return ::dup2(fd, onto); }
int close_descriptor(int fd) { return ::close(fd); }
// A directory opens; reading it then fails with EISDIR.
int open_for_reading(const char* name) { return ::open(name, O_RDONLY | O_CLOEXEC); }

}  // namespace price::batch

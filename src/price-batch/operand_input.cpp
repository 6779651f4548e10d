#include "operand_input.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace price::batch {
namespace {

#ifdef _WIN32
int duplicate(int fd) { return _dup(fd); }
int duplicate_onto(int fd, int onto) { return _dup2(fd, onto); }
int close_descriptor(int fd) { return _close(fd); }
int open_for_reading(const char* name) { return _open(name, _O_RDONLY | _O_BINARY); }
#else
// Above standard error, so that no copy takes the place of a closed standard
// output or error.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }
int duplicate_onto(int fd, int onto) { return ::dup2(fd, onto); }
int close_descriptor(int fd) { return ::close(fd); }
int open_for_reading(const char* name) { return ::open(name, O_RDONLY | O_CLOEXEC); }
#endif

constexpr int kStandardInput = 0;

// Makes `fd` standard input and closes it: 0, or errno.
int make_standard_input(int fd) {
  if (fd == kStandardInput) {
    return 0;  // standard input was closed, and the file took its place
  }
  const int error = duplicate_onto(fd, kStandardInput) < 0 ? errno : 0;
  static_cast<void>(close_descriptor(fd));
  return error;
}

}  // namespace

OperandInput::OperandInput() : given_(duplicate(kStandardInput)) {}

OperandInput::~OperandInput() {
  if (given_ >= 0) {
    static_cast<void>(close_descriptor(given_));
  }
}

int OperandInput::open(const char* name) {
  if (std::strcmp(name, "-") == 0) {
    if (given_ < 0) {
      // There was no standard input: reading "-" fails as it would have.
      static_cast<void>(close_descriptor(kStandardInput));
      return 0;
    }
    const int copy = duplicate(given_);
    return copy < 0 ? errno : make_standard_input(copy);
  }
  const int fd = open_for_reading(name);
  return fd < 0 ? errno : make_standard_input(fd);
}

}  // namespace price::batch

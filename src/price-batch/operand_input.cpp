#include "operand_input.hpp"

#include <cerrno>
#include <cstring>

#include "descriptors.hpp"

namespace price::batch {
namespace {

constexpr int kStandardInput = 0;

// Opens the file as standard input: 0, or errno (then standard input is
// closed). It is opened before descriptor 0 is let go, so that a name for
// descriptor 0 itself (/dev/stdin) opens what that is. Where no descriptor is
// left for that, such a name is read where it stands, and any other file
// takes the place of descriptor 0, closed first.
int open_as_standard_input(const char* name, bool names_descriptor_0) {
  int fd = open_for_reading(name);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    if (names_descriptor_0) {
      return 0;
    }
    static_cast<void>(close_descriptor(kStandardInput));
    fd = open_for_reading(name);
  }
  if (fd < 0) {
    const int error = errno;
    static_cast<void>(close_descriptor(kStandardInput));
    return error;
  }
  if (fd == kStandardInput) {
    return 0;
  }
  const int error = duplicate_onto(fd, kStandardInput) < 0 ? errno : 0;
  static_cast<void>(close_descriptor(fd));
  return error;
}

}  // namespace

OperandInput::~OperandInput() {
  if (copy_ >= 0) {
    static_cast<void>(close_descriptor(copy_));
  }
}

bool reads_given_input(const char* name) {
  return std::strcmp(name, "-") == 0 || names_standard_input(name);
}

int OperandInput::open(const char* name, bool given_needed_later) {
  if (reads_given_input(name)) {
    if (given_closed_) {
      // There was no standard input: reading it fails as it would have.
      static_cast<void>(close_descriptor(kStandardInput));
    } else if (!given_in_place_) {
      if (duplicate_onto(copy_, kStandardInput) < 0) {
        return errno;
      }
      given_in_place_ = true;
    }
    if (!given_needed_later && copy_ >= 0) {
      static_cast<void>(close_descriptor(copy_));
      copy_ = -1;
    }
    // A name of the system's for it is opened, as cat opens it: a file
    // then reads from its start.
    return std::strcmp(name, "-") == 0 ? 0 : open_as_standard_input(name, true);
  }
  if (given_in_place_ && given_needed_later && copy_ < 0 && !given_closed_) {
    copy_ = duplicate(kStandardInput);
    if (copy_ < 0) {
      if (errno != EBADF) {
        return errno;  // no descriptor to keep it in: this file is not read
      }
      given_closed_ = true;
    }
  }
  given_in_place_ = false;
  return open_as_standard_input(name, false);
}

}  // namespace price::batch

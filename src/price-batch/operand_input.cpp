#include "operand_input.hpp"

#include <cerrno>
#include <cstring>

#include "descriptors.hpp"

namespace price::batch {
namespace {

constexpr int kStandardInput = 0;

// Closes standard input, then opens the file, which so takes the lowest free
// descriptor, 0, and needs no other: 0, or errno.
int open_as_standard_input(const char* name) {
  static_cast<void>(close_descriptor(kStandardInput));
  const int fd = open_for_reading(name);
  if (fd < 0) {
    return errno;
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

int OperandInput::open(const char* name, bool given_needed_later) {
  if (std::strcmp(name, "-") == 0) {
    if (given_closed_) {
      // There was no standard input: reading "-" fails as it would have.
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
    return 0;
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
  return open_as_standard_input(name);
}

}  // namespace price::batch

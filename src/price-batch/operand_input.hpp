// The files named on the command line, each made standard input in its turn,
// so that every operand is read as standard input is: a regular file at
// offsets by every thread, anything else as a stream.
#pragma once

namespace price::batch {

// Whether the operand reads the standard input the program was given: `-`, or
// the system's own name for it (/dev/stdin, /dev/fd/0, /proc/self/fd/0).
[[nodiscard]] bool reads_given_input(const char* name);

// No descriptor is taken beyond the file being read: a copy of the given
// standard input is kept only while a later `-` still needs it, and each file
// is opened in the place of the one before, so that under `ulimit -n 4` every
// operand is read, as cat reads them.
class OperandInput {
 public:
  OperandInput() = default;
  OperandInput(const OperandInput&) = delete;
  OperandInput& operator=(const OperandInput&) = delete;
  ~OperandInput();

  // Makes standard input the file named, or for "-" the standard input the
  // program was given: 0, or the errno of the failure (then standard input is
  // closed). `given_needed_later`: an operand after this one reads the given
  // standard input.
  [[nodiscard]] int open(const char* name, bool given_needed_later);

 private:
  // Descriptor 0 is still the standard input the program was given.
  bool given_in_place_ = true;
  // A copy of it, kept while a later "-" needs it; -1 if none.
  int copy_ = -1;
  // The program was given no standard input: "-" reads none, and fails.
  bool given_closed_ = false;
};

}  // namespace price::batch

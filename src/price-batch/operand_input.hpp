// The files named on the command line, each made standard input in its turn,
// so that every operand is read as standard input is: a regular file at
// offsets by every thread, anything else as a stream.
#pragma once

namespace price::batch {

class OperandInput {
 public:
  // Keeps the standard input the program was given, for `-`.
  OperandInput();
  OperandInput(const OperandInput&) = delete;
  OperandInput& operator=(const OperandInput&) = delete;
  ~OperandInput();

  // Makes standard input the file named, or for "-" the standard input the
  // program was given: 0, or the errno of the failure to open the file (then
  // standard input is left as it was).
  [[nodiscard]] int open(const char* name);

 private:
  int given_;  // a copy of the given standard input's descriptor; -1 if it had none
};

}  // namespace price::batch

// The C runtime's descriptors, as each platform has them: what price-batch
// needs to make each file it is given standard input in its turn.
#pragma once

namespace price {

// A copy of `fd` above standard error, so that no copy takes the place of a
// closed standard output or error, closed on exec: the copy, or -1 (errno set;
// EMFILE where the descriptors allowed end at standard error).
int duplicate(int fd);
// Makes `onto` a copy of `fd`: -1 (errno set) on failure.
int duplicate_onto(int fd, int onto);
int close_descriptor(int fd);
// Opens the file for reading, in binary: the descriptor, or -1 with errno set
// to the reason as the system gives it (a directory is EISDIR).
int open_for_reading(const char* name);
// Whether the name is the system's own for the standard input the process was
// given, as /dev/stdin is: opening it reopens descriptor 0.
bool names_standard_input(const char* name);

}  // namespace price

// The C runtime's descriptors, as each platform has them: what OperandInput
// needs to make a file standard input.
#pragma once

namespace price::batch {

// A copy of `fd` above standard error, so that no copy takes the place of a
// closed standard output or error, closed on exec: the copy, or -1 (errno set).
int duplicate(int fd);
// Makes `onto` a copy of `fd`: -1 (errno set) on failure.
int duplicate_onto(int fd, int onto);
int close_descriptor(int fd);
// Opens the file for reading, in binary: the descriptor, or -1 with errno set
// to the reason as the system gives it (a directory is EISDIR).
int open_for_reading(const char* name);

}  // namespace price::batch

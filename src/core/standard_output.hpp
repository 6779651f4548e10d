// Standard output and standard error, written straight to the system: no
// stream library to start, and nothing held back in a buffer of its own.
#pragma once

#include <string_view>

namespace price {

// Writes all of bytes to standard output; false if that failed (errno tells
// why). On Windows standard output is written in text mode, as the C runtime
// writes a console program's text: each LF goes out as CR LF.
[[nodiscard]] bool write_standard_output(std::string_view bytes);

// Writes bytes on standard error, as well as it can.
void write_standard_error(std::string_view bytes);

// Writes "<program>: <what>: <the system's words for errno>" and a newline on
// standard error, as one write.
void report_error(std::string_view program, std::string_view what, int error);

}  // namespace price

// How reply lines end: LF, or CR LF where a sink takes lines already ended as
// Windows ends text lines, so that its writer has no bytes to turn.
#pragma once

#include <cstdint>

namespace price {

enum class LineEnd : std::uint8_t {
  lf,    // "\n"
  crlf,  // "\r\n"
};

// Ends the line written before `end`, whose last byte is its LF, with
// `line_end`, and returns the line's new end: one byte further for CR LF.
template <LineEnd line_end>
char* end_line(char* end) {
  if constexpr (line_end == LineEnd::crlf) {
    end[-1] = '\r';
    end[0] = '\n';
    return end + 1;
  } else {
    return end;
  }
}

inline char* end_line(char* end, LineEnd line_end) {
  return line_end == LineEnd::crlf ? end_line<LineEnd::crlf>(end) : end;
}

}  // namespace price

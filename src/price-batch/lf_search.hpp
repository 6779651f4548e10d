// Where the LFs of a buffer of input are: the sources cut their chunks at them.
#pragma once

#include <cstddef>
#include <cstring>

namespace price::batch {

// The position of the first LF in [from, to) of the bytes, or `to`.
inline std::size_t find_lf(const char* bytes, std::size_t from, std::size_t to) {
  const void* const lf = std::memchr(bytes + from, '\n', to - from);
  return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) : to;
}

// Just after the last LF in [from, to) of the bytes, or `from`.
inline std::size_t after_last_lf(const char* bytes, std::size_t from, std::size_t to) {
  for (std::size_t end = to; end > from; --end) {
    if (bytes[end - 1] == '\n') {
      return end;
    }
  }
  return from;
}

}  // namespace price::batch

// Standard input, read a block at a time: each read takes whatever is available
// and never waits to fill the buffer, so a request typed at a terminal or sent
// down a pipe is answered as soon as it has arrived.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace price {

// One read of standard input into buffer: the number of bytes read, 0 at its
// end, or -1 if reading failed (errno tells why). Interrupted reads are retried.
// On Windows it is read through the C runtime, in the mode the program set
// (text mode unless it chose binary).
[[nodiscard]] std::ptrdiff_t read_standard_input(char* buffer, std::size_t size);

// Standard input as the character stream the reader takes.
class StandardInputStream {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  // What one read gave; empty at the end of input or once a read has failed.
  std::string_view refill();

  // True once a read has failed; the stream has ended there.
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  // Left uninitialised: only the bytes read are ever touched.
  std::array<char, kBufferSize> buffer_;
  bool failed_ = false;
};

}  // namespace price

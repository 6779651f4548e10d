// Where reply bytes go: standard output for the programs, scripted sinks for
// the tests and fuzzers, which choose partial writes and failures.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "line_end.hpp"

namespace price {

enum class WriteStatus {
  written,      // `size` bytes, at least 1, were written
  would_block,  // nothing could be written now, and the sink does not wait
  failed,       // writing failed; `error` tells why
};

struct WriteResult {
  WriteStatus status;
  std::size_t size;  // bytes written, with WriteStatus::written
  int error;         // errno, with WriteStatus::failed
};

// A write through the system or the C library, `write()`: the bytes written,
// or -1 with errno set. An interrupted write (EINTR) is retried; one that
// would block is told apart from a failure.
template <typename Write>
WriteResult write_retrying(const Write& write) {
  for (;;) {
    const auto n = write();
    if (n >= 0) {
      return {WriteStatus::written, static_cast<std::size_t>(n), 0};
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      return {WriteStatus::would_block, 0, 0};
    }
    return {WriteStatus::failed, 0, error};
  }
}

class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // One write of some of the bytes (not empty): it may take fewer than given.
  virtual WriteResult write(std::string_view bytes) = 0;
  // One write of some of the pieces' bytes, taken in order as if they were
  // one piece (at least one piece, the first not empty): a sink that cannot
  // gather writes from its first piece alone, as this one does.
  virtual WriteResult write_gathered(const std::string_view* pieces, std::size_t count) {
    static_cast<void>(count);
    return write(pieces[0]);
  }
  // After WriteStatus::would_block: waits until a write can make progress.
  virtual void wait_writable() = 0;
  // How the lines given to it end: replies written to it are ended so.
  [[nodiscard]] virtual LineEnd line_end() const { return LineEnd::lf; }

 protected:
  // Not deleted through this interface: no virtual destructor, so the
  // programs need no operator delete (the musl build links no C++ runtime).
  ~ByteSink() = default;
  ByteSink(ByteSink&&) = default;
  ByteSink& operator=(ByteSink&&) = default;
};

// Writes all of bytes, going on after partial writes and waiting where the
// sink would block: 0 once all are written, else the errno of the failure.
[[nodiscard]] int write_all(ByteSink& sink, std::string_view bytes);

// Writes all of the pieces' bytes, in order, in as few writes as the sink
// takes them: 0 once all are written, else the errno of the failure. The
// pieces are used up as they are written.
[[nodiscard]] int write_all_gathered(ByteSink& sink, std::string_view* pieces, std::size_t count);

}  // namespace price

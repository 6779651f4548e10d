// Where request bytes come from: standard input for the programs, scripted
// sources for the tests and fuzzers, which choose every read's size and fault.
#pragma once

#include <cerrno>
#include <cstddef>

namespace price {

enum class ReadStatus {
  data,         // `size` bytes were read
  would_block,  // nothing is there yet, and the source does not wait (O_NONBLOCK)
  ended,        // the end of the input
  failed,       // reading failed; `error` tells why
};

struct ReadResult {
  ReadStatus status;
  std::size_t size;  // bytes read, with ReadStatus::data
  int error;         // errno, with ReadStatus::failed
};

// A read through the system or the C library, `read()`: the bytes read, 0 at
// the end, or -1 with errno set. An interrupted read (EINTR: a signal came, or
// the process was stopped and continued while a socket with a timeout was
// read) is retried; one that would block is told apart from a failure.
template <typename Read>
ReadResult read_retrying(const Read& read) {
  for (;;) {
    const auto n = read();
    if (n > 0) {
      return {ReadStatus::data, static_cast<std::size_t>(n), 0};
    }
    if (n == 0) {
      return {ReadStatus::ended, 0, 0};
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      return {ReadStatus::would_block, 0, 0};
    }
    return {ReadStatus::failed, 0, error};
  }
}

class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // One read of at most `size` bytes: whatever is there, never waiting to fill
  // the buffer. An interrupted read is retried, not reported.
  virtual ReadResult read(char* buffer, std::size_t size) = 0;
  // True when a read would return at once (data, the end or an error), now or
  // within `milliseconds`; false when it would still wait, or cannot tell.
  virtual bool readable_within(int milliseconds) = 0;
  // After ReadStatus::would_block: waits until a read can make progress.
  virtual void wait_readable() = 0;

 protected:
  // Not deleted through this interface: no virtual destructor, so the
  // programs need no operator delete (the musl build links no C++ runtime).
  ~ByteSource() = default;
  ByteSource(ByteSource&&) = default;
  ByteSource& operator=(ByteSource&&) = default;
};

// Why a failed read failed, never 0: a failure that names no errno is EIO.
// Every reader of a source asks it so.
inline int failure_reason(const ReadResult& failed) {
  return failed.error != 0 ? failed.error : EIO;
}

// The one read step of a source that may be waited on: a read, and where it
// would block, a wait and another, until bytes come, the input ends or reading
// fails (with its failure_reason).
inline ReadResult read_waiting(ByteSource& source, char* buffer, std::size_t size) {
  for (;;) {
    const ReadResult result = source.read(buffer, size);
    switch (result.status) {
      case ReadStatus::would_block:
        source.wait_readable();
        break;
      case ReadStatus::failed:
        return {ReadStatus::failed, 0, failure_reason(result)};
      case ReadStatus::data:
      case ReadStatus::ended:
        return result;
    }
  }
}

}  // namespace price

// A byte source as the feed the request reader takes: a block per read,
// waiting where the source would block, and ended by the end of input or by a
// failed read, which it keeps.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "byte_source.hpp"

namespace price {

class SourceFeed {
 public:
  // One request is nearly always in the first block, and the block lives on
  // the stack, which may be small (`ulimit -s`) and may not be able to grow
  // (`ulimit -v`). 1 KiB rather than the C library's 4: every call made
  // below a frame that holds 4 KiB runs on a page of stack of its own, one
  // more fault at every start (1.065 times the exit-only program's start-up
  // against 1.085); a request of 200 MB takes 0.33 s against 0.19.
  static constexpr std::size_t kBufferSize = std::size_t{1024};

  explicit SourceFeed(ByteSource& source) : source_(source) {}

  // What one read gave; empty at the end of input or once a read has failed.
  std::string_view refill() {
    if (ended_) {
      return {};
    }
    const ReadResult result = read_waiting(source_, buffer_.data(), buffer_.size());
    if (result.status == ReadStatus::data) {
      return {buffer_.data(), result.size};
    }
    ended_ = true;
    error_ = result.error;
    return {};
  }

  // The errno of the read that failed, or 0 if none has.
  [[nodiscard]] int error() const { return error_; }

 private:
  ByteSource& source_;
  // Left uninitialised: only the bytes read are ever touched.
  std::array<char, kBufferSize> buffer_;
  bool ended_ = false;
  int error_ = 0;
};

}  // namespace price

// A character stream over a string, counting how much of it the reader took.
#pragma once

#include <cstddef>
#include <string_view>

#include "request_reader.hpp"

namespace price::testing {

class StringStream {
 public:
  explicit StringStream(std::string_view text) : text_(text) {}
  // One character at a time, so that taken() tells how far the reader went.
  std::string_view refill() {
    if (taken_ == text_.size()) {
      return {};
    }
    return text_.substr(taken_++, 1);
  }
  [[nodiscard]] std::size_t taken() const { return taken_; }

 private:
  std::string_view text_;
  std::size_t taken_ = 0;
};

}  // namespace price::testing

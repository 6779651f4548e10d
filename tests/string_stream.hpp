// A character stream over a string, counting how much of it the reader took.
#pragma once

#include <cstddef>
#include <string_view>

#include "request_reader.hpp"

namespace price::testing {

class StringStream {
 public:
  explicit StringStream(std::string_view text) : text_(text) {}
  int next() {
    if (taken_ == text_.size()) {
      return kEndOfStream;
    }
    return static_cast<unsigned char>(text_[taken_++]);
  }
  [[nodiscard]] std::size_t taken() const { return taken_; }

 private:
  std::string_view text_;
  std::size_t taken_ = 0;
};

}  // namespace price::testing

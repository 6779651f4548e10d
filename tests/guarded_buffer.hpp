// Memory whose last byte is followed by a page that may not be touched: a
// write or read past its end stops the test with a fault, with or without a
// sanitizer.
#pragma once

#include <cstddef>

namespace price::testing {

class GuardedBuffer {
 public:
  // Room for up to `capacity` bytes before the guard page.
  explicit GuardedBuffer(std::size_t capacity);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  // The last `size` bytes (at most the capacity) before the guard page.
  [[nodiscard]] char* last(std::size_t size) const { return guard_ - size; }

 private:
  void* mapping_;
  std::size_t mapped_;
  char* guard_;
};

}  // namespace price::testing

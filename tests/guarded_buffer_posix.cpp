/*
 * Maps readable, writable pages for the buffer plus one more, which mprotect then closes to all
 * access.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "guarded_buffer.hpp"

namespace price::testing {

GuardedBuffer::GuardedBuffer(std::size_t capacity) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up: with 4096-byte pages, a capacity of 5000 takes 2, and the guard starts at offset
  // 8192.
  const std::size_t pages = (capacity + page - 1) / page;
  mapped_ = (pages + 1) * page;
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    std::abort();
  }
  guard_ = static_cast<char*>(mapping_) + pages * page;
  if (mprotect(guard_, page, PROT_NONE) != 0) {
    std::abort();
  }
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mapped_); }

}  // namespace price::testing
